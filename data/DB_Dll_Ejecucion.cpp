// DB_Dll: statements, recordsets, security views, the error report and the
// Oracle script runner.
#include "data/DB_Dll.h"

#include "data/GrabacionUnica.h"
#include "data/RegistroErrores.h"
#include "data/Sesion.h"
#include "data/VistasSeguridad.h"
#include "platform/sqltext/AsciiText.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Ocupado.h"
#include "platform/vb/Constants.h"
#include "platform/vb/ErrorTail.h"

#include <QCoreApplication>

namespace {

bool contiene(const QString &texto, const char *palabra)
{
    return ado::ContainsIgnoreCase(texto, QLatin1StringView(palabra));
}

// One run of a statement with its error list cleared: on Oracle the script
// runner (which counts into n), elsewhere the connection, returning the
// rows in LRCS when the caller gave one.
template <class Script>
void ejecuta(ado::Connection &cnn, const QString &sql, long *RecordsAffected, ado::Recordset *LRCS, bool oracle,
             Script &&script)
{
    cnn.Errors().Clear();
    if (oracle) {
        long n = RecordsAffected ? *RecordsAffected : 0;
        script(n);
        if (RecordsAffected)
            *RecordsAffected = n;
    } else if (!LRCS) {
        long n = 0;
        cnn.Execute(sql, &n, -1);
        if (RecordsAffected)
            *RecordsAffected = n;
    } else {
        *LRCS = cnn.Execute(sql, RecordsAffected, -1);
    }
}

bool esRollback(const QString &sql)
{
    return sql.trimmed().startsWith(QLatin1String("ROLLBACK"), Qt::CaseInsensitive);
}

} // namespace

void DB_Dll::AnotaFallo(const vb::ErrorVB *e)
{
    ++fallos_;
    // Some failures (a closed connection) raise without a provider error:
    // the list is where callers look.
    if (e && e->Number() != 0 && gCnn.Errors().Count() == 0) {
        ado::EngineError x;
        x.number = e->Number();
        x.description = OcultaSecretos(e->Description());
        x.source = e->Source();
        gCnn.Errors().Append(x);
    }
}

bool DB_Dll::GrabacionCancelada(const QString &sql)
{
    const data::GrabacionUnica *g = data::GrabacionUnica::Activa(this);
    if (!g || !g->Fallo() || esRollback(sql))
        return false;
    gCnn.Errors().Clear();
    ado::EngineError x;
    x.number = ado::adoerr::E_Fail;
    x.description = data::GrabacionUnica::MensajeCancelada();
    x.source = QStringLiteral("DB_Dll");
    gCnn.Errors().Append(x);
    return true;
}

QString DB_Dll::SS_TSinonimos(const QString &Sql) const
{
    data::OpcionesVistas op;
    op.esAdmin = gEsAdmin;
    op.confidencialidad = gSSConfidencialidad;
    op.programa = data::NombreEjecutable();
    return data::MapeaVistasSeguridad(Sql, op);
}

int DB_Dll::TratamientoErrores(const vb::ErrorVB *CodErr, std::optional<int> Botones, const QString &Rutina)
{
    if (!CodErr || CodErr->Number() == 0)
        return 0;
    data::InformeError como;
    como.sufijoTitulo = QStringLiteral(" Aviso al operador!!! - 5 ");
    como.rutaLog = !gLogErr.isEmpty() ? gLogErr : data::ConBarraFinal(data::CarpetaPrograma()) + data::kArchivoLog;
    // A program folder that cannot be written sends the line to the temporary folder.
    como.rutaAlterna = data::ConBarraFinal(data::CarpetaTemporal()) + data::kArchivoLog;
    como.abrirAntes = false;
    return data::ReportaError(SinSecretos(*CodErr), Botones, Rutina, como);
}

void DB_Dll::CierraRecordset(ado::Recordset &LrcsTemp)
{
    auto informe = [&](const vb::ErrorVB &e, const QString &) -> int {
        if (e.Number() == ado::adoerr::IllegalOperation) {
            auto skip = vb::Tail::Skipping();
            skip.step([&] { LrcsTemp.CancelUpdate(); });
            skip.step([&] {
                if (LrcsTemp.State() != ado::adStateClosed)
                    LrcsTemp.Close();
            });
            return 0;
        }
        return TratamientoErrores(&e, std::nullopt, QStringLiteral("CierraRecordset"));
    };
    vb::Tail tail(QStringLiteral("CierraRecordset"), informe);
    tail.step([&] {
        if (LrcsTemp.IsNothing())
            throw vb::ErrorVB(ado::adoerr::ObjectNotSet,
                              QStringLiteral("Object variable or With block variable not set"));
        if (LrcsTemp.State() != ado::adStateClosed)
            LrcsTemp.Close();
    });
}

void DB_Dll::EjecutaConsultaSQL(const QString &SentenciaSQL, long *RecordsAffected, ado::Recordset *LRCS)
{
    QString s = SentenciaSQL;
    EjecutaConsultaSQL(s, RecordsAffected, LRCS);
}

void DB_Dll::EjecutaConsultaSQL(QString &SentenciaSQL, long *RecordsAffected, ado::Recordset *LRCS)
{
    if (contiene(SentenciaSQL, "CREATE") && contiene(SentenciaSQL, "DROP")) {
        if (contiene(SentenciaSQL, "DELETE") || data::TieneMarcaAdmin(SentenciaSQL))
            SentenciaSQL = data::QuitaMarcasAdmin(SentenciaSQL);
        else
            SentenciaSQL = SS_TSinonimos(SentenciaSQL);
    } else {
        SentenciaSQL = data::QuitaMarcasAdmin(SentenciaSQL);
    }
    const QString &sql = SentenciaSQL;

    short contador = 0;
    auto informe = [&](const vb::ErrorVB &e, const QString &) -> int {
        // Inside a transaction script a reconnection would lose the
        // transaction: the caller reads the errors and rolls back.
        if (EnlacePerdido() && !contiene(sql, "TRANS") && ReintentoReconexion(contador, Variante::Repetidos))
            return vb::vbRetry;
        AnotaFallo(&e);
        return 0;
    };
    vb::Tail tail(QStringLiteral("EjecutaConsultaSQL"), informe);
    tail.step([&] {
        // Checked at every run: a reconnection may have failed the save.
        if (GrabacionCancelada(sql)) {
            ++fallos_;
            return;
        }
        ejecuta(gCnn, sql, RecordsAffected, LRCS, Dialecto().EsOracle(),
                [&](long &n) { EjecutaScriptOracle(sql, n); });
    });
}

void DB_Dll::EjecutaConsultaRSQL(QString &SentenciaSQL, long *RecordsAffected, ado::Recordset *LRCS)
{
    if (contiene(SentenciaSQL, "CREATE") && contiene(SentenciaSQL, "DROP")
        && !contiene(SentenciaSQL, "DELETE") && !data::TieneMarcaAdmin(SentenciaSQL))
        SentenciaSQL = SS_TSinonimos(SentenciaSQL);
    else
        SentenciaSQL = data::QuitaMarcasAdmin(SentenciaSQL);
    const QString &sql = SentenciaSQL;
    auto informe = [&](const vb::ErrorVB &e, const QString &) -> int {
        const long n = e.Number();
        const bool silencioso = n == ado::adoerr::E_Fail || n == ado::adoerr::ErrorsInCommand
            || n == -2147217865L /* no such table */ || n == -2147217873L /* integrity violation */;
        if (!silencioso && !contiene(sql, "TRANS"))
            ui::MsgBox(OcultaSecretos(e.Description()), vb::vbOKOnly | vb::vbCritical,
                       QStringLiteral("Aviso al operador!!!"));
        AnotaFallo(&e);
        return 0;
    };
    vb::Tail tail(QStringLiteral("EjecutaConsultaRSQL"), informe);
    tail.step([&] {
        ejecuta(gCnn, sql, RecordsAffected, LRCS, Dialecto().EsOracle(),
                [&](long &n) { EjecutaScriptOracle(sql, n); });
    });
}

void DB_Dll::AbrirRecordset(const QString &SentenciaSQL, ado::Recordset &LRCS, const ado::Connection &Conexionactiva,
                            long CursorType, long LockType, long Options, bool ConvOracle)
{
    QString s = SentenciaSQL;
    AbrirRecordset(s, LRCS, Conexionactiva, CursorType, LockType, Options, ConvOracle);
}

void DB_Dll::AbrirRecordset(QString &SentenciaSQL, ado::Recordset &LRCS, const ado::Connection &Conexionactiva,
                            long CursorType, long LockType, long Options, bool ConvOracle)
{
    AbreLectura(SentenciaSQL, LRCS, Conexionactiva, CursorType, LockType, Options, ConvOracle, {}, {});
}

long DB_Dll::AbrirRecordsetPropio(const QString &SentenciaSQL, ado::Recordset &LRCS, const AperturaEnvuelta &abre,
                                  const std::function<bool(long)> &propio)
{
    QString s = SentenciaSQL;
    return AbreLectura(s, LRCS, ado::Connection::Nothing(), 0, 1, -1, true, abre, propio);
}

long DB_Dll::AbreLectura(QString &SentenciaSQL, ado::Recordset &LRCS, const ado::Connection &Conexionactiva,
                         long CursorType, long LockType, long Options, bool ConvOracle, const AperturaEnvuelta &envuelve,
                         const std::function<bool(long)> &propio)
{
    short contador = 2;
    bool huboError = false, abierto = false;
    long numeroPropio = 0;
    auto informe = [&](const vb::ErrorVB &e, const QString &) -> int {
        if (propio && propio(e.Number())) {
            numeroPropio = e.Number();
            return 0;
        }
        huboError = true;
        const bool perdida = e.Number() == ado::adoerr::E_Fail || e.Number() == ado::adoerr::InvalidConnection;
        if (perdida && gCnn.Errors().Count() > 0 && ReintentoReconexion(contador, Variante::Repetidos))
            return vb::vbRetry;
        return TratamientoErrores(&e, std::nullopt, QStringLiteral("AbrirRecordset"));
    };
    vb::Tail tail(QStringLiteral("AbrirRecordset"), informe);
    QString texto;
    tail.run({
        [&] { CierraRecordset(LRCS); },
        [&] { SentenciaSQL = SS_TSinonimos(SentenciaSQL); },
        [&] { texto = ConvOracle && Dialecto().EsOracle() ? ORACLE_Dicc(SentenciaSQL) : SentenciaSQL; },
        [&] {
            if (LRCS.IsNothing())
                LRCS = ado::Recordset();
            gCnn.Errors().Clear();
            const auto abre = [&] {
                LRCS.Open(texto, Conexionactiva.IsNothing() ? gCnn : Conexionactiva, CursorType, LockType, Options);
            };
            if (envuelve)
                envuelve(abre);
            else
                abre();
            abierto = true;
        },
    });
    // A read the operator gave up on is a failure the caller's save must see.
    if (huboError && !abierto)
        AnotaFallo(tail.lastError());
    // The window repaints between reads; what the operator does meanwhile
    // starts nothing inside the work that reads (a close waits for its end).
    ui::Bombea();
    return numeroPropio;
}

QString DB_Dll::ORACLE_Dicc(const QString &Valor) const
{
    return Dialecto().Traduce(Valor);
}

QString DB_Dll::LimpiaSentenciaOracle(const QString &Sentencia) const
{
    return data::DialectoOracle::LimpiaSentencia(Sentencia);
}

void DB_Dll::EjecutaScriptOracle(const QString &Script, long &RecordsAffected)
{
    const auto pasos = data::DialectoOracle::PartirScript(Script);
    for (const data::PasoScriptOracle &p : pasos) {
        switch (p.tipo) {
        case data::PasoScriptOracle::Iniciar:
            gCnn.BeginTrans();
            break;
        case data::PasoScriptOracle::Confirmar:
            gCnn.CommitTrans();
            break;
        case data::PasoScriptOracle::Deshacer:
            gCnn.RollbackTrans();
            break;
        case data::PasoScriptOracle::Sentencia: {
            const QString s = LimpiaSentenciaOracle(ORACLE_Dicc(p.sql));
            if (s.trimmed().isEmpty())
                break;
            long n = 0;
            gCnn.Execute(s, &n, -1);
            if (n > 0)
                RecordsAffected += n;
            break;
        }
        }
    }
    if (gCnn.Errors().Count() == 1 && gCnn.Errors()(0).Number() == 265929)
        gCnn.Errors().Clear();
}

namespace data {

QString AdaptaSqlOracle(const QString &Sql)
{
    if (!gConexion->Dialecto().EsOracle())
        return Sql;
    return DialectoOracle::AdaptaTop(Sql);
}

} // namespace data
