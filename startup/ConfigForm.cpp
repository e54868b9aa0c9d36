/*
 * Builds the SQL for saved form layouts and runs it on the main connection. ClaveFormulario and
 * ClaveUsuario make the two keys that GrabaFilas and LeeValores take; those two get their
 * statements from the Sentencia functions and pass them through the connection's dialect before
 * executing. GrabaFilas replaces old rows inside one transaction, and LeeValores collects values
 * oldest first. Statement errors stay inside: the caller sees false or a shorter list.
 * AjustaAPantalla needs no database and works on a plain position.
 */
#include "startup/ConfigForm.h"

#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/ErrorTail.h"

namespace configform {

namespace {

// Deletes, inserts and reads all cut their keys here, so a 60-character control name is stored and
// looked up as the same 50. Two names that agree after the cut share their rows.
QString Literal(const QString &texto, int largo)
{
    return data::DialectoSql::LiteralTexto(util::UtilTexto::CortaTexto(texto, largo));
}

// Used for VALOR, which goes in whole: no statement here searches by it, and a cut would lose
// data.
QString LiteralSinCorte(const QString &texto)
{
    return data::DialectoSql::LiteralTexto(texto);
}

// A tail that leaves at the first error without telling anyone: the layouts
// never bother the operator.
vb::Tail TailSilenciosa(const char *rutina)
{
    return vb::Tail(QString::fromLatin1(rutina), [](const vb::ErrorVB &, const QString &) { return 0; });
}

// The flag alone is not enough: the connection object itself must also report that it is open.
bool ConexionAbierta()
{
    return gConexion->gOpenFlag && gConexion->gCnn.State() == ado::adStateOpen;
}

} // namespace

QString ClaveFormulario(const QString &formulario, const QString &sufijo)
{
    return formulario + sufijo;
}

QString ClaveUsuario(const QString &sufijo)
{
    return sufijo.contains(QLatin1Char('@')) ? QString() : gUsuarioLogeado;
}

// The brackets around the OR matter: without them AND binds first, and saving by a type name would
// delete that type's rows in every form and for every user.
QString SentenciaBorrado(const QString &claveForm, const QString &claveUsuario, const QString &control)
{
    // The keys cut as the rows were written, so a long one still finds them.
    QString sql = QStringLiteral("DELETE FROM TA_CONFIG_FORM WHERE FORMULARIO = ") + Literal(claveForm, kLargoFormulario)
        + QStringLiteral(" AND USUARIO = ") + Literal(claveUsuario, kLargoCampo);
    // Saving by a type name writes the rows of every control of that type:
    // their old rows go too, or reads would keep finding the oldest ones.
    if (!control.isEmpty())
        sql += QStringLiteral(" AND (NOMBRE = ") + Literal(control, kLargoCampo) + QStringLiteral(" OR TIPOOBJETO = ")
            + Literal(control, kLargoCampo) + QLatin1Char(')');
    return sql;
}

QString SentenciaInsercion(const QString &claveForm, const QString &claveUsuario, const Fila &f)
{
    return QStringLiteral("INSERT INTO TA_CONFIG_FORM (FORMULARIO, USUARIO, TIPOOBJETO, NOMBRE, PROPIEDAD, DATAFIELD, "
                          "VALOR) VALUES (")
        + Literal(claveForm, kLargoFormulario) + QStringLiteral(", ") + Literal(claveUsuario, kLargoCampo)
        + QStringLiteral(", ") + Literal(f.tipo, kLargoCampo) + QStringLiteral(", ") + Literal(f.nombre, kLargoCampo)
        + QStringLiteral(", ") + Literal(f.propiedad, kLargoCampo) + QStringLiteral(", ")
        + Literal(f.datafield, kLargoCampo) + QStringLiteral(", ") + LiteralSinCorte(f.valor) + QLatin1Char(')');
}

QString SentenciaLectura(const QString &claveForm, const QString &claveUsuario, const QString &tipo,
                         const QString &nombre, const QString &datafield, const QString &propiedad,
                         bool conDataField)
{
    QString sql = QStringLiteral("SELECT * FROM TA_CONFIG_FORM with(nolock) WHERE FORMULARIO = ")
        + Literal(claveForm, kLargoFormulario) + QStringLiteral(" AND USUARIO = ")
        + Literal(claveUsuario, kLargoCampo) + QStringLiteral(" AND TIPOOBJETO = ") + Literal(tipo, kLargoCampo)
        + QStringLiteral(" AND NOMBRE = ") + Literal(nombre, kLargoCampo);
    if (conDataField)
        sql += QStringLiteral(" AND DATAFIELD = ") + Literal(datafield, kLargoCampo);
    sql += QStringLiteral(" AND PROPIEDAD = ") + Literal(propiedad, kLargoCampo) + QStringLiteral(" ORDER BY id");
    return sql;
}

bool GrabaFilas(const QString &claveForm, const QString &claveUsuario, const QString &control,
                const std::vector<Fila> &filas)
{
    if (!ConexionAbierta())
        return false;
    DB_Dll &db = *gConexion;
    const data::DialectoSql &dialecto = db.Dialecto();
    // Becomes true only once BeginTrans has returned, so the rollback below is tried only for a
    // transaction opened here.
    bool enTransaccion = false;
    auto tail = TailSilenciosa("GrabaConfigForm");
    tail.step([&] {
        db.gCnn.BeginTrans();
        enTransaccion = true;
    });
    tail.step([&] { db.gCnn.Execute(dialecto.Traduce(SentenciaBorrado(claveForm, claveUsuario, control))); });
    for (const Fila &f : filas)
        if (!tail.step([&] { db.gCnn.Execute(dialecto.Traduce(SentenciaInsercion(claveForm, claveUsuario, f))); }))
            break;
    // After a failed step the tail runs nothing more, so this returns false without committing and
    // control falls to the rollback.
    if (tail.step([&] { db.gCnn.CommitTrans(); }))
        return true;
    if (enTransaccion) {
        // The first tail has already left, so the rollback needs a new one.
        auto skip = vb::Tail::Skipping();
        skip.step([&] { db.gCnn.RollbackTrans(); });
    }
    db.gCnn.Errors().Clear();
    return false;
}

QStringList LeeValores(const QString &claveForm, const QString &claveUsuario, const QString &tipo,
                       const QString &nombre, const QString &datafield, const QString &propiedad,
                       bool conDataField)
{
    QStringList valores;
    if (!ConexionAbierta())
        return valores;
    DB_Dll &db = *gConexion;
    const QString sql =
        SentenciaLectura(claveForm, claveUsuario, tipo, nombre, datafield, propiedad, conDataField);
    ado::Recordset rs;
    auto tail = TailSilenciosa("CargaConfigForm");
    tail.step([&] { rs = db.gCnn.Execute(db.Dialecto().Traduce(sql)); });
    // A failure part-way through keeps the values already collected.
    tail.step([&] {
        while (!rs.Eof()) {
            valores << data::TextoCampo(rs.Fields(QStringLiteral("VALOR")).Value());
            rs.MoveNext();
        }
    });
    // A new tail closes the recordset even when the read made the first one leave.
    auto skip = vb::Tail::Skipping();
    skip.step([&] {
        if (!rs.IsNothing() && rs.State() != ado::adStateClosed)
            rs.Close();
    });
    if (tail.left())
        db.gCnn.Errors().Clear();
    return valores;
}

// The minimum is applied after the screen limit and wins: on a screen 3000 wide, a width of 5000
// becomes 3000 and then 3500. Left and top are tested without the size, and height has no upper
// limit. On a 15360 by 11520 screen, left -200 becomes 0 and height 1000 becomes 3500.
Posicion AjustaAPantalla(Posicion p, int anchoPantalla, int altoPantalla)
{
    if (p.left < 0 || p.left > anchoPantalla)
        p.left = 0;
    if (p.top < 0 || p.top > altoPantalla)
        p.top = 0;
    if (p.width > anchoPantalla)
        p.width = anchoPantalla;
    if (p.width < 3500)
        p.width = 3500;
    if (p.height < 3500)
        p.height = 3500;
    return p;
}

} // namespace configform
