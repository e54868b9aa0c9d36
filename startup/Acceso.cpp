/*
 * Checks a login against the users table and records a start of the program as a row of
 * Control_Acceso. The two functions meet in gUsuarioLogeado: ValidaUsuario sets it once it finds
 * the user's row, and RegistraAcceso takes the connection's own user when it is still empty, so
 * the login has to come first for the entry to carry the typed name. RegistraAcceso works as a
 * chain of small steps that hand their results on through local variables.
 */
#include "startup/Acceso.h"

#include "data/DB_Dll.h"
#include "data/ParesSQL.h"
#include "data/ScriptTransaccional.h"
#include "data/Sesion.h"
#include "startup/Utilidades.h"
#include "startup/ValoresInicio.h"
#include "platform/util/Cipher.h"
#include "platform/util/UtilSistema.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Runtime.h"

#include <QStringList>

namespace {

// The values concatenated into the two SELECTs of this file pass through here, so they are written
// the way the SQL dialect writes a text literal.
QString Literal(const QString &t)
{
    return data::DialectoSql::LiteralTexto(t);
}

// The restricted executable gets exactly one code; a program of another name gets the configured
// list. The names are compared without regard to case.
QStringList SistemasAceptados()
{
    const QString restringido = startup::ValorInstalacion(QStringLiteral("restricted_executable"), QStringLiteral("PRALEX"));
    if (data::NombreEjecutable().compare(restringido, Qt::CaseInsensitive) == 0)
        return {startup::ValorInstalacion(QStringLiteral("restricted_system"), QStringLiteral("PRALEX"))};
    // SkipEmptyParts drops empty pieces but not blank ones, hence the trimmed test in the loop:
    // "A, ,B" gives the two codes A and B.
    const QString lista = startup::ValorInstalacion(QStringLiteral("accepted_systems"), QStringLiteral("kt412vx,ZORV"));
    QStringList codigos;
    for (const QString &c : lista.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!c.trimmed().isEmpty())
            codigos << c.trimmed();
    return codigos;
}

QString Corta(const QString &t, int largo)
{
    return util::UtilTexto::CortaTexto(t, largo);
}

} // namespace

bool ValidaUsuario(const QString &Usuario, const QString &Password)
{
    QStringList condiciones;
    // The codes are joined with OR inside parentheses. AND binds tighter than OR, so without them
    // the user name would be tested with the first code only and a row of another user could match
    // through the second.
    for (const QString &c : SistemasAceptados())
        condiciones << QStringLiteral("SISTEMA = ") + Literal(c);
    QString sql = QStringLiteral("SELECT * FROM TA_USUARIOS WHERE NOMBRE = ") + Literal(Usuario.trimmed());
    if (!condiciones.isEmpty())
        sql += QStringLiteral(" AND (") + condiciones.join(QStringLiteral(" OR ")) + QLatin1Char(')');

    ado::Recordset rs;
    gConexion->AbrirRecordset(sql, rs, gConexion->gCnn, 0, 1, -1, true);
    bool valido = false;
    // No row leaves valido false and gUsuarioLogeado untouched. When several rows match, only the
    // first is compared.
    if (!rs.Bof()) {
        rs.MoveFirst();
        // Set before the password is compared, so callers must go by the return value and not by
        // this name being filled.
        gUsuarioLogeado = Usuario;
        const QString guardada = vb::CStr(util::UtilTexto::ValorCampo(rs.Fields(QStringLiteral("Password")).Value()));
        // A stored password that does not decipher never matches, not even
        // an empty typed one; the enciphered empty text is an empty password.
        const std::optional<QString> clara = guardada.trimmed().isEmpty()
            ? std::optional<QString>(QString())
            : util::TryDecryptText(guardada);
        // The optional is tested before it is dereferenced: an undecipherable password ends here
        // as false.
        valido = clara && clara->compare(Password, Qt::CaseInsensitive) == 0;
    }
    gConexion->CierraRecordset(rs);
    return valido;
}

void RegistraAcceso(const QString &Formulario)
{
    // Each lambda is a step of its own, and a step that fails does not stop those after it. That
    // is why the variables they share are declared outside with usable starting values: hayFila
    // stays false and tarea empty if the lookup fails.
    auto tail = vb::Tail::Skipping(QStringLiteral("RegistraAcceso"));
    QString programa;
    QString tarea;
    bool hayFila = false;
    ado::Recordset rs;
    ListaSentencias sentencias;
    tail.run({
        [&] { programa = Formulario.isEmpty() ? data::NombreEjecutable() : Formulario; },
        [&] {
            // This writes the global itself, so code that reads it later also finds the
            // connection's user.
            if (gUsuarioLogeado.isEmpty())
                gUsuarioLogeado = gConexion->gUsuario;
        },
        [&] {
            // The wildcards on both sides let the menu entry match when its Proceso merely
            // contains the program name: "Ventas" finds "Menu.Ventas.1".
            const QString sql = QStringLiteral("SELECT TA_TAREAS.USUARIO, TA_MENU.Proceso, TA_MENU.Clave, TA_MENU.Nombre "
                                               "FROM TA_TAREAS with(nolock) INNER JOIN TA_MENU ON TA_TAREAS.TAREA = "
                                               "TA_MENU.Clave WHERE (TA_TAREAS.USUARIO = ")
                + Literal(gUsuarioLogeado) + QStringLiteral(") AND (TA_MENU.Proceso LIKE ")
                + Literal(QLatin1Char('%') + programa + QLatin1Char('%')) + QLatin1Char(')');
            gConexion->AbrirRecordset(sql, rs);
        },
        [&] { hayFila = rs.State() == ado::adStateOpen && !rs.Bof(); },
        [&] {
            if (hayFila)
                tarea = vb::CStr(util::UtilTexto::ValorCampo(rs.Fields(QStringLiteral("Nombre")).Value()));
        },
        [&] {
            // A failed lookup counts as one that found no row.
            if (!hayFila) {
                const QString supervisor =
                    startup::ValorInstalacion(QStringLiteral("supervisor_login"), QStringLiteral("SUPERVISOR TERVALO QK"));
                // Without a task row, a connection login equal to gDBName or to the supervisor's
                // gets the executable's name as its task; another login is recorded with an empty
                // one.
                const QString login = gConexion->gUsuario;
                if (login.compare(gConexion->gDBName, Qt::CaseInsensitive) == 0
                    || login.compare(supervisor, Qt::CaseInsensitive) == 0)
                    tarea = data::NombreEjecutable();
                else
                    tarea.clear();
            }
        },
        [&] { gConexion->CierraRecordset(rs); },
        // Each value cut to its column: a host name or a database login
        // longer than the column would otherwise fail the entry at every start.
        [&] {
            // Trimmed before it is cut, so blanks at the front do not use up any of the 50
            // characters.
            AgregaParSQL(QStringLiteral("Maquina"), Corta(util::UtilSistema::NombreEquipo().trimmed().toUpper(), 50),
                         QStringLiteral("'"), true);
        },
        [&] {
            // Upper-cased here, while the NombreUsuario pair below keeps the name's own case.
            AgregaParSQL(QStringLiteral("Usuario"), Corta(gUsuarioLogeado.trimmed().toUpper(), 50), QStringLiteral("'"),
                         false);
        },
        [&] {
            AgregaParSQL(QStringLiteral("Formulario"), Corta(programa.trimmed().toUpper(), 100), QStringLiteral("'"),
                         false);
        },
        [&] { AgregaParSQL(QStringLiteral("Tarea"), Corta(tarea.trimmed().toUpper(), 100), QStringLiteral("'"), false); },
        [&] {
            // The time is taken at this step, after the task lookup, so a slow query moves the
            // recorded time with it.
            AgregaParSQL(QStringLiteral("Ingreso"), vb::Format(QVariant(vb::Now()), FmtFecha() + QLatin1Char(' ') + FmtHora()),
                         QStringLiteral("'"), false);
        },
        [&] { AgregaParSQL(QStringLiteral("NombreUsuario"), Corta(gUsuarioLogeado, 50), QStringLiteral("'"), false); },
        [&] {
            // The list is set to one empty entry before ArmaSentenciaScript receives it.
            sentencias.assign(1, QString());
            ArmaSentenciaScript(gParesSQL, sentencias, QStringLiteral("Control_Acceso"), false);
        },
        [&] {
            // These variables only satisfy the call's out parameters; nothing reads them
            // afterwards, so a failed insert does not change what the caller sees.
            bool hayError = false;
            long nativo = 0;
            QString script, mensaje;
            GActualizarDatoScript(sentencias, hayError, nativo, false, false, script, mensaje, true);
        },
    });
}
