#pragma once
// The one font every form is drawn with. The forms were laid out in twips
// for an 8.25-point sans of narrow letters; DejaVu Sans Condensed (Debian's
// fonts-dejavu-extra, free licence) keeps their captions inside those
// sizes. Asking for it alone, with no fallback list, makes every machine
// draw the same letters, or say at start-up that it cannot.
#include <QFont>
#include <QString>

namespace ui {

inline constexpr const char *kFamiliaFormularios = "DejaVu Sans Condensed";
inline constexpr const char *kPaqueteFuente = "fonts-dejavu-extra";
inline constexpr qreal kPuntosFormularios = 8.25;

// The forms' font at a size (the design's 8.25 points by default).
QFont FuenteFormularios(qreal puntos = kPuntosFormularios, bool negrita = false);

// Empty when the family is installed; otherwise the message that says so and
// how to install it.
QString FaltaFuente(const QString &familia = QString::fromLatin1(kFamiliaFormularios));

// Makes the forms' font the application's default (every control that sets
// none) and returns FaltaFuente() for the caller to show.
QString InstalaFuenteFormularios();

} // namespace ui
