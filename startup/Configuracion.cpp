/*
 * Reads and writes settings rows through two shared routines that take the connection and the
 * table as arguments: LeeClave for Cfg, CfgLeida and CfgQV, GrabaClave for GrabaDfg and
 * GrabaCfgQV. The main-database functions use the table named by gTablaConfiguracion and fill that
 * name when it is blank, while the QV ones keep to the fixed name. A read hands its errors to
 * TrataError, whose answer decides whether it goes on; a write passes over each failed step and
 * carries on.
 */
#include "startup/Configuracion.h"

#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "startup/TrataError.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Runtime.h"

QString gTablaConfiguracion;

namespace {

const QString kTablaFija = QStringLiteral("TA_CONFIGURACION");

QString Literal(const QString &texto)
{
    return data::DialectoSql::LiteralTexto(texto);
}

QString Texto(const QVariant &v)
{
    return vb::CStr(util::UtilTexto::ValorCampo(v));
}

// The read of one key; only Ignore goes on after a failed step, any other
// answer (Retry too) gives up with an empty result.
QString LeeClave(DB_Dll &db, const QString &tabla, const QString &Clave, QString &ValorAux, const QString &rutina,
                 bool *fallo = nullptr)
{
    auto informe = [](const vb::ErrorVB &e, const QString &r) {
        return TrataError(e, std::nullopt, r) == vb::vbIgnore ? vb::vbIgnore : vb::vbAbort;
    };
    vb::Tail tail(rutina, informe);
    const long fallosAntes = db.Fallos();
    QString resultado;
    QString sql;
    ado::Recordset rs;
    const bool completo = tail.run({
        [&] {
            // The key goes out in the caller's case while GrabaClave stores it in upper case, so
            // finding the row rests on a comparison that ignores case.
            sql = QStringLiteral("SELECT VALOR, valoraux FROM ") + tabla + QStringLiteral(" with(nolock)  WHERE CLAVE = ")
                + Literal(Clave.trimmed());
        },
        [&] {
            // For these two keys the whole statement is upper-cased, table and column names
            // included.
            const QString k = Clave.trimmed().toUpper();
            if (k == QLatin1String("[FECHA DESDE]") || k == QLatin1String("[FECHA HASTA]"))
                sql = sql.toUpper();
        },
        [&] { db.AbrirRecordset(sql, rs, ado::Connection::Nothing(), 0, 1, -1, true); },
        [&] {
            // Bof straight after opening means no row; the single blank tells a missing key from a
            // stored empty value.
            if (rs.Bof()) {
                resultado = QStringLiteral(" ");
                ValorAux.clear();
            } else {
                resultado = Texto(rs.Fields(QStringLiteral("Valor")).Value());
                ValorAux = Texto(rs.Fields(QStringLiteral("ValorAux")).Value());
            }
        },
        [&] { db.CierraRecordset(rs); },
        [&] {
            // Covers both a missing row and a stored blank. The key is compared untrimmed here,
            // unlike in the query.
            if (Clave.compare(QLatin1String("THEME"), Qt::CaseInsensitive) == 0 && resultado.trimmed().isEmpty())
                resultado = QStringLiteral("1");
        },
    });
    // The connection can count a failure without any step raising an error, so both are checked: a
    // count of 3 before and 4 after means the read failed.
    if (fallo)
        *fallo = tail.lastError() != nullptr || db.Fallos() != fallosAntes;
    if (!completo) {
        // The close step may not have been reached, so the recordset is closed here; a value
        // already read is dropped.
        auto skip = vb::Tail::Skipping();
        skip.step([&] { db.CierraRecordset(rs); });
        return QString();
    }
    return resultado;
}

void GrabaClave(DB_Dll &db, const QString &tabla, const QString &Clave, const QVariant &Valor, const QString &ValorAux,
                bool PoliticaNegocio, const QString &Grupo, bool UsaTrim, bool permiteBorrar, short Borrar,
                bool auxSiempre)
{
    auto tail = vb::Tail::Skipping(QStringLiteral("GrabaDfg"));
    const QString clave = Clave.trimmed().toUpper();
    QString sql;
    ado::Recordset rs;
    bool borrada = false;
    bool nada = false;
    tail.run({
        // The row is found by the same trimmed key that is stored.
        [&] {
            sql = QStringLiteral("SELECT * FROM ") + tabla + QStringLiteral(" with(nolock)  WHERE CLAVE = ")
                + Literal(clave);
        },
        [&] { db.AbrirRecordset(sql, rs, db.gCnn, 2, 3, -1, true); },
        [&] {
            if (rs.Bof()) {
                // A delete of a key that has no row stores nothing.
                if (permiteBorrar && Borrar == -1) {
                    // Without this flag the recordset, open but on no row, would go on to the
                    // field writes below.
                    nada = true;
                    return;
                }
                rs.AddNew();
            } else if (permiteBorrar && Borrar == -1) {
                // Set before Delete, so that a delete that fails does not lead on to rewriting the
                // row.
                borrada = true;
                rs.Delete();
            } else {
                rs.MoveFirst();
            }
        },
    });
    // A failed open leaves nothing to write to. Each field below is its own step, so one refused
    // value does not stop the others or the Update.
    if (!borrada && !nada && rs.State() == ado::adStateOpen) {
        tail.run({
            [&] { rs.Fields(QStringLiteral("Grupo")).SetValue(util::UtilTexto::ValorCampo(QVariant(Grupo))); },
            [&] { rs.Fields(QStringLiteral("Clave")).SetValue(util::UtilTexto::ValorCampo(QVariant(clave))); },
            [&] {
                const QVariant v = UsaTrim ? QVariant(Texto(Valor).trimmed()) : util::UtilTexto::ValorCampo(Valor);
                rs.Fields(QStringLiteral("Valor")).SetValue(v);
            },
            [&] { rs.Fields(QStringLiteral("PoliticaNegocio")).SetValue(QVariant(PoliticaNegocio)); },
            [&] {
                // In the main database an empty ValorAux leaves the stored one alone; in the
                // statistics database it is written as well, so empty text replaces the old value.
                if (auxSiempre)
                    rs.Fields(QStringLiteral("ValorAux")).SetValue(ValorAux.trimmed());
                else if (!ValorAux.isEmpty())
                    rs.Fields(QStringLiteral("ValorAux")).SetValue(UsaTrim ? ValorAux.trimmed() : ValorAux);
            },
            [&] { rs.Update(); },
        });
    }
    tail.step([&] { db.CierraRecordset(rs); });
}

} // namespace

QString Cfg(const QString &Clave, QString &ValorAux)
{
    if (!gConexion->gOpenFlag) {
        gConexion->AnotaLecturaNoHecha();
        return QString();
    }
    if (gTablaConfiguracion.trimmed().isEmpty())
        gTablaConfiguracion = kTablaFija;
    return LeeClave(*gConexion, gTablaConfiguracion, Clave, ValorAux, QStringLiteral("Cfg"));
}

bool CfgLeida(const QString &Clave, QString &Valor)
{
    Valor.clear();
    if (!gConexion->gOpenFlag) {
        gConexion->AnotaLecturaNoHecha();
        return false;
    }
    if (gTablaConfiguracion.trimmed().isEmpty())
        gTablaConfiguracion = kTablaFija;
    QString aux;
    bool fallo = false;
    // LeeClave can return text and still report a failure, so Valor counts only when the result is
    // true.
    Valor = LeeClave(*gConexion, gTablaConfiguracion, Clave, aux, QStringLiteral("Cfg"), &fallo);
    return !fallo;
}

QString Cfg(const QString &Clave)
{
    QString aux;
    return Cfg(Clave, aux);
}

void GrabaDfg(const QString &Clave, const QVariant &Valor, const QString &ValorAux, bool PoliticaNegocio,
              const QString &Grupo, bool UsaTrim, short Borrar)
{
    // Filled here too, since a save can come before the first Cfg.
    if (gTablaConfiguracion.trimmed().isEmpty())
        gTablaConfiguracion = kTablaFija;
    GrabaClave(*gConexion, gTablaConfiguracion, Clave, Valor, ValorAux, PoliticaNegocio, Grupo, UsaTrim, true, Borrar,
               false);
}

QString CfgQV(const QString &Clave, QString &ValorAux)
{
    return LeeClave(*gConexionQV, kTablaFija, Clave, ValorAux, QStringLiteral("CfgQV"));
}

QString CfgQV(const QString &Clave)
{
    QString aux;
    return CfgQV(Clave, aux);
}

void GrabaCfgQV(const QString &Clave, const QVariant &Valor, const QString &ValorAux, bool PoliticaNegocio,
                const QString &Grupo, bool UsaTrim)
{
    GrabaClave(*gConexionQV, kTablaFija, Clave, Valor, ValorAux, PoliticaNegocio, Grupo, UsaTrim, false, 0, true);
}
