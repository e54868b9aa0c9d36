/*
 * Places widgets by twips, rounds measured lengths to pixels and builds the forms' push buttons.
 */
#include "platform/controls/Twips.h"

#include <QPushButton>

#include <cmath>

namespace ctl {

void Coloca(QWidget *w, int izquierda, int arriba, int ancho, int alto)
{
    w->setGeometry(Twips(izquierda, arriba, ancho, alto));
}

int PxCercano(double twips)
{
    // 1000 twips give 67 pixels here, where Px drops the fraction and gives 66.
    return int(std::lround(twips / kTwipsPorPixel));
}

QPushButton *Boton(QWidget *padre, const char *nombre, const QString &texto, const QRect &lugar,
                   const AspectoBoton &aspecto)
{
    auto *b = new QPushButton(texto, padre);
    b->setObjectName(QString::fromLatin1(nombre));
    b->setGeometry(lugar);
    if (!aspecto.autoDefault)
        b->setAutoDefault(false);
    if (aspecto.fuente)
        b->setFont(*aspecto.fuente);
    if (aspecto.negrita) {
        // Bold is added to the font in force, so it also works on top of fuente.
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
    }
    return b;
}

} // namespace ctl
