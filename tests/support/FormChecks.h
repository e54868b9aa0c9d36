#pragma once
// Geometry checks of a form as the operator sees it, for the forms' visual
// tests: captions and values inside their controls in the control's own
// font, every glyph in that font, no control outside its parent, no two
// sibling controls over each other but the pairs the design stacks. With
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
