/*
 * Code that waits polls Cancelada(), which opens the shared gCartel notice once 400 ms have
 * passed; the destructor closes it only if this object opened it.
 */
#include "startup/forms/AvisoEspera.h"

#include "startup/forms/Dll_Display.h"

#include <QVariant>

AvisoEspera::AvisoEspera(QString titulo, QString linea) : titulo_(std::move(titulo)), linea_(std::move(linea))
{
    reloj_.start();
    ajeno_ = gCartel.Ventana() && gCartel.Ventana()->isVisible();
    // A cancel already standing here makes Cancelada() return false for this whole wait.
    yaCancelado_ = ajeno_ && gCartel.Cancelado();
    aviso_ = ajeno_;
}

AvisoEspera::~AvisoEspera()
{
    if (aviso_ && !ajeno_)
        gCartel.CartelCerrar();
}

bool AvisoEspera::Cancelada()
{
    if (!aviso_ && reloj_.elapsed() >= kEsperaAvisoMs) {
        aviso_ = true;
        gCartel.CartelInicio(titulo_, true);
        bool cancelado = false;
        gCartel.CartelMostrar(cancelado, QVariant(linea_), QVariant(QStringLiteral("Espere Por Favor")),
                              QVariant(QString()));
    }
    return aviso_ && !yaCancelado_ && gCartel.Cancelado();
}
