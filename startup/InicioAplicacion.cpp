/*
 * Takes the program from its parameter text to a logged-in user, or ends the process. The text is
 * split into session parameters, which fill the global user and connection fields. A loop then
 * opens the main connection, opens the statistics one, loads the settings and checks the login,
 * and goes round again when the login dialog names another database or server. The notice, the
 * hooks and the resulting paths live in function-local statics reached through small accessors.
 * The hooks are read while the start runs, so they have to be installed before it.
 */
#include "startup/InicioAplicacion.h"

#include <vector>

#include "data/DB_Dll.h"
#include "data/DialectoSql.h"
#include "data/ScriptTransaccional.h"
#include "data/Sesion.h"
#include "startup/Acceso.h"
#include "startup/CargaConfiguracion.h"
#include "startup/Configuracion.h"
#include "startup/InstallationSettings.h"
#include "startup/TrataError.h"
#include "startup/Utilidades.h"
#include "startup/ValoresInicio.h"
#include "platform/ui/Interaction.h"
#include "platform/util/UtilSistema.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Constants.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/ErrorTail.h"

#include <QCoreApplication>
#include <vector>

namespace startup {

namespace {

// Returns a reference to the static pointer, so the setter and the reset assign through the same
// call that the readers use. The other accessors below work the same way, and each value is built
// on its first use.
AvisoInicio *&aviso()
{
    static AvisoInicio *a = nullptr;
    return a;
}

PreparacionConsultas &preparacion()
{
    static PreparacionConsultas p;
    return p;
}

std::function<void()> &trasInicio()
{
    static std::function<void()> f;
    return f;
}

std::optional<QString> &lineaFijada()
{
    static std::optional<QString> l;
    return l;
}

QString &archivoAyuda()
{
    static QString s;
    return s;
}

QString &carpetaVisor()
{
    static QString s;
    return s;
}

// Does nothing without an installed notice. Several paths call it in a row, for example the error
// report and then Termina, so an AvisoInicio must accept Cierra when it is already closed.
void CierraAviso()
{
    if (aviso())
        aviso()->Cierra();
}

void AbreAviso()
{
    if (aviso()) {
        aviso()->Abre(QStringLiteral("Conectando Base de Datos"));
        aviso()->Muestra(QStringLiteral("Iniciando Aplicacion"), data::NombreEjecutable(),
                         QStringLiteral("Espere por favor"));
    }
}

bool CaracterDeClave(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Where the key starts as a whole item key, -1 when it is not there.
qsizetype BuscaClave(const QString &texto, const QString &clave)
{
    // A rejected match moves the search on by one character, so a key that first turns up inside
    // another item's value can still be found later as an item of its own.
    for (qsizetype p = texto.indexOf(clave, 0, Qt::CaseInsensitive); p >= 0;
         p = texto.indexOf(clave, p + 1, Qt::CaseInsensitive)) {
        // Steps back over blanks to what precedes the key. In "@Menu=1; @Caja=2" the key @Caja is
        // at 9, the blank at 8 is skipped and the ";" at 7 makes it the start of an item.
        qsizetype antes = p - 1;
        while (antes >= 0 && texto.at(antes).isSpace())
            --antes;
        const bool inicioItem = antes < 0 || texto.at(antes) == QLatin1Char(';');
        const qsizetype fin = p + clave.size();
        const bool claveEntera = fin >= texto.size() || !CaracterDeClave(texto.at(fin));
        if (inicioItem && claveEntera)
            return p;
    }
    return -1;
}

// The text after the key: the "=" that follows the key dropped, blanks trimmed.
QString SinIgual(const QString &crudo)
{
    // Trimmed before and after the cut, because blanks may stand on either side of the sign: " =
    // demo " becomes "= demo" and then "demo". One "=" goes, so "==a" gives "=a".
    QString v = crudo.trimmed();
    if (v.startsWith(QLatin1Char('=')))
        v = v.mid(1).trimmed();
    return v;
}

} // namespace

ParametrosSesion LeeParametrosSesion(const QString &Texto)
{
    ParametrosSesion r;
    // Pairs each key with the member it fills, so one loop serves all the fields. A new parameter
    // needs its member in ParametrosSesion and a row here.
    struct Item {
        const char *clave;
        std::optional<QString> ParametrosSesion::*campo;
    };
    static const Item items[] = {
        {"@ParametroAdicional", &ParametrosSesion::ParametroAdicional},
        {"@Menu", &ParametrosSesion::Menu},
        {"@Server", &ParametrosSesion::Server},
        {"@DbName", &ParametrosSesion::DbName},
        {"@Usuario", &ParametrosSesion::Usuario},
        {"@UsuarioLogeado", &ParametrosSesion::UsuarioLogeado},
        {"@Password", &ParametrosSesion::Password},
        {"@Caja", &ParametrosSesion::Caja},
    };
    for (const Item &it : items) {
        const QString clave = QString::fromLatin1(it.clave);
        const qsizetype p = BuscaClave(Texto, clave);
        if (p < 0)
            continue;
        const qsizetype inicio = p + clave.size();
        const qsizetype fin = Texto.indexOf(QLatin1Char(';'), p);
        // The normal case: the value lies between the end of the key and the ";". With nothing in
        // between, the field is set but empty, which callers can tell from a missing item.
        if (fin >= 0) {
            r.*it.campo = SinIgual(Texto.mid(inicio, fin - inicio));
        } else if (it.campo == &ParametrosSesion::ParametroAdicional) {
            // The length of the key is used as the length of the value. The "=" counts among those
            // 19 characters, so at most 18 are left after it; a shorter text gives what there is.
            r.*it.campo = SinIgual(Texto.mid(inicio, clave.size()));
        } else {
            // The field is set to an empty text rather than left unset, so a later value_or does
            // not apply its default: "@Caja=2" without its ";" gives an empty gCaja, not "1".
            r.*it.campo = QString();
            r.sinCierre << clave;
        }
    }
    return r;
}

void BorraClaveDeArgumentos(int argc, char **argv)
{
    // One character per byte, so positions in the text are byte positions.
    QByteArray unido;
    std::vector<std::pair<int, int>> origen; // argument and byte of each text position
    for (int i = 1; i < argc; ++i) {
        if (!argv[i])
            continue;
        // The joining blank belongs to no argument, so it gets the origin -1. One entry per byte
        // keeps origen the same length as the text, which the lookup by position below relies on.
        if (!unido.isEmpty()) {
            unido += ' ';
            origen.emplace_back(-1, -1);
        }
        const int largo = int(qstrlen(argv[i]));
        unido.append(argv[i], largo);
        for (int b = 0; b < largo; ++b)
            origen.emplace_back(i, b);
    }
    // Latin-1 turns each byte into exactly one character, even inside a multi-byte UTF-8 letter.
    // Another decoding would shift the positions against origen.
    QString texto = QString::fromLatin1(unido);
    const QString clave = QStringLiteral("@Password");
    // One flag per byte, indexed by argument number. Slot 0 stays empty because the loops start at
    // 1, so the program name is not touched.
    std::vector<std::vector<bool>> quitar(size_t(std::max(argc, 0)));
    for (int i = 1; i < argc; ++i)
        if (argv[i])
            quitar[size_t(i)].assign(qstrlen(argv[i]), false);
    bool hay = false;
    // Each pass searches from the start again and ends by overwriting the "@" of the item it
    // handled, which is what makes the loop finish. One character replaces one, so the positions
    // still match origen.
    for (qsizetype p = BuscaClave(texto, clave); p >= 0; p = BuscaClave(texto, clave)) {
        qsizetype desde = p + clave.size();
        // Without a closing ";" the value runs to the end of the joined text, through any
        // arguments that follow.
        qsizetype hasta = texto.indexOf(QLatin1Char(';'), desde);
        if (hasta < 0)
            hasta = texto.size();
        // The "=" stays, so the item still reads as an (empty) password.
        qsizetype k = desde;
        // Looks past blanks for the "=". If there is none, desde stays right behind the key and
        // those blanks are removed with the rest.
        while (k < hasta && texto.at(k).isSpace())
            ++k;
        if (k < hasta && texto.at(k) == QLatin1Char('='))
            desde = k + 1;
        for (qsizetype q = desde; q < hasta; ++q) {
            const auto [arg, byte] = origen[size_t(q)];
            if (arg > 0) {
                quitar[size_t(arg)][size_t(byte)] = true;
                hay = true;
            }
        }
        // Not found again.
        texto.replace(p, 1, QLatin1Char('#'));
    }
    if (!hay)
        return;
    for (int i = 1; i < argc; ++i) {
        if (!argv[i])
            continue;
        // Closes the gaps in place. The write position never passes the read position, so no byte
        // is overwritten before it is read. For "@Password=demo;@Caja=1", 22 bytes long, 18 are
        // kept and the last 4 become zero.
        const size_t largo = quitar[size_t(i)].size();
        size_t escrito = 0;
        for (size_t b = 0; b < largo; ++b)
            if (!quitar[size_t(i)][b])
                argv[i][escrito++] = argv[i][b];
        for (size_t b = escrito; b < largo; ++b)
            argv[i][b] = '\0';
    }
}

void EstableceAvisoInicio(AvisoInicio *a)
{
    aviso() = a;
}

void EstablecePreparacionConsultas(PreparacionConsultas p)
{
    preparacion() = std::move(p);
}

bool HayPreparacionConsultas()
{
    // Tests prepara alone; creaDefault is optional and is checked separately where it is called.
    return bool(preparacion().prepara);
}

void EstableceTrasInicio(std::function<void()> f)
{
    trasInicio() = std::move(f);
}

QString LineaDeComandos()
{
    // Tests whether a line was set, not whether it has text: an empty fixed line still hides the
    // program's arguments until ReiniciaInicio clears it.
    if (lineaFijada())
        return *lineaFijada();
    QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();
    // The program's own switches ("--demo") are not part of the suite's text.
    QStringList suite;
    for (const QString &a : args)
        if (!a.startsWith(QLatin1String("--")))
            suite << a;
    return suite.join(QLatin1Char(' '));
}

void EstableceLineaDeComandos(const QString &linea)
{
    lineaFijada() = linea;
}

QString ArchivoAyuda()
{
    return archivoAyuda();
}

QString CarpetaVisorReportes()
{
    return carpetaVisor();
}

void ReiniciaInicio()
{
    // The notice is not owned, so the pointer is dropped without a delete. The global connections
    // and user fields are not part of this state and keep their values.
    aviso() = nullptr;
    preparacion() = {};
    trasInicio() = {};
    lineaFijada().reset();
    archivoAyuda().clear();
    carpetaVisor().clear();
}

} // namespace startup

QString NombreServidor(const QString &Servidor)
{
    QString s = Servidor;
    const qsizetype barra = s.indexOf(QLatin1Char('/'));
    if (barra >= 0)
        s = s.mid(barra + 1);
    // Searched in what the "/" cut left, so a colon before the slash has no effect: "a:1/b" gives
    // "b".
    const qsizetype dosPuntos = s.indexOf(QLatin1Char(':'));
    if (dosPuntos >= 0)
        s = s.left(dosPuntos);
    return s;
}

void CierraParaReabrir(DB_Dll &Conexion)
{
    // Closing and forgetting the database are separate steps, so a close that fails does not keep
    // the old default database in place.
    auto skip = vb::Tail::Skipping(QStringLiteral("CierraParaReabrir"));
    skip.step([&] {
        if (Conexion.gCnn.State() == ado::adStateOpen)
            Conexion.gCnn.Close();
    });
    Conexion.gOpenFlag = false;
    skip.step([&] { Conexion.gCnn.SetDefaultDatabase(QString()); });
}

void ConectaBaseQV()
{
    auto skip = vb::Tail::Skipping(QStringLiteral("ConectaBaseQV"));
    const InstallationSettings &inst = InstallationSettings::Current();
    const QString base = inst.statisticsDatabase();
    // Set before anything can fail, so every later failure leaves a usable wait.
    skip.step([&] { gTimeOut = 90; });
    skip.step([&] {
        if (gConexionQV->gOpenFlag)
            gConexionQV->gCnn.Close();
    });
    skip.step([&] {
        const DatabaseLogin login = inst.statisticsLogin();
        gConexionQV->gProveedor = DB_Dll::pSQLOLEDB();
        gConexionQV->gServidor = gConexion->gServidor;
        gConexionQV->gDBName = base;
        gConexionQV->gUsuario = login.user;
        gConexionQV->gUserPassWord = login.password;
    });
    // A failed open is not reported here; the open flag tested next decides whether the setting is
    // read at all.
    skip.step([&] { gConexionQV->OpenServerADODB(false, 3, QString(), true, false); });
    if (gConexionQV->gOpenFlag) {
        skip.step([&] { gConexionQV->gCnn.SetDefaultDatabase(base); });
        // Out of the 16-bit range the step fails and the 90 stays.
        // A read that failed is no missing key: the stored wait stays as it is.
        const long fallos = gConexionQV->FallosSinReconexiones();
        skip.step([&] { gTimeOut = short(vb::CInt(vb::Val(CfgQV(QStringLiteral("TimeOut"))))); });
        // An unchanged failure count means the read itself worked, so a 0 really comes from the
        // setting and not from a broken connection.
        const bool leido = gConexionQV->FallosSinReconexiones() == fallos;
        // A setting that reads as 0 is written as 0, while the wait in use becomes 90 just below.
        // The stored value and gTimeOut therefore differ on purpose in that case.
        skip.step([&] {
            if (gTimeOut == 0 && leido)
                GrabaCfgQV(QStringLiteral("TimeOut"), QVariant(int(gTimeOut)), QString(), false,
                           QStringLiteral("BaseDeDatos"), true);
        });
    }
    // A negative wait is none the connection takes: read as no setting.
    if (gTimeOut <= 0)
        gTimeOut = 90;
}

namespace {

using startup::CierraAviso;

enum class FinLogin { Aceptado, Reabrir };

// Marked noreturn so that CompruebaLogin can end in this call without returning a value. The
// notice is closed first, so it is not left open while the program ends.
[[noreturn]] void Termina(int codigo)
{
    CierraAviso();
    ui::EndProgram(codigo);
}

// The login check with its three attempts through the connection dialog.
// Returns when the user is in, or when the dialog named another database
// or server (the road then opens the main connection again).
FinLogin CompruebaLogin()
{
    if (ValidaUsuario(gUsuarioLogeado, gPasswordUsuario))
        return FinLogin::Aceptado;
    // Its box and the login dialog come over no notice.
    CierraAviso();
    ui::MsgBox(QStringLiteral("El usuario o clave en la base de datos es incorrecto!") + vb::vbCrLf
                   + QStringLiteral("Intentelo nuevamente"),
               vb::vbCritical | vb::vbOKOnly, QStringLiteral("Atencion!"));
    // The silent check above is not counted, so a user gets up to four checks per call. The fields
    // are refilled from the globals each round, so the dialog opens with the user and password
    // typed last.
    for (int intento = 1; intento <= 3; ++intento) {
        data::CamposAcceso c;
        c.TxtDbName = gConexion->gDBName;
        c.TxtServidor = gConexion->gServidor;
        c.TxtUserId = gUsuarioLogeado;
        c.TxtUserPassword = gPasswordUsuario;
        c.CboPlataformaDB = 0;
        data::MuestraDialogoAcceso(c);
        // Cancelling is the operator's choice and ends with code 0; running out of attempts ends
        // with code 1.
        if (!c.Aceptar)
            Termina(0);
        // The operator may have corrected the user or the password.
        gUsuarioLogeado = c.TxtUserId;
        gPasswordUsuario = c.TxtUserPassword;
        // A registration that failed leaves the main connection closed, with
        // the typed values as its login: it is opened again on the dialog's
        // database and server with the installation's login.
        if (!gConexion->gOpenFlag || gConexion->gCnn.State() != ado::adStateOpen) {
            const DatabaseLogin login = InstallationSettings::Current().mainLogin();
            gConexion->gOpenFlag = false;
            gConexion->gDBName = c.TxtDbName;
            gConexion->gServidor = c.TxtServidor;
            gConexion->gUsuario = login.user;
            gConexion->gUserPassWord = login.password;
            // The typed user has not been checked yet. The caller reopens the connection and calls
            // this function again, which starts a new count of three.
            return FinLogin::Reabrir;
        }
        if (ValidaUsuario(gUsuarioLogeado, gPasswordUsuario)) {
            if (c.TxtDbName.compare(gConexion->gDBName, Qt::CaseInsensitive) == 0
                && c.TxtServidor.compare(gConexion->gServidor, Qt::CaseInsensitive) == 0)
                return FinLogin::Aceptado;
            // The user was accepted by the database now open, not by the one typed. Only the names
            // change here, and the login is checked again once the other database is open.
            gConexion->gDBName = c.TxtDbName;
            gConexion->gServidor = c.TxtServidor;
            return FinLogin::Reabrir;
        }
        ui::MsgBox(QStringLiteral("Usuario o Clave incorrecta"), vb::vbInformation | vb::vbOKOnly,
                   QStringLiteral("Atencion"));
        GrabaAccionComprobante(QString(), QString(), QStringLiteral("0"), true, false, false,
                               QStringLiteral("Intento de inicio de sesion fallido"), QString(), false);
    }
    ui::MsgBox(QStringLiteral("Demasiados intentos para iniciar sesión!") + vb::vbCrLf
                   + QStringLiteral("Comuniquese con el administrador de sistemas"),
               vb::vbCritical | vb::vbOKOnly, QStringLiteral("Atencion!"));
    Termina(1);
}

} // namespace

void InicioAplicacion(const QString &Parametros, QString &ConnString, long lCursor)
{
    using namespace startup;
    // Every error first closes the notice. An item without its ";" (error 5)
    // goes on with the next step; any other error is logged and told before
    // the program ends.
    auto informe = [](const vb::ErrorVB &e, const QString &rutina) -> int {
        CierraAviso();
        if (e.Number() == 5)
            return vb::vbIgnore;
        TrataError(e, vb::vbOKOnly | vb::vbCritical, rutina);
        return 0;
    };
    // Shared by every step below. Steps run through it so that an error reaches informe, and the
    // loop tests it before going on.
    vb::Tail tail(QStringLiteral("InicioAplicacion"), informe);
    const InstallationSettings &inst = InstallationSettings::Current();
    const QString carpeta = util::UtilTexto::BarraFinal(inst.programFolder());

    // Declared outside the steps because the lambdas pass results to each other through them by
    // reference.
    QString texto, servidor, usuario;
    ParametrosSesion ps;
    tail.run({
        [&] { AbreAviso(); },
        [&] { archivoAyuda() = carpeta + QStringLiteral("htmlhelp/dazavavuve.chm"); },
        [&] { gCFondo = 0xFFFFFF; },
        [&] { texto = Parametros.isEmpty() ? LineaDeComandos() : Parametros; },
        [&] {
            const QString seccion = (util::UtilSistema::NombreEquipo().toUpper() + QLatin1Char('|')
                                     + util::UtilSistema::UsuarioWindows().toUpper())
                                        .trimmed();
            // Computer "pc1" and user "ana" give "PC1|ANA". The cut at 50 falls on the end, so a
            // long computer name shortens the user part.
            gSeccionIni = seccion.left(50);
        },
        [&] { ps = LeeParametrosSesion(texto); },
    });
    // Raises one error 5 per unclosed key. The handler answers it by closing the notice and going
    // on, so the start continues with the empty value.
    for (const QString &clave : ps.sinCierre)
        tail.step([&] {
            throw vb::ErrorVB(5, QStringLiteral("Invalid procedure call or argument (") + clave + QLatin1Char(')'),
                              QStringLiteral("InicioAplicacion"));
        });
    tail.run({
        [&] {
            gParametroAdicional = ps.ParametroAdicional.value_or(QString());
            gMenu = ps.Menu.value_or(QString());
            usuario = ps.Usuario.value_or(QString());
            const QString logeado = ps.UsuarioLogeado.value_or(QString());
            // A blank @UsuarioLogeado falls back to the trimmed @Usuario; one with text is taken
            // as it was read.
            gUsuarioLogeado = logeado.trimmed().isEmpty() ? usuario.trimmed() : logeado;
            // Assigned only when the item is present, so without @Password an earlier
            // gPasswordUsuario stays. A present but empty item does clear it.
            if (ps.Password)
                gPasswordUsuario = *ps.Password;
            gCaja = ps.Caja.value_or(QStringLiteral("1"));
        },
        [&] {
            servidor = ps.Server.value_or(QString());
            // A leading "#" selects Oracle and is removed before the name is taken: "#X/SRV:1521"
            // ends as server "SRV". A ConnString already filled by the caller is kept.
            if (!servidor.trimmed().isEmpty() && servidor.trimmed().startsWith(QLatin1Char('#'))) {
                servidor = servidor.trimmed().mid(1);
                if (ConnString.isEmpty())
                    ConnString = data::DialectoSql::Para(data::DialectoSql::Motor::Oracle)
                                     .CadenaConexion({QString(), QString(), ps.DbName.value_or(QString()), usuario,
                                                      ps.Password.value_or(QString()), QString()});
            }
            const DatabaseLogin login = inst.mainLogin();
            gConexion->gDBName = ps.DbName.value_or(QString());
            gConexion->gServidor = NombreServidor(servidor);
            gConexion->gUsuario = login.user;
            gConexion->gUserPassWord = login.password;
        },
    });

    for (;;) {
        if (!tail)
            break;
        // Worked out again on each pass. The server is refreshed from the connection before a
        // reopen but usuario is not, so a start without @Usuario asks again every time.
        const bool pide = servidor.trimmed().isEmpty() || usuario.trimmed().isEmpty();
        // The connection dialog shows the session's password and hands back
        // the one typed.
        gConexion->gUsuarioClave = gPasswordUsuario;
        // The login dialog is never left behind the notice.
        if (pide)
            CierraAviso();
        tail.step([&] { gConexion->OpenServerADODB(pide, lCursor, ConnString, true, true); });
        // Copied back before the error test, so the login check sees the password typed in the
        // dialog.
        gPasswordUsuario = gConexion->gUsuarioClave;
        if (!tail)
            break;
        // Covers an open that ends without raising an error but also without a connection.
        if (!gConexion->gOpenFlag)
            Termina(1);
        if (pide)
            tail.step([&] { AbreAviso(); });
        FinLogin fin = FinLogin::Aceptado;
        // The statistics connection comes first because it sets gTimeOut, which the main
        // connection takes as its command timeout in the next step.
        tail.run({
            [&] { ConectaBaseQV(); },
            [&] {
                gConexion->gCnn.SetCommandTimeout(gTimeOut);
                gConexion->gCnn.SetIsolationLevel(256);
            },
        });
        if (tail && !gConexion->gDBName.isEmpty()) {
            tail.run({
                [&] {
                    gCadenaDSN = QStringLiteral("DSN=") + gConexion->gDBName + QStringLiteral("; UID=")
                        + gConexion->gUsuario + QStringLiteral("; PWD=") + gConexion->gUserPassWord;
                },
                [&] { carpetaVisor() = carpeta; },
                [&] { gConexion->gCnn.SetDefaultDatabase(gConexion->gDBName); },
                [&] {
                    // Leaves this step only; the settings are still loaded when no lookup service
                    // is installed.
                    if (!preparacion().prepara)
                        return;
                    const QString ruta = preparacion().prepara(gConexion->gConnString);
                    if (!ExisteArchivo(ruta) && preparacion().creaDefault)
                        preparacion().creaDefault();
                },
                [&] { CargaConfiguracion(carpeta); },
            });
        }
        tail.step([&] { fin = CompruebaLogin(); });
        if (!tail || fin == FinLogin::Aceptado)
            break;
        // Another database or server typed in the dialog: open it.
        servidor = gConexion->gServidor;
        CierraParaReabrir(*gConexion);
    }
    // Reached by every break of the loop, so this test separates an accepted login from a start
    // that an error stopped.
    if (tail.left())
        Termina(1);
    // The entry is recorded only after the login was accepted, and the notice stays up until that
    // is done.
    tail.run({
        [&] { RegistraAcceso(QString()); },
        [&] { CierraAviso(); },
    });
    if (tail.left())
        Termina(1);
    // Its own failures are its own: the program goes on.
    if (trasInicio())
        vb::Tail::Skipping(QStringLiteral("InicioAplicacion")).step([&] { trasInicio()(); });
}
