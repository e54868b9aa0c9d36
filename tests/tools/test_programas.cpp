// The built programs as a newcomer runs them: the demo writer's databases
// log in whatever their size, and the program answers --help and
// --version, and says it has no display, without any window system.
#include "platform/engine/file/EmbeddedDatabase.h"
#include "platform/engine/functions/SqliteFunctions.h"
#include "platform/util/Cipher.h"
#include "startup/InstallationSettings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <sqlite3.h>

#include <gtest/gtest.h>

namespace {

struct Salida {
    int codigo;
    QString out, err;
};

// A process with no display at all (but those in extra), the settings and
// folders in dir.
Salida Ejecuta(const QString &programa, const QStringList &args, const QString &dir,
               const QList<std::pair<QString, QString>> &extra = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY"})
        env.remove(QString::fromLatin1(v));
    env.insert(QStringLiteral("QV_SETTINGS_FILE"), dir + QStringLiteral("/instalacion.ini"));
    env.insert(QStringLiteral("QV_DATA_DIR"), dir + QStringLiteral("/data"));
    env.insert(QStringLiteral("QV_TEMP_DIR"), dir + QStringLiteral("/temp"));
    env.insert(QStringLiteral("QV_PROGRAM_DIR"), dir + QStringLiteral("/program"));
    for (const auto &[nombre, valor] : extra)
        env.insert(nombre, valor);
    p.setProcessEnvironment(env);
    p.start(programa, args);
    if (!p.waitForFinished(600000))
        p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// An X display number no server listens on (socket file or abstract name).
QString DisplayMuerto()
{
    QFile red(QStringLiteral("/proc/net/unix"));
    const QByteArray abiertos = red.open(QIODevice::ReadOnly) ? red.readAll() : QByteArray();
    for (int n = 99;; ++n) {
        const QByteArray socket = "/tmp/.X11-unix/X" + QByteArray::number(n);
        if (!QFile::exists(QString::fromLatin1(socket)) && !abiertos.contains(socket + '\n'))
            return QStringLiteral(":%1").arg(n);
    }
}

// The users' stored passwords, deciphered with the installation's key.
QStringList ClavesDeUsuarios(const QString &archivo)
{
    QStringList claves;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(archivo).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("(no file)")};
    }
    ado::RegisterSqliteFunctions(db); // the SQLSRV collation of the text columns
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT trim(NOMBRE), Password FROM TA_USUARIOS ORDER BY NOMBRE", -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        const QString nombre = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        const QString guardada = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
        claves << nombre + QLatin1Char('=') + util::TryDecryptText(guardada).value_or(QStringLiteral("(undecipherable)"));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return claves;
}

TEST(Programas, LaDemoDeCualquierTamanoEntraConSuClave)
{
    QTemporaryDir dir;
    const QString demo = QStringLiteral(QV_DEMO_BINARY);
    const Salida juego = Ejecuta(demo, {dir.filePath(QStringLiteral("data")), QStringLiteral("5")}, dir.path());
    ASSERT_EQ(juego.codigo, 0) << juego.err.toStdString();
    const Salida principal =
        Ejecuta(demo, {QStringLiteral("--main"), dir.filePath(QStringLiteral("grande/TIENDA.db")), QStringLiteral("3000")},
                dir.path());
    ASSERT_EQ(principal.codigo, 0) << principal.err.toStdString();

    // The program's own settings file, with the key the writer made.
    qputenv("QV_SETTINGS_FILE", QFile::encodeName(dir.filePath(QStringLiteral("instalacion.ini"))));
    InstallationSettings::Reload();
    const QStringList esperadas{QStringLiteral("ADMIN=demo"), QStringLiteral("VENDEDOR=demo")};
    EXPECT_EQ(ClavesDeUsuarios(ado::EmbeddedDatabaseFile(dir.filePath(QStringLiteral("data")), QStringLiteral("TIENDA"))),
              esperadas);
    EXPECT_EQ(ClavesDeUsuarios(dir.filePath(QStringLiteral("grande/TIENDA.db"))), esperadas);
    qunsetenv("QV_SETTINGS_FILE");
}

// Asking for help or getting the arguments wrong leaves no settings file
// (with a new key) and no data folder behind.
TEST(Programas, ElEscritorDeLaDemoMiraSusArgumentosAntesDeEscribir)
{
    const QString demo = QStringLiteral(QV_DEMO_BINARY);
    const struct {
        QStringList args;
        int codigo;
    } casos[] = {
        {{}, 2},
        {{QStringLiteral("--help")}, 0},
        {{QStringLiteral("-h")}, 0},
        {{QStringLiteral("%1/data"), QStringLiteral("muchos")}, 2},
        {{QStringLiteral("%1/data"), QStringLiteral("5"), QStringLiteral("%1/program"), QStringLiteral("de_mas")}, 2},
        {{QStringLiteral("--main"), QStringLiteral("%1/grande.db")}, 2},
        {{QStringLiteral("--main"), QStringLiteral("%1/grande.db"), QStringLiteral("-3")}, 2},
    };
    for (const auto &caso : casos) {
        QTemporaryDir dir;
        QStringList args;
        for (const QString &a : caso.args)
            args << (a.contains(QLatin1String("%1")) ? a.arg(dir.path()) : a);
        const Salida s = Ejecuta(demo, args, dir.path());
        const std::string nombre = caso.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(s.codigo, caso.codigo) << nombre;
        EXPECT_TRUE((caso.codigo == 0 ? s.out : s.err).contains(QStringLiteral("usage: qv_demo"))) << nombre;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList()) << nombre;
    }
}

TEST(Programas, AyudaVersionYSinPantallaNoNecesitanVentanas)
{
    QTemporaryDir dir;
    const QString programa = QStringLiteral(QV_APP_BINARY);
    const Salida ayuda = Ejecuta(programa, {QStringLiteral("--help")}, dir.path());
    EXPECT_EQ(ayuda.codigo, 0) << ayuda.err.toStdString();
    for (const char *texto : {"--alta-rapida", "--clave-operador", "@dbname=", "@Password=", "QV_SETTINGS_FILE",
                              "QV_DATA_DIR", "QV_DB_PASSWORD", "DISPLAY"})
        EXPECT_TRUE(ayuda.out.contains(QString::fromLatin1(texto))) << texto;

    const Salida version = Ejecuta(programa, {QStringLiteral("--version")}, dir.path());
    EXPECT_EQ(version.codigo, 0);
    EXPECT_EQ(version.out, QStringLiteral("maestro_articulos " QV_VERSION "\n"));

    // No display, or one named that is not there: one line and exit 2, not
    // Qt's abort with its plugin text; nothing written.
    const QString x = DisplayMuerto();
    const QString runtime = dir.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    const struct {
        const char *caso;
        QList<std::pair<QString, QString>> entorno;
        QString motivo;
    } casos[] = {
        {"no variable", {}, QStringLiteral("DISPLAY no está definida")},
        {"X display with no server", {{QStringLiteral("DISPLAY"), x}}, QStringLiteral("DISPLAY %1 no responde").arg(x)},
        {"Wayland name with no socket",
         {{QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-9")}, {QStringLiteral("XDG_RUNTIME_DIR"), runtime}},
         QStringLiteral("WAYLAND_DISPLAY wayland-9 no responde")},
        {"a platform Qt does not have", {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("nada")}},
         QStringLiteral("la plataforma nada no está instalada")},
    };
    for (const auto &c : casos) {
        const Salida sin = Ejecuta(programa, {}, dir.path(), c.entorno);
        EXPECT_EQ(sin.codigo, 2) << c.caso << ": " << sin.err.toStdString();
        EXPECT_EQ(sin.err.count(QLatin1Char('\n')), 1) << c.caso << ": " << sin.err.toStdString();
        EXPECT_TRUE(sin.err.startsWith(QStringLiteral("maestro_articulos: sin pantalla ("))) << sin.err.toStdString();
        EXPECT_TRUE(sin.err.contains(c.motivo)) << c.caso << ": " << sin.err.toStdString();
        EXPECT_FALSE(sin.err.contains(QStringLiteral("qt."))) << c.caso << ": " << sin.err.toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("instalacion.ini")))) << c.caso;
    }

    // An option the program does not know: one line and exit 2, before any
    // window or file; its own options, Qt's and the suite's text go on (to
    // the missing display here).
    const struct {
        QStringList args;
        const char *desconocida; // nullptr: taken
    } opciones[] = {
        {{QStringLiteral("--bogus")}, "--bogus"},
        {{QStringLiteral("--demo"), QStringLiteral("--demo=1")}, "--demo=1"},
        {{QStringLiteral(" ; @server=local; @dbname=TIENDA;"), QStringLiteral("--alta-rapidas")}, "--alta-rapidas"},
        {{QStringLiteral("--demo"), QStringLiteral("--alta-rapida"), QStringLiteral("7791234500017")}, nullptr},
        {{QStringLiteral(" ; @server=local; @dbname=TIENDA; @usuario=ADMIN; @Password=--x;")}, nullptr},
        {{QStringLiteral("--platform"), QStringLiteral("xcb"), QStringLiteral("--style"), QStringLiteral("Fusion")}, nullptr},
    };
    for (const auto &o : opciones) {
        const Salida r = Ejecuta(programa, o.args, dir.path());
        const std::string caso = o.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(r.codigo, 2) << caso << ": " << r.err.toStdString();
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << caso << ": " << r.err.toStdString();
        if (o.desconocida)
            EXPECT_EQ(r.err, QStringLiteral("maestro_articulos: opción desconocida %1 (maestro_articulos --help las enumera)\n")
                                 .arg(QLatin1String(o.desconocida)))
                << caso;
        else
            EXPECT_TRUE(r.err.startsWith(QStringLiteral("maestro_articulos: sin pantalla ("))) << caso << ": "
                                                                                              << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("instalacion.ini")))) << caso;
    }
}

// Every process's command line (as ps shows them), by process id.
QMap<qint64, QByteArray> LineasDeComandos()
{
    QMap<qint64, QByteArray> lineas;
    for (const QString &d : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numero = false;
        const qint64 pid = d.toLongLong(&numero);
        if (!numero)
            continue;
        QFile f(QStringLiteral("/proc/%1/cmdline").arg(d));
        if (f.open(QIODevice::ReadOnly))
            lineas.insert(pid, f.readAll().replace('\0', ' '));
    }
    return lineas;
}

// A line of /proc/PID/status ("PPid", "State"), "" when the process is gone.
QByteArray Estado(qint64 pid, const QByteArray &campo)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &linea : f.readAll().split('\n'))
        if (linea.startsWith(campo + ':'))
            return linea.mid(campo.size() + 1).trimmed();
    return {};
}

// Whether pid is ancestro or one of its descendants.
bool Desciende(qint64 pid, qint64 ancestro)
{
    for (int i = 0; pid > 1 && i < 64; ++i) {
        if (pid == ancestro)
            return true;
        pid = Estado(pid, "PPid").toLongLong();
    }
    return false;
}

bool Vive(qint64 pid)
{
    const QByteArray estado = Estado(pid, "State");
    return !estado.isEmpty() && !estado.startsWith('Z');
}

// tools/run as a headless machine runs it, with the suite's parameter text:
// once the program has read it, no process shows the password (neither the
// script nor a virtual display's wrapper), Qt has a runtime folder and says
// nothing of it, and the virtual display ends with the program.
TEST(Programas, ToolsRunSinPantallaNoDejaLaClaveEnNingunaLinea)
{
    QTemporaryDir dir;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY", "XDG_RUNTIME_DIR",
                          "QV_SETTINGS_FILE", "QV_DATA_DIR", "QV_TEMP_DIR", "QV_PROGRAM_DIR", "QV_SUITE_INI"})
        env.remove(QString::fromLatin1(v));
    env.insert(QStringLiteral("QV_BUILD_DIR"), QStringLiteral(QV_BUILD_DIR));
    env.insert(QStringLiteral("QV_DEMO_HOME"), dir.path());
    env.insert(QStringLiteral("TMPDIR"), dir.path());
    p.setProcessEnvironment(env);
    // To a file: nothing here reads a pipe while the build and the program run.
    const QString registro = dir.filePath(QStringLiteral("salida.txt"));
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardOutputFile(registro);
    const QByteArray clave = "@Password=demo;";
    p.start(QStringLiteral("bash"),
            {qEnvironmentVariable("QV_SOURCE_DIR") + QStringLiteral("/tools/run"),
             QStringLiteral(" ; @server=local; @dbname=TIENDA; @usuario=ADMIN; @Password=demo; "
                            "@ParametroAdicional=; QVKT5 ; @UsuarioLogeado = ADMIN; @Caja=1;")});
    ASSERT_TRUE(p.waitForStarted());
    const qint64 pid = p.processId();

    // The program (started by the script, or the script itself after an
    // exec) blanks the password once read.
    QDeadlineTimer plazo(180000);
    qint64 programa = 0;
    while (!programa && !plazo.hasExpired() && p.state() == QProcess::Running) {
        const QMap<qint64, QByteArray> lineas = LineasDeComandos();
        for (auto it = lineas.cbegin(); it != lineas.cend(); ++it)
            if (it.value().startsWith(QV_APP_BINARY) && !it.value().contains(clave) && Desciende(it.key(), pid))
                programa = it.key();
        QThread::msleep(100);
    }
    const auto salida = [&registro] {
        QFile f(registro);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    ASSERT_NE(programa, 0) << salida().toStdString();
    EXPECT_EQ(programa, pid) << "the script ends in the program";
    QThread::msleep(1000);
    qint64 xvfb = 0;
    const QMap<qint64, QByteArray> lineas = LineasDeComandos();
    // Only this run's processes: others on the machine are not ours to judge.
    for (auto it = lineas.cbegin(); it != lineas.cend(); ++it) {
        if (!Desciende(it.key(), pid))
            continue;
        EXPECT_FALSE(it.value().contains(clave)) << it.key() << ": " << it.value().toStdString();
        if (it.value().startsWith("Xvfb"))
            xvfb = it.key();
    }
    EXPECT_NE(xvfb, 0) << "no virtual display";

    // The program, and the script if it is still there; the display has to
    // end by itself.
    for (auto it = lineas.cbegin(); it != lineas.cend(); ++it)
        if ((it.value().startsWith(QV_APP_BINARY) || it.value().contains("tools/run")) && Desciende(it.key(), pid))
            ::kill(pid_t(it.key()), SIGKILL);
    p.kill();
    p.waitForFinished();
    const QString dicho = salida();
    EXPECT_TRUE(dicho.contains(QStringLiteral("virtual display"))) << dicho.toStdString();
    EXPECT_FALSE(dicho.contains(QStringLiteral("XDG_RUNTIME_DIR"))) << dicho.toStdString();
    QDeadlineTimer fin(10000);
    while (xvfb && Vive(xvfb) && !fin.hasExpired())
        QThread::msleep(100);
    EXPECT_FALSE(xvfb && Vive(xvfb)) << "the virtual display outlived the program";
    if (xvfb && Vive(xvfb))
        ::kill(pid_t(xvfb), SIGKILL);
}

} // namespace
