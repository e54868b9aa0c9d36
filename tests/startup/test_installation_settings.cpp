// Installation settings: the defaults a first run writes, the environment
// and the file moving each folder, logins kept enciphered.
#include "startup/InstallationSettings.h"

#include "platform/util/Cipher.h"
#include "platform/util/UtilIni.h"
#include "platform/util/UtilSistema.h"
#include "platform/vb/ErrorVB.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Readable and writable by its owner, nobody else.
bool OwnerOnly(const QString &path)
{
    const QFile::Permissions p = QFile::permissions(path);
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    return (p & others) == 0 && (p & QFile::ReadOwner) && (p & QFile::WriteOwner);
}

// Sets or clears one variable for the life of a test.
class EnvVar {
public:
    EnvVar(const char *name, const QByteArray &value) : name_(name), saved_(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvVar()
    {
        if (saved_.isNull())
            qunsetenv(name_);
        else
            qputenv(name_, saved_);
    }

private:
    const char *name_;
    QByteArray saved_;
};

TEST(InstallationSettings, FirstRunWritesTheDefaultsOwnerOnly)
{
    testenv::TempHome home;
    const QString file = home.file(QStringLiteral("instalacion.ini"));
    ASSERT_FALSE(QFileInfo::exists(file));
    InstallationSettings &s = InstallationSettings::Reload();

    EXPECT_TRUE(s.problem().isEmpty()) << qPrintable(s.problem());
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(OwnerOnly(file));
    EXPECT_EQ(s.engine().kind, EngineSettings::Kind::Sqlite);
    EXPECT_EQ(s.engine().sqlServerOdbcDriver, QStringLiteral("FreeTDS"));
    EXPECT_EQ(s.engine().sqliteDataDir, home.file(QStringLiteral("data")));
    EXPECT_EQ(s.statisticsDatabase(), QStringLiteral("RX_BALDOSINERAS"));
    EXPECT_EQ(s.programFolder(), home.file(QStringLiteral("program")));
    EXPECT_EQ(s.tempFolder(), home.file(QStringLiteral("temp")));
    EXPECT_EQ(s.suiteIniFile(), home.file(QStringLiteral("KT412vx.INI")));
    EXPECT_TRUE(s.mainLogin().user.isEmpty());
    EXPECT_TRUE(s.mainLogin().password.isEmpty());

    // The key made on the first run stays: what it enciphered still reads.
    const QString enciphered = util::EncryptText(QStringLiteral("clave"));
    const QByteArray before = ReadAll(file);
    InstallationSettings::Reload();
    EXPECT_EQ(util::DecryptText(enciphered), QStringLiteral("clave"));
    EXPECT_EQ(ReadAll(file), before);
}

// The data folder holds the database files: made owner-only, while a
// folder that already exists keeps its permissions.
TEST(InstallationSettings, TheDataFolderIsMadeOwnerOnly)
{
    testenv::TempHome home;
    const QString nueva = home.file(QStringLiteral("datos-nuevos"));
    {
        EnvVar data("QV_DATA_DIR", QFile::encodeName(nueva));
        InstallationSettings::Reload();
        ASSERT_TRUE(QFileInfo(nueva).isDir());
        EXPECT_TRUE(OwnerOnly(nueva));
        EXPECT_TRUE(QFile::permissions(nueva) & QFile::ExeOwner);
    }
    const QString compartida = home.file(QStringLiteral("compartida"));
    ASSERT_TRUE(QDir().mkpath(compartida));
    const QFile::Permissions antes = QFile::permissions(compartida);
    {
        EnvVar data("QV_DATA_DIR", QFile::encodeName(compartida));
        InstallationSettings::Reload();
        EXPECT_EQ(QFile::permissions(compartida), antes);
    }
    InstallationSettings::Reload();
}

TEST(InstallationSettings, EachInstallationHasItsOwnKey)
{
    QString enciphered;
    {
        testenv::TempHome home;
        InstallationSettings::Reload();
        enciphered = util::EncryptText(QStringLiteral("clave"));
    }
    testenv::TempHome other;
    InstallationSettings::Reload();
    EXPECT_EQ(util::DecryptText(enciphered), QString());
}

TEST(InstallationSettings, EnvironmentBeatsTheFileWhichBeatsTheDefault)
{
    testenv::TempHome home;
    {
        QSettings f(home.file(QStringLiteral("instalacion.ini")), QSettings::IniFormat);
        f.setValue(QStringLiteral("folders/data"), home.file(QStringLiteral("datos-del-archivo")));
        f.setValue(QStringLiteral("folders/temp"), home.file(QStringLiteral("temp-del-archivo")));
        f.setValue(QStringLiteral("engine/kind"), QStringLiteral("ODBC"));
        f.setValue(QStringLiteral("engine/sqlserver_driver"), QStringLiteral("ODBC Driver 18 for SQL Server"));
        f.setValue(QStringLiteral("engine/oracle_driver"), QStringLiteral("Oracle 19 ODBC driver"));
        f.setValue(QStringLiteral("engine/oracle_dsn"), QStringLiteral("ORCL"));
        f.setValue(QStringLiteral("statistics/database"), QStringLiteral("RX_OTRA"));
    }
    EnvVar noData("QV_DATA_DIR", QByteArray());
    EnvVar noSuite("QV_SUITE_INI", QByteArray());
    InstallationSettings &s = InstallationSettings::Reload();

    EXPECT_EQ(s.dataFolder(), home.file(QStringLiteral("datos-del-archivo")));
    EXPECT_TRUE(QFileInfo(s.dataFolder()).isDir()); // made for the embedded engine
    EXPECT_EQ(s.tempFolder(), home.file(QStringLiteral("temp"))); // QV_TEMP_DIR wins over the file
    EXPECT_EQ(s.suiteIniFile(), home.file(QStringLiteral("program/KT412vx.INI")));
    EXPECT_EQ(s.engine().kind, EngineSettings::Kind::Odbc);
    EXPECT_EQ(s.engine().sqlServerOdbcDriver, QStringLiteral("ODBC Driver 18 for SQL Server"));
    EXPECT_EQ(s.engine().oracleOdbcDriver, QStringLiteral("Oracle 19 ODBC driver"));
    EXPECT_EQ(s.engine().oracleOdbcDsn, QStringLiteral("ORCL"));
    EXPECT_EQ(s.statisticsDatabase(), QStringLiteral("RX_OTRA"));

    // The utility library works in the installation's folders.
    EXPECT_EQ(util::UtilSistema::CarpetaTemporal(), home.file(QStringLiteral("temp/")));
    EXPECT_EQ(util::UtilIni::ResolvePath(QStringLiteral("kt412vx.ini")),
              home.file(QStringLiteral("program/kt412vx.ini")));
}

TEST(InstallationSettings, DefaultSettingsFileFollowsTheUsersConfigFolder)
{
    testenv::TempHome home;
    EnvVar noFile("QV_SETTINGS_FILE", QByteArray());
    EnvVar config("XDG_CONFIG_HOME", home.file(QStringLiteral("config")).toUtf8());
    InstallationSettings &s = InstallationSettings::Reload();
    EXPECT_EQ(s.settingsFile(), home.file(QStringLiteral("config/maestro-articulos/instalacion.ini")));
    EXPECT_TRUE(QFileInfo::exists(s.settingsFile()));
}

TEST(InstallationSettings, PasswordsAreStoredEncipheredAndEnvironmentOverrides)
{
    testenv::TempHome home;
    const QString file = home.file(QStringLiteral("instalacion.ini"));
    InstallationSettings &s = InstallationSettings::Reload();
    ASSERT_TRUE(s.setMainLogin({QStringLiteral("operador"), QStringLiteral("Pa55,w'rd")}));
    ASSERT_TRUE(s.setStatisticsLogin({QStringLiteral("stats"), QStringLiteral("otra-clave")}));
    EXPECT_FALSE(ReadAll(file).contains("Pa55"));
    EXPECT_FALSE(ReadAll(file).contains("otra-clave"));
    EXPECT_TRUE(OwnerOnly(file));

    InstallationSettings &again = InstallationSettings::Reload();
    EXPECT_EQ(again.mainLogin().user, QStringLiteral("operador"));
    EXPECT_EQ(again.mainLogin().password, QStringLiteral("Pa55,w'rd"));
    EXPECT_EQ(again.statisticsLogin().password, QStringLiteral("otra-clave"));
    {
        EnvVar pw("QV_DB_PASSWORD", "desde-el-entorno");
        EnvVar user("QV_DB_USER", "ci");
        EXPECT_EQ(again.mainLogin().password, QStringLiteral("desde-el-entorno"));
        EXPECT_EQ(again.mainLogin().user, QStringLiteral("ci"));
        EXPECT_EQ(again.statisticsLogin().password, QStringLiteral("otra-clave"));
    }

    // A password that no longer deciphers (edited by hand) reads as empty.
    ASSERT_TRUE(again.setValue(QStringLiteral("main_login"), QStringLiteral("password"), QStringLiteral("Pa55w0rd")));
    EXPECT_EQ(InstallationSettings::Reload().mainLogin().password, QString());
}

TEST(InstallationSettings, OtherSettingsRoundTrip)
{
    testenv::TempHome home;
    InstallationSettings &s = InstallationSettings::Reload();
    EXPECT_EQ(s.value(QStringLiteral("siblings"), QStringLiteral("ventas"), QStringLiteral("VENTAS")),
              QStringLiteral("VENTAS"));
    ASSERT_TRUE(s.setValue(QStringLiteral("siblings"), QStringLiteral("ventas"), QStringLiteral("Ventas2")));
    EXPECT_EQ(InstallationSettings::Reload().value(QStringLiteral("siblings"), QStringLiteral("ventas")),
              QStringLiteral("Ventas2"));
    EngineSettings e = InstallationSettings::Current().engine();
    e.kind = EngineSettings::Kind::Odbc;
    e.sqlServerOdbcDriver = QStringLiteral("FreeTDS");
    ASSERT_TRUE(InstallationSettings::Current().setEngine(e));
    EXPECT_EQ(InstallationSettings::Reload().engine().kind, EngineSettings::Kind::Odbc);
}

// A settings file the program cannot take as its own is refused with a
// message naming it and left exactly as it was: no key added or replaced,
// no permission changed, nothing of it used.
TEST(InstallationSettings, BrokenForeignOrBadKeyFilesAreRefusedUntouched)
{
    QByteArray basura(3000, '\0');
    quint32 x = 2027;
    for (char &c : basura) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    // This program's own groups, but far past what its few keys take.
    QByteArray grande = "[engine]\nkind=embedded\n";
    while (grande.size() <= InstallationSettings::kLargoMaximo)
        grande += "; " + QByteArray(500, '-') + "\n";
    const struct {
        const char *caso;
        QByteArray contenido;
        const char *dice;
    } casos[] = {
        {"random bytes", basura, "No se pudo leer la configuración de la instalación: "},
        {"larger than the limit", grande, " (tiene más de 1 MB)"},
        {"another program's INI", "[General]\nidioma=es\n[Ventanas]\nancho=800\n", "no es la configuración"},
        {"a key that is not one", "[engine]\nkind=embedded\n[security]\ncipher_key=abc123\n", "no es válida"},
    };
    for (const auto &c : casos) {
        testenv::TempHome home;
        const QString file = home.file(QStringLiteral("ajena.ini"));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.contenido);
        }
        const QFile::Permissions modo = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        ASSERT_TRUE(QFile::setPermissions(file, modo));
        EnvVar ajena("QV_SETTINGS_FILE", QFile::encodeName(file));
        {
            InstallationSettings &s = InstallationSettings::Reload();
            EXPECT_FALSE(s.usable()) << c.caso;
            EXPECT_TRUE(s.problem().contains(QString::fromUtf8(c.dice))) << c.caso << ": " << qPrintable(s.problem());
            EXPECT_TRUE(s.problem().contains(file)) << c.caso;
            // Nothing is written, and no key of its own is made up.
            EXPECT_FALSE(s.setValue(QStringLiteral("program"), QStringLiteral("x"), QStringLiteral("1"))) << c.caso;
            EXPECT_FALSE(s.setMainLogin({QStringLiteral("u"), QStringLiteral("p")})) << c.caso;
            EXPECT_THROW(util::EncryptText(QStringLiteral("p")), vb::ErrorVB) << c.caso;
        }
        InstallationSettings::Reload(); // the instance of the refused file goes
        EXPECT_EQ(ReadAll(file), c.contenido) << c.caso;
        // The owner, group and others' bits (the "user" ones only mirror the owner's).
        const QFile::Permissions usuario = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
        EXPECT_EQ(QFile::permissions(file) & ~usuario, modo) << c.caso;
    }
    InstallationSettings::Reload();
}

// A settings file named in a folder that does not exist is refused as such:
// no new installation there (its login would only fail), nothing made.
TEST(InstallationSettings, AFileNamedInAMissingFolderIsToldAndNothingIsMade)
{
    testenv::TempHome home;
    const QString carpeta = home.file(QStringLiteral("no-existe/config"));
    const QString file = carpeta + QStringLiteral("/instalacion.ini");
    EnvVar falta("QV_SETTINGS_FILE", QFile::encodeName(file));
    const QString datos = home.file(QStringLiteral("datos-nuevos"));
    EnvVar sinDatos("QV_DATA_DIR", QFile::encodeName(datos));
    {
        InstallationSettings &s = InstallationSettings::Reload();
        EXPECT_FALSE(s.usable());
        EXPECT_EQ(s.problem(), QStringLiteral("No existe la carpeta ") + carpeta +
                                   QStringLiteral(" del archivo de configuración de la instalación que nombra "
                                                  "QV_SETTINGS_FILE (") +
                                   file + QStringLiteral("): corrija el nombre o cree la carpeta. No se creó nada."));
        EXPECT_FALSE(s.setValue(QStringLiteral("program"), QStringLiteral("x"), QStringLiteral("1")));
        EXPECT_FALSE(s.setMainLogin({QStringLiteral("u"), QStringLiteral("p")}));
    }
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("no-existe"))));
    EXPECT_FALSE(QFileInfo::exists(datos));
    // The folder made, the same name is a first run.
    ASSERT_TRUE(QDir().mkpath(carpeta));
    EXPECT_TRUE(InstallationSettings::Reload().usable());
    EXPECT_TRUE(QFileInfo(file).isFile());
    InstallationSettings::Reload();
}

// A pipe or a device named as the settings file is never opened: the
// start-up would wait on the pipe forever, or read /dev/zero until the memory
// ran out. It is refused, and nothing replaces it.
TEST(InstallationSettings, APipeOrADeviceIsRefusedUnopened)
{
    testenv::TempHome home;
    const QString tubo = home.file(QStringLiteral("tubo.ini"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(tubo).constData(), 0600), 0);
    const QString cero = home.file(QStringLiteral("cero.ini"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), cero));
    for (const QString &file : {tubo, cero}) {
        EnvVar ajena("QV_SETTINGS_FILE", QFile::encodeName(file));
        InstallationSettings &s = InstallationSettings::Reload();
        EXPECT_FALSE(s.usable()) << qPrintable(file);
        EXPECT_EQ(s.problem(), QStringLiteral("No se pudo leer la configuración de la instalación: ") + file +
                                   QStringLiteral(" (no es un archivo común)"));
        EXPECT_FALSE(s.setValue(QStringLiteral("program"), QStringLiteral("x"), QStringLiteral("1")));
        EXPECT_FALSE(QFileInfo(file).isFile()) << qPrintable(file);
    }
    InstallationSettings::Reload();
}

// A file this program wrote by hand, without a key yet, gets one; a key that
// is there stays whatever is saved after it.
TEST(InstallationSettings, AKeyIsAddedToOwnFileOnlyWhenMissing)
{
    testenv::TempHome home;
    const QString file = home.file(QStringLiteral("instalacion.ini"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Edited by hand in another code page: still text, still read.
        f.write("[engine]\nkind=embedded\n[folders]\ndesktop=/home/mu\xf1oz\n");
    }
    InstallationSettings &s = InstallationSettings::Reload();
    EXPECT_TRUE(s.usable()) << qPrintable(s.problem());
    const QString clave = s.value(QStringLiteral("security"), QStringLiteral("cipher_key"));
    EXPECT_EQ(clave.size(), 64);
    ASSERT_TRUE(s.setValue(QStringLiteral("program"), QStringLiteral("x"), QStringLiteral("1")));
    EXPECT_EQ(InstallationSettings::Reload().value(QStringLiteral("security"), QStringLiteral("cipher_key")), clave);
}

// Lists are written by hand as names separated by commas: each reads back
// as the text typed, never as nothing (nor as the default).
TEST(InstallationSettings, AHandWrittenListReadsAsItsText)
{
    testenv::TempHome home;
    const QString file = home.file(QStringLiteral("instalacion.ini"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[engine]\nkind=embedded\n[program]\naccepted_systems=kt412vx,ZORV,OTRO\n"
                "ProgramasArticulos = ARTICULOS, FICHAS\nlaunch_marker=QVKT5\nvacia=\n");
    }
    EnvVar propia("QV_SETTINGS_FILE", QFile::encodeName(file));
    InstallationSettings &s = InstallationSettings::Reload();
    ASSERT_TRUE(s.usable()) << qPrintable(s.problem());
    const struct {
        const char *clave;
        const char *esperado;
    } casos[] = {{"accepted_systems", "kt412vx,ZORV,OTRO"},
                 {"ProgramasArticulos", "ARTICULOS,FICHAS"},
                 {"launch_marker", "QVKT5"},
                 {"vacia", ""}};
    for (const auto &c : casos)
        EXPECT_EQ(s.value(QStringLiteral("program"), QString::fromLatin1(c.clave), QStringLiteral("<defecto>")),
                  QString::fromLatin1(c.esperado))
            << c.clave;
    InstallationSettings::Reload();
}

} // namespace
