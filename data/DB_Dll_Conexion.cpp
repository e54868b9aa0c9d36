// DB_Dll: global instances, connection strings, opening, the connection
// dialog road, the administrator check, reconnection and the lost-connection
// rule.
#include "data/DB_Dll.h"

#include "data/CadenaConexion.h"
#include "data/Sesion.h"
#include "platform/ado/ConnectionString.h"
#include "platform/ado/EngineFactory.h"
#include "platform/ado/StatementPump.h"
#include "platform/ui/Interaction.h"
#include "platform/vb/Constants.h"
#include "platform/vb/ErrorTail.h"

InstanciaDB gConexion;
InstanciaDB gConexionQV;
InstanciaDB gConexionRemota;
InstanciaDB gConexionGrupo;
InstanciaDB gConexion2;

DB_Dll &InstanciaDB::get()
{
    if (!p_)
        p_ = std::make_unique<DB_Dll>();
    return *p_;
}

namespace data {
void LiberaInstancias()
{
    gConexion.Libera();
    gConexionQV.Libera();
    gConexionRemota.Libera();
    gConexionGrupo.Libera();
    gConexion2.Libera();
}
} // namespace data

QString DB_Dll::pJETOLEDB40() { return data::kProveedorJet40; }
QString DB_Dll::pJETOLEDB35() { return data::kProveedorJet35; }
QString DB_Dll::pSQLOLEDB() { return data::kProveedorSql; }

const data::DialectoSql &DB_Dll::Dialecto() const
{
    if (dialecto_ && dialectoDe_ == gConnString)
        return *dialecto_;
    using M = data::DialectoSql::Motor;
    const ado::OpenParams p = ado::ParseConnectionString(gConnString);
    M m = M::SqlServer;
    switch (ado::KindOfProvider(p)) {
    case ado::ProviderKind::Oracle:
        m = M::Oracle;
        break;
    case ado::ProviderKind::LocalFile:
        m = M::Embebido;
        break;
    case ado::ProviderKind::SqlServer:
        m = ado::CurrentEngineSettings().kind == ado::EngineSettings::Kind::Sqlite ? M::Embebido : M::SqlServer;
        break;
    default:
        break;
    }
    dialectoDe_ = gConnString;
    dialecto_ = &data::DialectoSql::Para(m);
    return *dialecto_;
}

void DB_Dll::ArmaCadenaConexion()
{
    if (gServidor.contains(QLatin1Char('#')))
        gConnString = data::CadenaConexionOracle(gDBName, gUsuario, gUserPassWord);
    else
        gConnString = data::CadenaConexionSQL(gServidor, gDBName, gUsuario, gUserPassWord, gExtended);
}

bool DB_Dll::CaminoDialogo()
{
    data::CamposAcceso c;
    c.TxtDbName = gDBName;
    c.TxtServidor = gServidor;
    c.TxtUserId = gUsuarioLogeado;
    c.TxtUserPassword = gUsuarioClave;
    c.CboPlataformaDB = 0;
    data::MuestraDialogoAcceso(c);
    if (!c.Aceptar) {
        gOpenFlag = false;
        return false;
    }
    gOpenFlag = true;
    gDBName = c.TxtDbName;
    gServidor = c.TxtServidor;
    // The login stays the installation's one the caller set. The user and
    // password typed are the session's, as the command line would give them
    // (the start-up checks them as the application login).
    gUsuarioLogeado = c.TxtUserId.trimmed();
    gUsuarioClave = c.TxtUserPassword;
    if (c.CboPlataformaDB > 0) {
        gProveedor = data::kProveedorOracle;
        if (!gServidor.contains(QLatin1Char('#')))
            gServidor = QLatin1Char('#') + gServidor;
    } else {
        gProveedor = gConexion->pSQLOLEDB();
    }
    return true;
}

QString DB_Dll::OcultaSecretos(const QString &texto) const
{
    QString t = texto;
    const QString *secretos[] = {&gUserPassWord, &gConexion->gUserPassWord};
    for (const QString *secreto : secretos) {
        if (secreto->size() >= 3)
            t.replace(*secreto, QStringLiteral("****"));
    }
    if (!gConnString.isEmpty())
        t.replace(gConnString, QStringLiteral("****"));
    return t;
}

vb::ErrorVB DB_Dll::SinSecretos(const vb::ErrorVB &e) const
{
    return vb::ErrorVB(e.Number(), OcultaSecretos(e.Description()), e.Source());
}

int DB_Dll::CajaErrorConexion()
{
    // The engine's number for a database file found damaged (SQL Server's
    // for a page that fails its check).
    constexpr long kArchivoDanado = 824;
    const ado::Error &e = gCnn.Errors()(0);
    const QString cr = vb::vbCr, crlf = vb::vbCrLf;
    const QString prompt = QStringLiteral(" Estado de Sql: ") + e.SQLState() + cr + QStringLiteral("Numero de Error: ")
        + QString::number(e.Number()) + cr + QStringLiteral("Descripcion: ") + OcultaSecretos(e.Description()) + cr
        + QStringLiteral("Codigo Nativo: ") + QString::number(e.NativeError()) + cr + crlf
        + QStringLiteral("Nombre de Proceso: ") + data::NombreEjecutable() + cr + crlf + crlf
        // A damaged file is no matter of the login: its advice is the file's.
        + (e.NativeError() == kArchivoDanado
               ? QStringLiteral("El archivo de la base de datos está dañado y no se escribe en él. Restáurelo de su "
                                "última copia de seguridad (o repárelo) antes de volver a intentarlo.")
                     + crlf
               : QStringLiteral("1. Verifique el Usuario, contraseña y base de datos") + crlf
                     + QStringLiteral("2. Verifique el nombre del servidor, quizas necesite agregarle el nombre de la "
                                      "instancia, por ejemplo : ")
                     + gConexion->gServidor + QStringLiteral("\\ZORVEK") + crlf
                     + QStringLiteral("3. Verifique si el inicio de sesion para el usuario ") + gConexion->gUsuario
                     + QStringLiteral(" existe") + crlf)
        + crlf + crlf + QStringLiteral(" - Desea Intentarlo Nuevamente??? ");
    return ui::MsgBox(prompt, vb::vbYesNo | vb::vbCritical, QStringLiteral(" Error de Conexion a Base de Datos"));
}

void DB_Dll::OpenServerADODB(bool PideParametrosSQL, long lCursor, const QString &ConnString, bool ValidaAdmin,
                             bool MuestraError)
{
    bool yaReintento = false;
    gOpenFlag = true;
    if (gProveedor.isEmpty())
        gProveedor = data::kProveedorSql;

    // The answer to a failed step: vbRetry runs it again, 0 ends the member.
    auto informe = [&](const vb::ErrorVB &e, const QString &) -> int {
        // The operator's Cancelar on the wait for a database another
        // program held: no connection failed, nothing to ask; it is not open.
        if (e.Number() == ado::kOperationCanceled ||
            (gCnn.Errors().Count() > 0 && gCnn.Errors()(0).Number() == ado::kOperationCanceled)) {
            gOpenFlag = false;
            return 0;
        }
        const bool abierta = e.Number() == ado::adoerr::ObjectOpen;
        if (!MuestraError || gCnn.Errors().Count() == 0) {
            if (abierta && !yaReintento) {
                yaReintento = true;
                auto skip = vb::Tail::Skipping();
                skip.step([&] { gCnn.Close(); });
                return vb::vbRetry;
            }
            if (!MuestraError)
                gOpenFlag = false;
            else
                ui::MsgBox(OcultaSecretos(e.Description()), vb::vbOKOnly);
            return 0;
        }
        if (CajaErrorConexion() != vb::vbYes) {
            gOpenFlag = false;
            return 0;
        }
        gCnn.Errors().Clear();
        if (!CaminoDialogo())
            return 0;
        ArmaCadenaConexion();
        return vb::vbRetry;
    };
    vb::Tail tail(QStringLiteral("OpenServerADODB"), informe);

    tail.step([&] {
        if (ConnString.trimmed().isEmpty())
            ArmaCadenaConexion();
        else
            gConnString = ConnString;
    });
    if (PideParametrosSQL && tail) {
        if (!CaminoDialogo()) {
            return;
        }
        tail.step([&] { ArmaCadenaConexion(); });
    }
    tail.step([&] { gCnn.SetCursorLocation(lCursor); });
    tail.step([&] { gCnn.Open(gConnString, QString(), QString(), -1); });

    // Administrator check.
    if (tail) {
        if (!ValidaAdmin) {
            gEsAdmin = true;
        } else if (!gDBName.trimmed().isEmpty()) {
            bool sigue = tail.step([&] { gCnn.SetDefaultDatabase(gDBName); });
            bool hayUsuarios = false;
            if (sigue)
                sigue = tail.step([&] { hayUsuarios = gConexion->ExisteTablaDB(QStringLiteral("TA_USUARIOS")); });
            if (sigue && hayUsuarios) {
                if (!MuestraError) {
                    gEsAdmin = true;
                } else {
                    tail.step([&] {
                        const QVariant v = DatosTabla(QStringLiteral("ta_usuarios"), gUsuarioLogeado,
                                                      QStringLiteral("Administrador"), QStringLiteral("nombre"), 8,
                                                      QString(), true, false);
                        gEsAdmin = data::Val(v.toString()) == 1.0;
                    });
                }
            }
        }
    }
    // The flag never claims a connection that is not open.
    if (gCnn.State() != ado::adStateOpen)
        gOpenFlag = false;
}

void DB_Dll::ReintentaConectar()
{
    // Closing the connection loses any transaction in progress.
    ++fallos_;
    ++reconexiones_;
    gOpenFlag = false;
    auto informe = [&](const vb::ErrorVB &e, const QString &) -> int {
        if (e.Number() == ado::adoerr::ObjectClosed)
            return vb::vbIgnore;
        gOpenFlag = false;
        if (e.Number() == ado::adoerr::E_Fail)
            return 0;
        return TratamientoErrores(&e, std::nullopt, QStringLiteral("AbrirRecordset"));
    };
    vb::Tail tail(QStringLiteral("ReintentaConectar"), informe);
    QString cadena;
    tail.run({
        [&] { gCnn.SetCommandTimeout(90); },
        [&] { cadena = gCnn.ConnectionString(); },
        [&] { gCnn.Close(); },
        // This object's own login: each instance reconnects as itself.
        [&] { gCnn.Open(cadena.isEmpty() ? gConnString : cadena, gUsuario, gUserPassWord, -1); },
        [&] { gOpenFlag = true; },
    });
    if (gCnn.State() != ado::adStateOpen)
        gOpenFlag = false;
}

void DB_Dll::PreguntaArchivoLocal(bool &cancelado)
{
    ui::FileDialogRequest r;
    r.title = QStringLiteral("Buscar Base de Datos");
    r.filter = QStringLiteral("Base de Datos de Microsoft Access |*.MDB");
    const QString ruta = ui::OpenFileDialog(r);
    gDBName = ruta;
    cancelado = ruta.isEmpty();
}

void DB_Dll::OpenLocalADODB(const QString &ConnString, const QString &CadenaID, const QString &CadenaPWD)
{
    QString clausulaClave;
    bool claveDada = false;
    for (;;) {
        if (gDBName.trimmed().isEmpty()) {
            bool cancelado = false;
            PreguntaArchivoLocal(cancelado);
            if (cancelado)
                return;
        }
        const QString cadena = !ConnString.isEmpty()
            ? ConnString
            : data::CadenaConexionJet(gProveedor, gDBName, CadenaID, gUsuario, CadenaPWD, gUserPassWord, gExtended)
                + clausulaClave;
        std::optional<vb::ErrorVB> fallo;
        auto informe = [&](const vb::ErrorVB &e, const QString &) -> int {
            fallo = e;
            return 0;
        };
        vb::Tail tail(QStringLiteral("OpenLocalADODB"), informe);
        if (tail.step([&] { gCnn.Open(cadena, QString(), QString(), -1); })) {
            gConnString = cadena;
            return;
        }
        const QString estado = gCnn.Errors().Count() > 0 ? gCnn.Errors()(0).SQLState() : QString();
        if (estado == QLatin1String("3024") || estado == QLatin1String("3051") || estado == QLatin1String("3044")) {
            bool cancelado = false;
            PreguntaArchivoLocal(cancelado);
            if (cancelado)
                return;
            continue;
        }
        if (estado == QLatin1String("3031")) {
            // The installation's password once, then the operator each time.
            QString clave;
            if (!claveDada && data::EsVerdadero(gIgnoraPassWord.toString(), false)) {
                clave = gUserPassWord;
            } else {
                clave = ui::InputBox(QStringLiteral("ingrese el password:"), QStringLiteral("Password Access"));
                if (clave.isEmpty())
                    return;
            }
            claveDada = true;
            clausulaClave = QStringLiteral("Jet OLEDB:Database Password=") + data::ValorConexion(clave) + QLatin1Char(';');
            continue;
        }
        ui::MsgBox(QString::number(fallo ? fallo->Number() : 0) + QStringLiteral("  ")
                       + OcultaSecretos(fallo ? fallo->Description() : QString()),
                   vb::vbOKOnly | vb::vbCritical);
        return;
    }
}

bool DB_Dll::EnlacePerdido() const
{
    const ado::Errors &e = gCnn.Errors();
    return e.Count() > 0 && e(0).NativeError() == 11;
}

bool DB_Dll::ReintentoReconexion(short &contador, Variante variante)
{
    auto reconecta = [&] {
        ReintentaConectar();
        return gOpenFlag;
    };
    auto caja = [&] {
        const QString crlf = vb::vbCrLf;
        const QString prompt = crlf + crlf + crlf + QStringLiteral("Se perdio la conexion con la base de datos ")
            + gConexion->gDBName + crlf + QStringLiteral(" Servidor ") + gConexion->gServidor + crlf + crlf
            + QStringLiteral("Elija SI para reintentar conectarse") + crlf
            + QStringLiteral("Elija NO para cerrar la aplicacion") + crlf + crlf + crlf;
        if (ui::MsgBox(prompt, vb::vbYesNo | vb::vbCritical, QStringLiteral("AVISO AL OPERADOR")) != vb::vbYes)
            ui::EndProgram(0);
    };
    if (reconecta()) {
        ++contador;
        return contador < 3;
    }
    if (variante == Variante::UnIntento) {
        for (;;) {
            if (reconecta()) {
                ++contador;
                return contador < 3;
            }
            caja();
        }
    }
    for (;;) {
        if (reconecta())
            return true;
        ++contador;
        if (contador >= 3)
            caja();
    }
}
