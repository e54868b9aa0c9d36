#include "replication/forms/FormulariosScript.h"

#include "replication/ActualizaGEmpresas.h"
#include "replication/ClaveOperador.h"
#include "replication/ControlBase.h"
#include "replication/forms/frmClaveOperador.h"
#include "platform/ado/StatementPump.h"
#include "startup/forms/CargaViva.h"
#include "startup/forms/Dll_Display.h"
#include "startup/forms/frmMsgBox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QVariant>

#include <memory>

namespace {

// The program's notice for a script run: it shows once the run has lasted
// a moment, with its Cancelar, and closes when the run ends. A notice some
// other work had already opened is left to that work (its lines too), and a
// cancel given to it before the run began is not the run's. A statement
// that lasts (another program's lock it waits for, a long read) keeps the
// window alive meanwhile, only the Cancelar taking clicks, which stops it.
class CartelDeScript : public CartelScript {
public:
    explicit CartelDeScript(QString titulo) : titulo_(std::move(titulo))
    {
        reloj_.start();
        ajeno_ = gCartel.Ventana() && gCartel.Ventana()->isVisible();
        yaCancelado_ = ajeno_ && gCartel.Cancelado();
        abierto_ = ajeno_;
        pump_ = std::make_unique<ado::StatementPump>([this] {
            SoloCancelaCarga filtro;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 15);
            return Muestra(estado_, lugar_);
        });
    }
    ~CartelDeScript() override
    {
        pump_.reset();
        if (abierto_ && !ajeno_)
            gCartel.CartelCerrar();
    }
    bool Muestra(const QString &estado, const QString &lugar) override
    {
        estado_ = estado;
        lugar_ = lugar;
        if (!abierto_ && reloj_.elapsed() >= kEsperaMs) {
            abierto_ = true;
            gCartel.CartelInicio(titulo_, true);
        }
        if (!abierto_)
            return false;
        bool cancelado = false;
        if (ajeno_)
            gCartel.CartelMostrar(cancelado);
        else
            gCartel.CartelMostrar(cancelado, QVariant(estado), QVariant(lugar),
                                  QVariant(QStringLiteral("Espere Por Favor")));
        return !yaCancelado_ && gCartel.Cancelado();
    }

private:
    static constexpr qint64 kEsperaMs = 400;
    QString titulo_, estado_, lugar_;
    std::unique_ptr<ado::StatementPump> pump_;
    QElapsedTimer reloj_;
    bool ajeno_ = false, yaCancelado_ = false, abierto_ = false;
};

} // namespace

void InstalaFormulariosScript()
{
    // The notice box's own answer: No (or closing it) is not Si.
    EstableceAvisoScript([](const QString &mensaje, short estilo, const QString &titulo, short espera) {
        frmMsgBox caja(mensaje, estilo, titulo, espera);
        ui::ShowModal(caja);
        return caja.Opcion;
    });
    ClaveOperador::EstablecePideClave(
        [](const QString &prompt, const QString &titulo) { return PideClaveEnmascarada(prompt, titulo); });
    replicacion::EstableceCierreCartel([] { gCartel.CartelCerrar(); });
    EstableceCartelScript([](const QString &titulo) { return std::make_unique<CartelDeScript>(titulo); });
}
