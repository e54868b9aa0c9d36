#pragma once
// Geometry checks of a form as the operator sees it, for the forms' visual
// tests: every control drawn in the font it asks for (not a fallback),
// captions and values inside their controls in that font, every glyph in
// it, no control outside its parent, no two sibling controls over each
// other but the pairs the design stacks. With
// QV_SCREENSHOT_DIR set, Foto saves the form as a PNG there.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QWidget;

namespace formchecks {

// desplazables: parents that scroll sideways, whose children may lie
// beyond their edge.
QStringList Recortes(const QWidget &ventana, const QStringList &desplazables = {});
QStringList Solapes(const QWidget &ventana, const QList<QPair<QString, QString>> &disenados = {});
void Foto(QWidget &w, const QString &nombre);

} // namespace formchecks
