#include "startup/forms/EsperaBloqueo.h"

#include "platform/ado/StatementPump.h"
#include "startup/forms/AvisoEspera.h"
#include "startup/forms/CargaViva.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <optional>

namespace {

// Calls further apart than this belong to different waits: the moment
// before the notice shows starts again.
constexpr qint64 kPausaBloqueoMs = 150;

struct EsperaDeBloqueo {
    std::optional<AvisoEspera> aviso;
    QElapsedTimer ultimo;
    QTimer *cierre = nullptr; // closes the notice once the waits have stopped
};

EsperaDeBloqueo &esperaDeBloqueo()
{
    static EsperaDeBloqueo e;
    return e;
}

bool BombeaBloqueo()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return false;
    EsperaDeBloqueo &e = esperaDeBloqueo();
    if (!e.cierre) {
        e.cierre = new QTimer(app);
        e.cierre->setSingleShot(true);
        QObject::connect(e.cierre, &QTimer::timeout, [] {
            EsperaDeBloqueo &x = esperaDeBloqueo();
            if (x.ultimo.isValid() && x.ultimo.elapsed() < kPausaBloqueoMs) {
                x.cierre->start(int(kPausaBloqueoMs));
                return;
            }
            x.aviso.reset();
        });
    }
    if (!e.ultimo.isValid() || e.ultimo.elapsed() > kPausaBloqueoMs)
        e.aviso.emplace(QStringLiteral("Base de datos"), QStringLiteral("Esperando la base de datos..."));
    bool cancelada = false;
    {
        SoloCancelaCarga filtro;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 15);
        cancelada = e.aviso && e.aviso->Cancelada();
    }
    e.ultimo.start();
    if (cancelada)
        e.aviso.reset(); // the notice goes with the wait it stopped
    else
        e.cierre->start(int(kPausaBloqueoMs) + 50);
    return cancelada;
}

} // namespace

void InstalaEsperaBloqueo()
{
    ado::SetLockWaitHook(&BombeaBloqueo);
}
