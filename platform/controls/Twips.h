#pragma once
// The forms' places and sizes are the program's own, in twips: 15 twips are
// one pixel and the part of a pixel left over is dropped, so every form
// lands on the same pixels whichever helper places it.
#include <QFont>
#include <QRect>
#include <QString>

#include <optional>

class QPushButton;
class QWidget;

namespace ctl {

constexpr int kTwipsPorPixel = 15;

constexpr int Px(int twips) { return twips / kTwipsPorPixel; }
constexpr int Tw(int pixeles) { return pixeles * kTwipsPorPixel; }

// A place of the design, in pixels.
constexpr QRect Twips(int izquierda, int arriba, int ancho, int alto)
{
    return QRect(Px(izquierda), Px(arriba), Px(ancho), Px(alto));
}

void Coloca(QWidget *w, int izquierda, int arriba, int ancho, int alto);

// A length worked out in twips from what is measured or stored (text
// widths, a widths file's columns) to its nearest pixel: there a part of a
// pixel is a rounding of the measure, not of the design.
int PxCercano(double twips);

// What the forms' buttons differ in.
struct AspectoBoton {
    std::optional<QFont> fuente; // none: the parent's
    bool negrita = false;
    bool autoDefault = true; // false: Enter in another control does not press it
};

// A named button at a place of its parent.
QPushButton *Boton(QWidget *padre, const char *nombre, const QString &texto, const QRect &lugar,
                   const AspectoBoton &aspecto = {});

} // namespace ctl
