#include "data/GrabacionUnica.h"

#include "data/DB_Dll.h"
#include "platform/ado/StatementPump.h"

namespace data {

namespace {
GrabacionUnica *&activa()
{
    static GrabacionUnica *g = nullptr;
    return g;
}
} // namespace

GrabacionUnica::GrabacionUnica() : GrabacionUnica(gConexion.get()) {}

GrabacionUnica::GrabacionUnica(DB_Dll &db) : db_(&db), anterior_(activa())
{
    fallosAlInicio_ = db_->Fallos();
    cajas_ = std::make_unique<ui::CajasRetenidas>();
    activa() = this;
    // The start waits its turn for the database's write lock.
    db_->EjecutaConsultaSQL(QStringLiteral("BEGIN TRANSACTION"));
    if (db_->gCnn.Errors().Count() > 0) {
        cancelada_ = true;
        errorNumero_ = db_->gCnn.Errors()(0).Number();
        errorTexto_ = db_->gCnn.Errors()(0).Description();
    }
    db_->gCnn.Errors().Clear();
}

GrabacionUnica::~GrabacionUnica()
{
    if (!terminada_) {
        cancelada_ = true;
        Termina();
    }
    activa() = anterior_;
}

bool GrabacionUnica::Fallo() const
{
    return cancelada_ || db_->Fallos() != fallosAlInicio_;
}

bool GrabacionUnica::Termina()
{
    if (terminada_)
        return false;
    terminada_ = true;
    bool confirmada = false;
    if (!Fallo()) {
        db_->EjecutaConsultaSQL(QStringLiteral("COMMIT TRANSACTION"));
        confirmada = db_->gCnn.Errors().Count() == 0 && db_->Fallos() == fallosAlInicio_;
        if (db_->gCnn.Errors().Count() > 0) {
            errorNumero_ = db_->gCnn.Errors()(0).Number();
            errorTexto_ = db_->gCnn.Errors()(0).Description();
        }
    }
    if (!confirmada) {
        cancelada_ = true;
        // After an inner script's rollback there is no transaction left:
        // that refusal is expected.
        db_->EjecutaConsultaSQL(QStringLiteral("ROLLBACK TRANSACTION"));
        // A link lost before the end leaves the transaction, and its write
        // lock, to the server until the connection closes: it is opened
        // again now, before any box of the save waits for the operator.
        if (db_->EnlacePerdido())
            db_->ReintentaConectar();
        // The rollback undid an enclosing save on the same connection too.
        for (GrabacionUnica *g = anterior_; g; g = g->anterior_)
            if (g->db_ == db_)
                g->cancelada_ = true;
    }
    db_->gCnn.Errors().Clear();
    activa() = anterior_;
    // The lock is gone: the boxes of the steps can wait for the operator.
    reintento_ = cajas_->Suelta();
    return confirmada;
}

GrabacionUnica *GrabacionUnica::Activa(const DB_Dll *db)
{
    for (GrabacionUnica *g = activa(); g; g = g->anterior_)
        if (g->db_ == db && !g->terminada_)
            return g;
    return nullptr;
}

QString GrabacionUnica::MensajeCancelada()
{
    return QStringLiteral("La grabación se canceló porque falló un paso anterior; no se guardó ningún cambio.");
}

QString GrabacionUnica::Mensaje() const
{
    if (errorNumero_ == ado::kOperationCanceled)
        return QStringLiteral("Grabación cancelada mientras esperaba la base de datos; no se guardó ningún cambio.");
    if (errorNumero_ != 0)
        return QStringLiteral("No se pudo grabar: ") + errorTexto_ + QStringLiteral(" No se guardó ningún cambio.");
    return MensajeCancelada();
}

} // namespace data
