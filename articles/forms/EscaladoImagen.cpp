/*
 * Fits a picture into a box and draws it centred over a plain background. Sizes are worked out in
 * twips and turned into pixels only for drawing, and Escalar_Imagen puts the result on a label.
 */
#include "articles/forms/EscaladoImagen.h"

#include "articles/ImagenArticulo.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace escalado {

QSizeF MedidaTwips(QSize pixeles, double dpi)
{
    auto lado = [&](int px) {
        // Rounding to whole hundredths of a millimetre comes first, so 100 pixels at 96 dpi become
        // 2646 and then about 1500.09 twips, not exactly 1500.
        const double himetric = std::round(px * 2540.0 / dpi);
        return himetric * 1440.0 / 2540.0;
    };
    return QSizeF(lado(pixeles.width()), lado(pixeles.height()));
}

QRectF AreaAjustada(QSizeF imagen, QSizeF caja)
{
    float w = 0, h = 0;
    Rt_ImgThumbs::AjustarMedidas(float(imagen.width()), float(imagen.height()), float(caja.width()),
                                 float(caja.height()), w, h);
    // Half of the space left over goes on each side.
    return QRectF((caja.width() - w) / 2, (caja.height() - h) / 2, w, h);
}

QImage DibujoAjustado(const QImage &imagen, QSize cajaPx, const QColor &fondo)
{
    // A box without area still gets one pixel, because a QImage of size zero is null and cannot be
    // painted on.
    QImage lienzo(cajaPx.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    lienzo.fill(fondo);
    if (imagen.isNull())
        return lienzo;
    const QSizeF caja(cajaPx.width() * kTwipsPorPixel, cajaPx.height() * kTwipsPorPixel);
    const QRectF area = AreaAjustada(MedidaTwips(imagen.size()), caja);
    // Twips become whole pixels, as the box paints them.
    const QRect px(int(std::lround(area.x() / kTwipsPorPixel)), int(std::lround(area.y() / kTwipsPorPixel)),
                   std::max(1, int(std::lround(area.width() / kTwipsPorPixel))),
                   std::max(1, int(std::lround(area.height() / kTwipsPorPixel))));
    QPainter p(&lienzo);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(px, imagen);
    return lienzo;
}

} // namespace escalado

void Escalar_Imagen(const QImage &Img1, QLabel &Destino)
{
    // A null picture leaves the label as it was.
    if (Img1.isNull())
        return;
    const QColor fondo = Destino.palette().color(Destino.backgroundRole());
    Destino.setPixmap(QPixmap::fromImage(escalado::DibujoAjustado(Img1, Destino.size(), fondo)));
}
