#pragma once
// Escalar_Imagen: a picture painted into a picture box fitted (shrink only,
// proportions kept, by AjustarMedidas) and centred. Every form that shows a
// picture uses it: the article edit forms' preview, the quick entry and the
// picture viewer. A picture box is a QLabel whose pixmap is its drawing.
#include <QImage>
#include <QRectF>
#include <QSizeF>

class QLabel;

namespace escalado {

constexpr double kTwipsPorPixel = 15.0; // at 96 dpi

// A picture's natural size in twips: its pixel size taken at the display's
// logical resolution as whole HIMETRIC units (0.01 mm), then in twips.
QSizeF MedidaTwips(QSize pixeles, double dpi = 96.0);

// Where a picture of the given size (twips) sits fitted and centred in a
// box (twips).
QRectF AreaAjustada(QSizeF imagen, QSizeF caja);

// The drawing of a box of cajaPx pixels on fondo with the picture fitted
// and centred.
QImage DibujoAjustado(const QImage &imagen, QSize cajaPx, const QColor &fondo);

} // namespace escalado

// Clears Destino and paints Img1 into it fitted and centred. A null picture
// changes nothing: Destino keeps what it shows.
void Escalar_Imagen(const QImage &Img1, QLabel &Destino);
