// The built programs as a newcomer runs them: the demo writer's databases
// log in whatever their size, and the program answers --help and
// --version, and says it has no display, without any window system.
#include "platform/ado/EmbeddedDatabase.h"
#include "platform/ado/SqliteFunctions.h"
#include "platform/util/Cipher.h"
#include "startup/InstallationSettings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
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
        {"no variable", {}, QStringLiteral("DISPLAY is not set")},
        {"X display with no server", {{QStringLiteral("DISPLAY"), x}}, QStringLiteral("DISPLAY %1 cannot be reached").arg(x)},
        {"Wayland name with no socket",
         {{QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-9")}, {QStringLiteral("XDG_RUNTIME_DIR"), runtime}},
         QStringLiteral("WAYLAND_DISPLAY wayland-9 cannot be reached")},
    };
    for (const auto &c : casos) {
        const Salida sin = Ejecuta(programa, {}, dir.path(), c.entorno);
        EXPECT_EQ(sin.codigo, 2) << c.caso << ": " << sin.err.toStdString();
        EXPECT_EQ(sin.err.count(QLatin1Char('\n')), 1) << c.caso << ": " << sin.err.toStdString();
        EXPECT_TRUE(sin.err.startsWith(QStringLiteral("maestro_articulos: no display ("))) << sin.err.toStdString();
        EXPECT_TRUE(sin.err.contains(c.motivo)) << c.caso << ": " << sin.err.toStdString();
        EXPECT_FALSE(sin.err.contains(QStringLiteral("qt."))) << c.caso << ": " << sin.err.toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("instalacion.ini")))) << c.caso;
    }
}

} // namespace
