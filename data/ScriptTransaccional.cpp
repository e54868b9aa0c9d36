/*
 * Joins statements into one batch, sends it over gConexion and chooses between commit and rollback
 * by reading that connection's error list. GActualizarDatoScript drives this: leeErrores copies
 * and empties the list after the batch and again after the commit, and on failure the rollback
 * comes before GrabaErrorAux, which writes over the same connection. GrabaAccionComprobante
 * inserts an action row stamped with FechaServidorBD, refilling the shared gParesSQL on the way.
 * MuestraErrorGrabacion turns a save error into a box, using the same error list while it still
 * holds entries.
 */
#include "data/ScriptTransaccional.h"

#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "platform/ui/Interaction.h"
#include "platform/vb/Constants.h"
#include "platform/vb/ErrorTail.h"

namespace {

QString lineaError(const ado::Error &e)
{
    return QString::number(e.NativeError()) + QStringLiteral(" : ") + e.Description() + vb::vbCrLf;
}

// Reads the main connection's error list after a step of the script:
// true when it failed. The list is cleared afterwards.
bool leeErrores(bool IgnorarDuplicados, bool IgnorarFK, long &nativo, QString &mensaje, QString &Mensaje)
{
    // With an empty list the function leaves nativo and both texts as they were, so a clean commit
    // keeps the 0 set by the caller.
    ado::Errors &errs = gConexion->gCnn.Errors();
    if (errs.Count() == 0)
        return false;
    nativo = errs(0).NativeError();
    mensaje.clear();
    // A single error is taken whole; with more, the last entry is left out: of three errors,
    // indices 0 and 1 are joined.
    if (errs.Count() == 1) {
        mensaje = lineaError(errs(0));
    } else {
        for (long i = 0; i <= errs.Count() - 2; ++i)
            mensaje += lineaError(errs(i));
    }
    // The two names differ only in case: Mensaje goes out to the caller, mensaje feeds the AUX_ERR
    // row and the box.
    Mensaje = mensaje;
    // Passing over a duplicate key (2627) or foreign key (547) error does not save the script: the
    // result is still true and the rollback follows. Emptying mensaje is what suppresses the box
    // and leaves the row's description blank.
    if ((IgnorarDuplicados && nativo == 2627) || (IgnorarFK && nativo == 547)) {
        Mensaje = errs(0).Description();
        mensaje.clear();
    }
    // Emptied so that the read after the commit sees the commit's own errors and not those of the
    // batch.
    errs.Clear();
    return true;
}

} // namespace

void GActualizarDatoScript(const ListaSentencias &Sentencias, bool &HayError, long &ErrorNativo,
                           bool IgnorarDuplicados, bool IgnorarFK, QString &Script, QString &Mensaje,
                           bool MostrarMensaje)
{
    HayError = false;
    QString mensaje;
    long nativo = 0;
    vb::Tail tail(QStringLiteral("GActualizarDatoScript"),
                  [](const vb::ErrorVB &e, const QString &r) { return data::LlamaTrataError(e, std::nullopt, r); });

    QString cuerpo;
    // Blank statements are dropped and each kept one is preceded by CR, so "A", " ", "B" gives CR
    // A CR B.
    for (const QString &s : Sentencias)
        if (!s.trimmed().isEmpty())
            cuerpo += vb::vbCr + s;
    // Nothing is sent for an empty list; HayError is false by now, while ErrorNativo, Script and
    // Mensaje keep the caller's values.
    if (cuerpo.isEmpty())
        return;
    // The batch opens the transaction but does not close it: COMMIT or ROLLBACK goes as a separate
    // call once the error list has been read, so both must run on this same connection.
    QString script = QStringLiteral("BEGIN TRANSACTION ") + vb::vbCr + vb::vbCr + cuerpo + vb::vbCr;
    Script = script;

    auto skip = vb::Tail::Skipping();
    // The outcome is judged by leeErrores on the connection's error list, not by this call itself.
    skip.step([&] { gConexion->EjecutaConsultaSQL(script); });
    tail.step([&] { HayError = leeErrores(IgnorarDuplicados, IgnorarFK, nativo, mensaje, Mensaje); });
    if (!HayError) {
        tail.step([&] { gConexion->EjecutaConsultaSQL(QStringLiteral("COMMIT TRANSACTION")); });
        // A commit the database refused leaves the transaction open: it is a failed script.
        tail.step([&] { HayError = leeErrores(IgnorarDuplicados, IgnorarFK, nativo, mensaje, Mensaje); });
    }
    if (HayError) {
        skip.step([&] { gConexion->EjecutaConsultaSQL(QStringLiteral("ROLLBACK TRANSACTION")); });
        // A lost link leaves the script's lock to the server until the
        // connection closes: opened again before the box waits.
        if (gConexion->EnlacePerdido())
            gConexion->ReintentaConectar();
        // Drops whatever the rollback or the reconnection added; nativo and mensaje already hold
        // the script's own error.
        gConexion->gCnn.Errors().Clear();
        // Must come after the rollback: a row written inside the open transaction would be undone
        // with it.
        tail.step([&] { GrabaErrorAux(script, data::NombreEjecutable(), nativo, mensaje); });
        if (!mensaje.trimmed().isEmpty() && MostrarMensaje)
            tail.step([&] { ui::MsgBox(mensaje, vb::vbOKOnly | vb::vbCritical, QStringLiteral("Aviso al Operador!")); });
    }
    ErrorNativo = nativo;
}

// Adds the row through an updatable recordset rather than an INSERT text, so the script goes in as
// a value and its quotes need no doubling. Each column is set in a step of its own, and an empty
// Proceso is replaced by the executable's name.
void GrabaErrorAux(const QString &Sql, const QString &Proceso, long Error, const QString &Descripcion)
{
    auto skip = vb::Tail::Skipping();
    // Texts cut to their columns: a longer one would cost the whole row.
    const QString proceso = (Proceso.isEmpty() ? data::NombreEjecutable() : Proceso).left(255);
    ado::Recordset rs;
    // The query only supplies the table's columns for AddNew; the row it may return is not
    // changed. The optimistic lock type is needed because a read-only recordset would refuse
    // AddNew.
    skip.step([&] {
        gConexion->AbrirRecordset(QStringLiteral("select  top 1 * from AUX_ERR  with(nolock) "), rs,
                                  ado::Connection::Nothing(), ado::adOpenDynamic, ado::adLockOptimistic, -1, true);
    });
    skip.step([&] { rs.AddNew(); });
    const QDateTime ahora = QDateTime::currentDateTime();
    skip.step([&] { rs.Fields(QStringLiteral("Proceso")).SetValue(proceso); });
    skip.step([&] {
        // Both forms drop the seconds: 14:35:52 is stored as 14:35. The moment comes from the
        // local clock, not from the server.
        ado::Field f = rs.Fields(QStringLiteral("fecha"));
        // A datetime column takes the moment itself; a text column its "dd/mm/yy hh:mm" form.
        if (DB_Dll::adodate(f.Type()))
            f.SetValue(QDateTime(ahora.date(), QTime(ahora.time().hour(), ahora.time().minute())));
        else
            f.SetValue(ahora.toString(QStringLiteral("dd/MM/yy HH:mm")));
    });
    skip.step([&] { rs.Fields(QStringLiteral("Error")).SetValue(qlonglong(Error)); });
    skip.step([&] { rs.Fields(QStringLiteral("Descripcion")).SetValue(Descripcion.left(250)); });
    skip.step([&] { rs.Fields(QStringLiteral("Sql")).SetValue(Sql); });
    skip.step([&] { rs.Fields(QStringLiteral("PC")).SetValue(data::NombrePC().left(50)); });
    skip.step([&] { rs.Fields(QStringLiteral("Usuario")).SetValue(gUsuarioLogeado.left(50)); });
    skip.step([&] { rs.Update(); });
    skip.step([&] { gConexion->CierraRecordset(rs); });
}

namespace data {
// Each failure on the way (no connection, no row, unreadable value) leaves fecha invalid, and that
// one state selects the local clock at the end.
QDateTime FechaServidorBD()
{
    QDateTime fecha;
    auto skip = vb::Tail::Skipping();
    ado::Recordset rs;
    skip.step([&] { gConexion->AbrirRecordset(QStringLiteral("select  getDate() as fecha"), rs); });
    skip.step([&] {
        if (!rs.Bof()) {
            const QVariant v = rs.Fields(QStringLiteral("fecha")).Value();
            // Some columns arrive as text instead of a date-time; those go through the strict
            // reader, which may also give nothing.
            fecha = v.metaType().id() == QMetaType::QDateTime ? v.toDateTime() : QDateTime();
            if (!fecha.isValid()) {
                const auto leida = LeeFechaEstricta(v.toString());
                if (leida)
                    fecha = *leida;
            }
        }
    });
    skip.step([&] { gConexion->CierraRecordset(rs); });
    if (!fecha.isValid())
        fecha = QDateTime::currentDateTime();
    // Cuts the milliseconds: 10:20:30.457 becomes 10:20:30.
    fecha.setTime(QTime(fecha.time().hour(), fecha.time().minute(), fecha.time().second()));
    return fecha;
}
} // namespace data

void GrabaAccionComprobante(const QString &TC, const QString &IdComprobante, const QString &IdComplemento,
                            bool Alta, bool Modificacion, bool, const QString &Observacion, const QString &Cuenta,
                            bool EsError)
{
    using data::DialectoSql;
    auto skip = vb::Tail::Skipping();
    // Callers pass digits; anything else is written as the number it starts with.
    const QString complemento = IdComplemento.isEmpty() ? QStringLiteral("0")
                                                        : DialectoSql::LiteralNumero(data::Val(IdComplemento));
    // The first true flag wins, in the order EsError, Alta, Modificacion: Alta together with
    // EsError gives 'ER', and no flag at all gives 'B'.
    const QString accion = EsError ? QStringLiteral("'ER'")
        : Alta                    ? QStringLiteral("'A'")
        : Modificacion            ? QStringLiteral("'M'")
                                  : QStringLiteral("'B'");
    skip.step([&] {
        const QString fecha = gConexion->Dialecto().LiteralFecha(data::FechaServidorBD());
        const QString proceso = (data::NombreEjecutable().trimmed() + QLatin1Char(' ') + gParametroAdicional).left(255);
        // The values are finished SQL literals, ready to be placed in the statement. Cuenta is
        // trimmed again after the cut to 15, since the cut can leave a blank at the end.
        const std::pair<const char *, QString> filas[] = {
            {"TC", DialectoSql::LiteralTexto(data::AlinearDerecha(TC.trimmed(), 4))},
            // Texts cut to their columns (the user is as typed at a failed login).
            {"IdComprobante", DialectoSql::LiteralTexto(IdComprobante.left(50))},
            {"IdComplemento", complemento},
            {"Tipo_accion", accion},
            {"FECHAHORA", fecha},
            {"Usuario", DialectoSql::LiteralTexto(gUsuarioLogeado.left(50))},
            {"PC", DialectoSql::LiteralTexto(data::NombrePC().left(50))},
            {"SYSTEMUSER", DialectoSql::LiteralTexto(Observacion.left(255).trimmed())},
            {"Proceso", DialectoSql::LiteralTexto(proceso)},
            {"ProcesoLote", DialectoSql::LiteralTexto(QString())},
            {"Cuenta", DialectoSql::LiteralTexto(Cuenta.trimmed().left(15).trimmed())},
        };
        // gParesSQL is shared by the program's saves: pairs left from an earlier one would
        // otherwise become extra columns of this INSERT.
        gParesSQL.Reinicia();
        gParesSQL.Pares().clear();
        for (const auto &f : filas)
            gParesSQL.Pares().push_back(ParCampoValor{QLatin1String(f.first), f.second});
        QString sql = QStringLiteral(" INSERT INTO V_MV_CPTEACCIONES ");
        ArmaListaInsert(sql, gParesSQL, true);
        gConexion->EjecutaConsultaSQL(sql);
    });
}

int MuestraErrorGrabacion(const vb::ErrorVB &Error, const QString &Campo)
{
    const QString crlf = vb::vbCrLf;
    const QString conversion = QStringLiteral("Verifique las siguientes opciones: ") + crlf + crlf
        + QStringLiteral("1) Ha ingresado letras donde debe ingresar numeros") + crlf + crlf
        + QStringLiteral("2) Debe ingresar una fecha y el formato es incorrecto") + crlf + crlf
        + QStringLiteral("En el campo: ") + Campo;
    const int critico = vb::vbOKOnly | vb::vbCritical;
    // Decided by the error's own number before the connection's list is looked at, so that list
    // stays uncleared on this path.
    if (Error.Number() == 3421) {
        ui::MsgBox(conversion, critico, QStringLiteral("Error en conversion de datos"));
        return 0;
    }
    ado::Errors &errs = gConexion->gCnn.Errors();
    if (errs.Count() > 0) {
        const long nativo = errs(0).NativeError();
        const QString detalle = QStringLiteral("Descripcion del Error: ") + QString::number(nativo)
            + QStringLiteral(" - ") + errs(0).Description();
        // Stays true for the three native numbers with a box of their own; any other goes on to
        // the general error routine.
        bool mostrado = true;
        if (nativo == 1010)
            ui::MsgBox(conversion, critico, QStringLiteral("Error en conversion de datos "));
        else if (nativo == 515)
            ui::MsgBox(detalle, critico, QStringLiteral("Error en conversion de datos - NULOS NO PERMITIDO"));
        else if (nativo == 2627)
            ui::MsgBox(detalle + crlf + crlf
                           + QStringLiteral("La grabacion se ha cancelado... Cambie el campo principal e intente grabar nuevamente"),
                       critico, QStringLiteral("Clave Duplicada"));
        else
            mostrado = false;
        // The list is emptied only when its error has been shown; otherwise it is still filled
        // when LlamaTrataError runs.
        if (mostrado) {
            errs.Clear();
            return 0;
        }
    }
    const int r = data::LlamaTrataError(Error, std::nullopt, QStringLiteral("Actualizar Datos"));
    // Retry (4), Ignore (5) and Abort (3) pass through; another answer, such as Cancel (2),
    // becomes 0.
    return r == vb::vbRetry || r == vb::vbIgnore || r == vb::vbAbort ? r : 0;
}
