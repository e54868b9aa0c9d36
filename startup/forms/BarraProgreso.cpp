#include "startup/forms/BarraProgreso.h"

#include "platform/vb/Runtime.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

QString TextoBarraProgreso(const QVariant &Valor, const QString &Texto)
{
    return Texto + QLatin1Char(' ') + vb::Format(Valor, QStringLiteral("###")) + QLatin1Char('%');
}

void BarraProgreso(QLabel &Picture, const QVariant &Valor, long Color, const QString &Texto)
{
    const QSize tam = Picture.size().isEmpty() ? QSize(100, 20) : Picture.size();
    QImage img(tam, QImage::Format_RGB32);
    img.fill(Picture.palette().color(QPalette::Window));
    QPainter g(&img);
    const QString texto = TextoBarraProgreso(Valor, Texto);
    const QFontMetrics fm(Picture.font());
    g.setFont(Picture.font());
    g.setPen(Picture.palette().color(QPalette::WindowText));
    const int ancho = fm.horizontalAdvance(texto);
    g.drawText(QPoint((tam.width() - ancho) / 2, (tam.height() - fm.height()) / 2 + fm.ascent()), texto);
    // Drawn as "not xor pen": the caption shows inverted under the bar.
    const double valor = vb::CDbl(Valor);
    const int hasta = int(tam.width() * std::clamp(valor, 0.0, 100.0) / 100.0);
    if (hasta > 0) {
        g.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        const QColor c(int(Color & 0xFF), int((Color >> 8) & 0xFF), int((Color >> 16) & 0xFF));
        g.fillRect(QRect(0, 0, hasta, tam.height()), c);
    }
    g.end();
    Picture.setPixmap(QPixmap::fromImage(img));
    Picture.repaint();
}
