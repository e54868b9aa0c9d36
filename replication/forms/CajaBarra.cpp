/*
 * Composes a script run's progress picture in memory and copies it to the widget. PintaBarra
 * stores the new state and repaints; paintEvent draws what Imagen builds from that stored state,
 * so a caller that asks for the image and the screen get the same drawing. frmProgresoScript is a
 * window holding one such box, which it hands out by name.
 */
#include "replication/forms/CajaBarra.h"

#include "platform/controls/Twips.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace {

// Halves to the even neighbour, as the original rounds positions.
int Redondea(double v)
{
    // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4, where std::round would give 3
    // and 4.
    return int(std::nearbyint(v));
}

} // namespace

CajaBarra::CajaBarra(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picStatus"));
    setAutoFillBackground(false);
}

void CajaBarra::PintaBarra(const DibujoBarra &dibujo)
{
    dibujo_ = dibujo;
    // repaint() paints at once, while update() would wait for an event loop that a running script
    // may be keeping busy.
    repaint();
}

QImage CajaBarra::Imagen() const
{
    // A box of no size would give a null image, which QPainter cannot paint on; hence at least 1
    // by 1.
    QImage img(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    img.fill(ColorFondo());
    QPainter g(&img);
    g.setFont(font());
    const QFontMetrics fm(font());
    const double w = fm.horizontalAdvance(dibujo_.texto);
    const double h = fm.height();
    const int x = Redondea(width() / 2.0 - w / 2.0);
    const int y = Redondea(height() / 2.0 - h / 2.0);
    const QRect caption(x, y, Redondea(w), Redondea(h));
    g.fillRect(caption, ColorFondo());
    g.setPen(ColorFrente());
    g.drawText(caption, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, dibujo_.texto);
    if (dibujo_.fraccion > 0) {
        // Not-xor: dark blue over white stays dark blue, over the caption's
        // dark blue turns white.
        g.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        // In a box 400 pixels wide a fraction of 0.25 covers the first 100. The caption must
        // already be painted, since this mode combines with what lies beneath.
        g.fillRect(QRectF(0, 0, dibujo_.fraccion * width(), height()), ColorFrente());
    }
    return img;
}

void CajaBarra::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    g.drawImage(0, 0, Imagen());
}

frmProgresoScript::frmProgresoScript(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmProgresoScript"));
    setWindowTitle(QStringLiteral("Ejecutando Script"));
    setFixedSize(ctl::Px(6000), ctl::Px(735));
    picStatus = new CajaBarra(this);
    picStatus->setGeometry(ctl::Twips(120, 120, 5760, 495));
}

CajaEstado *frmProgresoScript::CajaPorNombre(const QString &nombre)
{
    // The case of the name does not matter; a name other than picStatus gives nullptr, which the
    // caller must expect.
    return nombre.compare(QLatin1String("picStatus"), Qt::CaseInsensitive) == 0 ? picStatus : nullptr;
}
