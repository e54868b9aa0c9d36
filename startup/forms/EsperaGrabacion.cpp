#include "startup/forms/EsperaGrabacion.h"

#include "platform/ado/StatementPump.h"
#include "startup/forms/CargaViva.h"

#include <QCoreApplication>

namespace {

// Pumps further apart than this belong to different statements: the
// moment before the notice shows starts again.
constexpr qint64 kPausaMs = 150;

} // namespace

EsperaGrabacion::EsperaGrabacion(QString titulo, QString linea) : titulo_(std::move(titulo)), linea_(std::move(linea))
{
    pump_ = std::make_unique<ado::StatementPump>([this] { return Bombea(); });
}

EsperaGrabacion::~EsperaGrabacion()
{
    pump_.reset();
    aviso_.reset();
}

bool EsperaGrabacion::Bombea()
{
    // Once cancelled, the save's later statements stop at once too.
    if (cancelada_)
        return true;
    SoloCancelaCarga filtro;
    const bool otraEspera = !ultimo_.isValid() || ultimo_.elapsed() > kPausaMs;
    // A notice already shown stays up until the save ends.
    if (otraEspera && !(aviso_ && aviso_->Mostrada()))
        aviso_.emplace(titulo_, linea_);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 15);
    cancelada_ = aviso_ && aviso_->Cancelada();
    // The notice goes with the wait it stopped, before the save tells why.
    if (cancelada_)
        aviso_.reset();
    ultimo_.start();
    return cancelada_;
}
