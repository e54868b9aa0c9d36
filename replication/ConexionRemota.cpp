#include "replication/ConexionRemota.h"

#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "platform/ado/StatementPump.h"
#include "platform/util/Cipher.h"
#include "platform/vb/Clock.h"
#include "platform/vb/Constants.h"
#include "platform/vb/ErrorTail.h"
#include "replication/OcultaClaves.h"
#include "startup/Configuracion.h"
#include "startup/InicioAplicacion.h"
#include "startup/InstallationSettings.h"
#include "startup/TrataError.h"
#include "startup/Utilidades.h"
#include "startup/ValoresInicio.h"

namespace ServidorEstadisticas {

namespace {
QString Valor(const char *clave)
{
    return InstallationSettings::Current().value(QString::fromLatin1(kGrupo), QString::fromLatin1(clave)).trimmed();
}
} // namespace

Predeterminados Lee()
{
    Predeterminados p;
    p.servidor1 = Valor("server1");
    p.servidor2 = Valor("server2");
    p.base = Valor("database");
    p.usuario = Valor("user");
    const QString cifrada = Valor("password");
    p.clave = cifrada.isEmpty() ? QString() : util::DecryptText(cifrada);
    return p;
}

bool Establece(const Predeterminados &p)
{
    InstallationSettings &s = InstallationSettings::Current();
    const QString g = QString::fromLatin1(kGrupo);
    bool ok = s.setValue(g, QStringLiteral("server1"), p.servidor1);
    ok = s.setValue(g, QStringLiteral("server2"), p.servidor2) && ok;
    ok = s.setValue(g, QStringLiteral("database"), p.base) && ok;
    ok = s.setValue(g, QStringLiteral("user"), p.usuario) && ok;
    ok = s.setValue(g, QStringLiteral("password"), p.clave.isEmpty() ? QString() : util::EncryptText(p.clave)) && ok;
    return ok;
}

} // namespace ServidorEstadisticas

namespace {

bool EnLista(const QString &clave, const QString &programa)
{
    const QStringList nombres =
        startup::ValorInstalacion(clave, QString()).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &n : nombres)
        if (n.trimmed().compare(programa, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The pending-data columns a failed check marks, by the running program.
QString ColumnasPendientes()
{
    const QString programa = data::NombreEjecutable().trimmed();
    if (EnLista(QStringLiteral("ProgramasClientes"), programa))
        return QStringLiteral("PEND_CLIENTES = 1, PEND_PROVEEDORES = 1");
    if (EnLista(QStringLiteral("ProgramasTablas"), programa))
        return QStringLiteral("PEND_TABLAS = 1");
    if (EnLista(QStringLiteral("ProgramasArticulos"), programa) || EnLista(QStringLiteral("ProgramasFichas"), programa))
        return QStringLiteral("PEND_ARTICULOS = 1, PEND_PRECIOS = 1");
    return QString();
}

// The row's code as read from it, quoted.
QString CondicionCodigo(const QString &codigo)
{
    return QStringLiteral(" WHERE CODIGO = ") + data::DialectoSql::LiteralTexto(codigo);
}

// The row's CONECTADO is 1 (a Null or a missing row is not).
bool EstaConectado(const QString &codigo)
{
    ado::Recordset rs;
    gConexion->AbrirRecordset(QStringLiteral("SELECT CONECTADO FROM V_TA_TPV  with(nolock) ") + CondicionCodigo(codigo),
                              rs, ado::Connection::Nothing(), ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
    bool si = false;
    if (rs.State() == ado::adStateOpen) {
        if (!rs.Eof()) {
            const QVariant v = rs.Fields(0L).Value();
            si = v.isValid() && !v.isNull() && data::EsVerdadero(data::TextoCampo(v), false);
        }
        gConexion->CierraRecordset(rs);
    }
    return si;
}

// Sets the target's values and opens gConexionRemota without a box.
void Abre(DB_Dll &r, const QString &servidor, const QString &base, const QString &usuario, const QString &clave)
{
    CierraParaReabrir(r);
    r.gProveedor = DB_Dll::pSQLOLEDB();
    r.gServidor = NombreServidor(servidor.trimmed());
    r.gDBName = base.trimmed();
    r.gUsuario = usuario.trimmed();
    r.gUserPassWord = clave.trimmed();
    // A point of sale is small: a damaged one is found at this opening,
    // before the copy reaches it.
    r.gCnn.SetWholeFileCheck(true);
    // Pending repaints and clicks run before the open blocks.
    vb::DoEvents();
    r.OpenServerADODB(false, ado::adUseClient, QString(), true, false);
}

} // namespace

bool ConexionBaseRemota(const QString &Servidor, const QString &DbName, const QString &Usuario,
                        const QString &Password, const QString &CodigoTPV, const QString &Puerto,
                        std::optional<bool> Conectado)
{
    if (Puerto.trimmed() == QLatin1String("3306"))
        return false;

    DB_Dll &r = *gConexionRemota;
    QString claveEnUso = Password;
    auto informe = [&](const vb::ErrorVB &e, const QString &rutina) -> int {
        // Closing what is already closed is no error here.
        if (e.Number() == ado::adoerr::ObjectClosed)
            return vb::vbIgnore;
        return TrataError(replicacion::OcultaClaves(e, {claveEnUso, r.gUserPassWord}), vb::vbRetryCancel, rutina);
    };
    vb::Tail tail(QStringLiteral("Conexion Base Remota"), informe);
    bool resultado = false;

    if (!tail.step([&] {
            if (r.gOpenFlag)
                r.gCnn.Close();
        }))
        return false;

    auto abierta = [&] {
        if (!tail.step([&] {
                r.gCnn.SetDefaultDatabase(r.gDBName);
                r.gCnn.SetCommandTimeout(360);
            }))
            return false;
        return true;
    };

    if (Servidor.isEmpty()) {
        // The remote statistics server: the first configured one, then the second.
        const ServidorEstadisticas::Predeterminados def = ServidorEstadisticas::Lee();
        struct Intento {
            const char *servidor, *base, *usuario, *clave;
            QString servidorDef;
        };
        const Intento intentos[] = {{"grServer", "grdbname", "gruser", "grpass", def.servidor1},
                                    {"grServer1", "grdbname1", "gruser1", "grpass1", def.servidor2}};
        for (const Intento &i : intentos) {
            QString valores[3];
            QString clave;
            const char *claves[3] = {i.servidor, i.base, i.usuario};
            const QString defectos[3] = {i.servidorDef, def.base, def.usuario};
            for (int k = 0; k < 3; ++k) {
                const long fallos = gConexionQV->FallosSinReconexiones();
                if (!tail.step([&] { valores[k] = CfgQV(QString::fromLatin1(claves[k])); }))
                    return false;
                // A setting whose read failed is not missing: the default is
                // used this time and the stored value left as it is.
                const bool leido = gConexionQV->FallosSinReconexiones() == fallos;
                if (valores[k].trimmed().isEmpty()) {
                    if (!defectos[k].isEmpty() && leido)
                        GrabaCfgQV(QString::fromLatin1(claves[k]), defectos[k], QString(), false,
                                   QStringLiteral("DATOS"), true);
                    valores[k] = defectos[k];
                }
            }
            if (!tail.step([&] { clave = CfgQV(QString::fromLatin1(i.clave)); }))
                return false;
            if (clave.trimmed().isEmpty())
                clave = def.clave;
            claveEnUso = clave;
            if (!tail.step([&] { r.gCnn.SetCommandTimeout(gTimeOut); }))
                return false;
            if (!tail.step([&] { Abre(r, valores[0], valores[1], valores[2], clave); }))
                return false;
            if (r.gOpenFlag)
                return abierta();
        }
        return false;
    }

    const long long detenidas = ado::StatementsStopped();
    if (!tail.step([&] { Abre(r, Servidor, DbName, Usuario, Password); }))
        return false;

    if (!r.gOpenFlag) {
        if (CodigoTPV.isEmpty())
            return false;
        // One the operator stopped waiting for (another program held it)
        // answered: it is not marked as disconnected, only as owed data.
        // The server's own date, written in a form no regional setting can misread.
        if (ado::StatementsStopped() == detenidas)
            tail.step([&] {
                const QString cuando = gConexion->Dialecto().LiteralFecha(FechaServidor());
                gConexion->EjecutaConsultaSQL(QStringLiteral("UPDATE V_TA_TPV SET CONECTADO = 0, ULTIMA_DETECCION = ")
                                              + cuando + CondicionCodigo(CodigoTPV));
            });
        const QString pendientes = ColumnasPendientes();
        if (!pendientes.isEmpty())
            tail.step([&] {
                gConexion->EjecutaConsultaSQL(QStringLiteral("UPDATE V_TA_TPV SET ") + pendientes
                                              + CondicionCodigo(CodigoTPV));
            });
        return false;
    }

    if (!abierta())
        return false;
    resultado = true;
    // Written only when it changes: every open would otherwise commit a
    // transaction in the main database.
    if (!CodigoTPV.isEmpty() && !Conectado)
        tail.step([&] { Conectado = EstaConectado(CodigoTPV); });
    if (!CodigoTPV.isEmpty() && !Conectado.value_or(false))
        tail.step([&] {
            gConexion->EjecutaConsultaSQL(QStringLiteral("UPDATE V_TA_TPV SET CONECTADO = 1") + CondicionCodigo(CodigoTPV));
        });
    return resultado && !tail.left();
}
