// The program's entry: builds the application object, finds the
// installation (folders, engine, logins), creates the embedded demo
// database on the first run of the demo, hands the windows of the layers
// below their services and opens the main window, whose load runs the
// start-up road.
#include "app/Pantalla.h"
#include "app/Servicios.h"
#include "articles/forms/FrmEditArticulos.h"
#include "demo/DemoDatabases.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/qt/FuenteFormularios.h"
#include "platform/ui/qt/QtBackend.h"
#include "platform/util/Cipher.h"
#include "platform/util/UtilControles.h"
#include "platform/util/UtilIni.h"
#include "quickentry/forms/FrmArtAlta.h"
#include "replication/forms/frmClaveOperador.h"
#include "startup/InicioAplicacion.h"
#include "startup/InstallationSettings.h"

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kTitle = QStringLiteral("Actualizacion de Articulos");
const QString kDemo = QStringLiteral("--demo");
const QString kClaveOperador = QStringLiteral("--clave-operador");
const QString kAltaRapida = QStringLiteral("--alta-rapida");

// Takes "--alta-rapida" and the barcode after it (an argument without "@",
// which every item of the session text has) out of the arguments. nullopt
// when the switch is not there.
std::optional<QString> TomaAltaRapida(QStringList &argumentos)
{
    const qsizetype i = argumentos.indexOf(kAltaRapida);
    if (i < 0)
        return std::nullopt;
    argumentos.removeAt(i);
    if (i < argumentos.size() && !argumentos.at(i).contains(QLatin1Char('@')) &&
        !argumentos.at(i).startsWith(QLatin1String("--")))
        return argumentos.takeAt(i).trimmed();
    return QString();
}

// The quick-entry form on its own: the start-up road as the main window's
// load runs it, then the form shown modally on the barcode (looked up at
// once, as a scan confirmed with Enter) until the entry ends.
int AltaRapida(const QString &barra)
{
    QString connString;
    InicioAplicacion(QString(), connString, 3);
    FrmArtAlta &f = FrmArtAlta::Instancia();
    f.CodArtNuevo = barra;
    f.PonerCodigo();
    if (!barra.isEmpty()) {
        // Once the form is active (its activation restores the user's option
        // boxes, which the lookup reads), or after two seconds at most.
        auto *espera = new QTimer(&f);
        espera->setInterval(50);
        QObject::connect(espera, &QTimer::timeout, &f, [&f, espera, vueltas = 0]() mutable {
            if (!f.isActiveWindow() && ++vueltas < 40)
                return;
            espera->stop();
            espera->deleteLater();
            f.ValidaCodigoPuesto();
        });
        espera->start();
    }
    f.showModal();
    if (FrmArtAlta::Existe())
        FrmArtAlta::Instancia().Unload();
    return 0;
}

const char kUso[] =
    "Uso: maestro_articulos [TEXTO DE SESIÓN]\n"
    "     maestro_articulos --alta-rapida [CÓDIGO DE BARRAS] [TEXTO DE SESIÓN]\n"
    "     maestro_articulos --clave-operador\n"
    "     maestro_articulos --help | --version\n"
    "\n"
    "Maestro de artículos de la suite, sobre su base de datos.\n"
    "\n"
    "TEXTO DE SESIÓN  el texto de parámetros de la suite, elementos separados por \";\", p. ej.\n"
    "              \" ; @server=local; @dbname=TIENDA; @usuario=ADMIN; @Password=demo;\n"
    "              @ParametroAdicional=; QVKT5 ; @UsuarioLogeado = ADMIN; @Caja=1;\"\n"
    "              (servidor, base de datos, usuario y contraseña del ingreso; la\n"
    "              contraseña se borra de los argumentos del proceso en cuanto se lee).\n"
    "              Sin él, lo pide el diálogo de ingreso.\n"
    "--alta-rapida [CÓDIGO DE BARRAS]\n"
    "              solo el formulario de alta rápida por código de barras, sobre ese\n"
    "              código (buscado en seguida); el programa termina al terminar el alta\n"
    "--clave-operador\n"
    "              fija la clave de operador que permite al ejecutor de scripts SQL\n"
    "              borrar o vaciar tablas (se escribe dos veces; vacía, se quita)\n"
    "--demo        crea las bases de datos de demostración en la carpeta de datos\n"
    "              cuando faltan (tools/run lo pasa)\n"
    "--help        este texto;  --version  la versión del programa\n"
    "\n"
    "Variables de entorno:\n"
    "  QV_SETTINGS_FILE  configuración de la instalación (por omisión\n"
    "                    $XDG_CONFIG_HOME/maestro-articulos/instalacion.ini, o ~/.config/...)\n"
    "  QV_DATA_DIR       archivos de las bases de datos integradas y definiciones de consultas\n"
    "                    (por omisión $XDG_DATA_HOME/maestro-articulos, o ~/.local/share/...)\n"
    "  QV_TEMP_DIR       registro de errores y de scripts (por omisión la carpeta temporal del\n"
    "                    sistema; TEMP, si está definida, nombra la del registro de errores)\n"
    "  QV_PROGRAM_DIR    archivos de scripts y Styles (por omisión la carpeta del programa)\n"
    "  QV_SUITE_INI      archivo de configuración de la suite (por omisión\n"
    "                    <carpeta del programa>/KT412vx.INI)\n"
    "  QV_DB_USER, QV_DB_PASSWORD, QV_STATS_DB_USER, QV_STATS_DB_PASSWORD\n"
    "                    ingresos a las bases de datos para esta ejecución, sobre los de la\n"
    "                    configuración de la instalación\n"
    "  USER, LOGNAME, USERNAME  el nombre del operador en el sistema, cuando el sistema no da\n"
    "                    ninguno\n"
    "  DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM  dónde se abren las ventanas (hace falta una\n"
    "                    pantalla; QT_QPA_PLATFORM=offscreen no dibuja en ninguna)\n";

bool Argumento(int argc, char **argv, const char *nombre)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], nombre) == 0)
            return true;
    return false;
}

// The first argument written as an option ("--x" or "--x=value") that
// neither this program nor Qt takes (Qt reads its own with one dash or
// two); empty when there is none. The suite's session text holds "@" or
// ";" in its items and is never taken for one.
std::string OpcionDesconocida(int argc, char **argv)
{
    static const char *const propias[] = {"--help", "--version", "--demo", "--clave-operador", "--alta-rapida"};
    static const char *const deQt[] = {
        "platform", "platformpluginpath", "platformtheme", "plugin", "display", "name", "visual", "sync", "nograb",
        "dograb", "geometry", "qwindowgeometry", "title", "qwindowtitle", "icon", "qwindowicon", "style",
        "stylesheet", "session", "reverse", "widgetcount", "testability", "qmljsdebugger"};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.size() <= 2 || a.compare(0, 2, "--") != 0 || a.find_first_of("@;") != std::string::npos)
            continue;
        const std::string nombre = a.substr(2, a.find('=') == std::string::npos ? std::string::npos : a.find('=') - 2);
        bool conocida = false;
        for (const char *c : propias)
            conocida = conocida || a == c;
        for (const char *c : deQt)
            conocida = conocida || nombre == c;
        if (!conocida)
            return a;
    }
    return {};
}

bool VariableConValor(const char *nombre)
{
    const char *v = std::getenv(nombre);
    return v && *v;
}

// Without XDG_RUNTIME_DIR Qt makes a runtime folder of its own and warns on
// every start: a private folder (0700, the user's own) is named first. One
// that is not the user's alone is left to Qt, which then warns.
void CarpetaRuntimePrivada()
{
    if (VariableConValor("XDG_RUNTIME_DIR"))
        return;
    const char *tmp = std::getenv("TMPDIR");
    const std::string carpeta = std::string(tmp && *tmp ? tmp : "/tmp") + "/runtime-maestro-articulos-" +
                                std::to_string(getuid());
    ::mkdir(carpeta.c_str(), 0700);
    struct stat st {};
    if (::lstat(carpeta.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 0777) != 0700)
        return;
    ::setenv("XDG_RUNTIME_DIR", carpeta.c_str(), 1);
}

} // namespace

int main(int argc, char **argv)
{
    // Answered before any window system is needed.
    if (Argumento(argc, argv, "--help") || Argumento(argc, argv, "-h")) {
        std::fputs(kUso, stdout);
        return 0;
    }
    if (Argumento(argc, argv, "--version")) {
        std::printf("maestro_articulos %s\n", QV_VERSION);
        return 0;
    }
    // A mistyped option would otherwise be dropped in silence and the
    // connection dialog asked instead.
    if (const std::string opcion = OpcionDesconocida(argc, argv); !opcion.empty()) {
        std::fprintf(stderr, "maestro_articulos: opción desconocida %s (maestro_articulos --help las enumera)\n",
                     opcion.c_str());
        return 2;
    }
    // Qt aborts, with lines of plugin text, on a display it cannot reach
    // or a platform it does not have.
    if (const std::string motivo = pantalla::SinPantalla(std::vector<std::string>(argv + 1, argv + argc));
        !motivo.empty()) {
        std::fprintf(stderr,
                     "maestro_articulos: sin pantalla (%s): ábralo en una sesión de escritorio o con xvfb-run.\n",
                     motivo.c_str());
        return 2;
    }

    CarpetaRuntimePrivada();
    QApplication app(argc, argv);
    pantalla::Suelta(); // Qt has its own client of the display now
    QApplication::setApplicationName(kTitle);
    QApplication::setApplicationVersion(QStringLiteral(QV_VERSION));
    ui::qt::InstallBackend();
    ui::SetApplicationTitle(kTitle);
    // Without the forms' font they still open, with a warning first.
    if (const QString falta = ui::InstalaFuenteFormularios(); !falta.isEmpty())
        ui::MsgBox(falta, 48, kTitle);

    InstallationSettings &inst = InstallationSettings::Current();
    if (!inst.problem().isEmpty())
        ui::MsgBox(inst.problem(), 16, kTitle);
    if (!inst.usable())
        return 1;
    // The suite's configuration file is read whole at every key: one that
    // cannot be is told once, and the program goes on with the defaults.
    if (const QString p = util::UtilIni::Problema(QStringLiteral("KT412vx.INI")); !p.isEmpty())
        ui::MsgBox(p, 48, kTitle);

    // The suite passes its parameter text as the program's arguments.
    QStringList argumentos = QCoreApplication::arguments().mid(1);
    if (argumentos.contains(kClaveOperador))
        return CambiaClaveOperador();
    const bool demo = argumentos.removeAll(kDemo) > 0;
    const std::optional<QString> altaRapida = TomaAltaRapida(argumentos);
    servicios::Cableado cableado;
    cableado.lineaDeComandos = argumentos.join(QLatin1Char(' '));
    cableado.lineaColumnas = QCoreApplication::arguments().mid(1).join(QLatin1Char(' '));
    // Read: the password no longer shows in process lists.
    startup::BorraClaveDeArgumentos(argc, argv);

    if (demo) {
        ado::DemoOptions opciones;
        opciones.programDir = inst.programFolder();
        opciones.encipher = [](const QString &plain) { return util::EncryptText(plain); };
        try {
            ado::EnsureDemoDatabases(inst.dataFolder(), opciones);
        } catch (const std::exception &e) {
            ui::MsgBox(QStringLiteral("No se pudo crear la base de datos de demostración: %1")
                           .arg(QString::fromUtf8(e.what())),
                       16, kTitle);
            return 1;
        }
    }

    servicios::Instala(cableado);

    if (altaRapida)
        return AltaRapida(*altaRapida);

    FrmEditArticulos &w = FrmEditArticulos::Instancia();
    // Maximised also where no window manager does it for us.
    if (const QScreen *pantalla = QGuiApplication::primaryScreen())
        w.setGeometry(pantalla->availableGeometry());
    w.showMaximized();
    return app.exec();
}
