#include "startup/InstallationSettings.h"

#include "platform/util/ArchivoAcotado.h"
#include "platform/util/Cipher.h"
#include "platform/util/UtilIni.h"
#include "platform/util/UtilSistema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>

#include <sodium.h>

namespace {

const QString kEngineGroup = QStringLiteral("engine");
const QString kFoldersGroup = QStringLiteral("folders");
const QString kStatisticsGroup = QStringLiteral("statistics");
const QString kSecurityGroup = QStringLiteral("security");
const QString kKeyName = QStringLiteral("cipher_key");

std::unique_ptr<InstallationSettings> &Instance()
{
    static std::unique_ptr<InstallationSettings> instance;
    return instance;
}

QString Env(const char *name)
{
    return qEnvironmentVariable(name).trimmed();
}

QString XdgFolder(const char *var, const char *fallback)
{
    const QString v = Env(var);
    return v.isEmpty() ? QDir::home().filePath(QString::fromLatin1(fallback)) : v;
}

QString EngineKindName(EngineSettings::Kind k)
{
    return k == EngineSettings::Kind::Odbc ? QStringLiteral("odbc") : QStringLiteral("embedded");
}

} // namespace

InstallationSettings &InstallationSettings::Current()
{
    if (!Instance())
        return Reload();
    return *Instance();
}

InstallationSettings &InstallationSettings::Reload()
{
    Instance().reset(new InstallationSettings);
    Instance()->load();
    return *Instance();
}

InstallationSettings::InstallationSettings() = default;
InstallationSettings::~InstallationSettings() = default;

void InstallationSettings::load()
{
    settingsFile_ = Env("QV_SETTINGS_FILE");
    const bool nombrado = !settingsFile_.isEmpty();
    if (settingsFile_.isEmpty())
        settingsFile_ = QDir(XdgFolder("XDG_CONFIG_HOME", ".config"))
                            .filePath(QStringLiteral("maestro-articulos/instalacion.ini"));
    // A file named in a folder that is not there is a mistyped name, not a
    // first run: a new installation made there would only be refused at the
    // login. Nothing is made, there or anywhere.
    if (const QString carpeta = QFileInfo(settingsFile_).absolutePath(); nombrado && !QFileInfo(carpeta).isDir()) {
        problem_ = QStringLiteral("No existe la carpeta ") + carpeta +
                   QStringLiteral(" del archivo de configuración de la instalación que nombra QV_SETTINGS_FILE (") +
                   settingsFile_ + QStringLiteral("): corrija el nombre o cree la carpeta. No se creó nada.");
        usable_ = false;
        resolveFolders(false);
        engine_.sqliteDataDir = dataFolder_;
        apply();
        return;
    }
    // A pipe or a device would hold the start-up in the settings reader's
    // first read, or fill the memory; a file this large is not this one.
    // Neither is opened, read or written.
    QByteArray bytes;
    const util::Lectura lectura = util::LeeArchivoAcotado(settingsFile_, kLargoMaximo, bytes);
    if (lectura == util::Lectura::NoEsArchivo || lectura == util::Lectura::Grande) {
        problem_ = QStringLiteral("No se pudo leer la configuración de la instalación: ") + settingsFile_ +
                   QStringLiteral(" (") + util::MotivoLectura(lectura, kLargoMaximo) + QLatin1Char(')');
        usable_ = false;
        resolveFolders();
        engine_.sqliteDataDir = dataFolder_;
        apply();
        return;
    }
    // An empty file (a first run cut short) is filled as a new one.
    const bool existed = lectura != util::Lectura::NoExiste && QFileInfo(settingsFile_).size() > 0;
    file_ = std::make_unique<QSettings>(settingsFile_, QSettings::IniFormat);
    if (existed && !acceptsExisting(bytes, lectura == util::Lectura::Leido)) {
        // Left exactly as it is: no key added, no permission changed.
        usable_ = false;
        resolveFolders();
        engine_.sqliteDataDir = dataFolder_;
        apply();
        return;
    }
    if (existed)
        QFile::setPermissions(settingsFile_, QFile::ReadOwner | QFile::WriteOwner);

    if (!existed) {
        // First run: the defaults, on the embedded engine.
        file_->setValue(kEngineGroup + QStringLiteral("/kind"), EngineKindName(EngineSettings::Kind::Sqlite));
        file_->setValue(kEngineGroup + QStringLiteral("/sqlserver_driver"),
                        QString::fromLatin1(kDefaultSqlServerDriver));
        file_->setValue(kEngineGroup + QStringLiteral("/oracle_driver"), QString());
        file_->setValue(kEngineGroup + QStringLiteral("/oracle_dsn"), QString());
        file_->setValue(kFoldersGroup + QStringLiteral("/data"), QString());
        file_->setValue(kFoldersGroup + QStringLiteral("/temp"), QString());
        file_->setValue(kFoldersGroup + QStringLiteral("/program"), QString());
        file_->setValue(kFoldersGroup + QStringLiteral("/suite_ini"), QString());
        file_->setValue(QStringLiteral("main_login/user"), QString());
        file_->setValue(QStringLiteral("main_login/password"), QString());
        file_->setValue(kStatisticsGroup + QStringLiteral("/database"),
                        QString::fromLatin1(kDefaultStatisticsDatabase));
        file_->setValue(kStatisticsGroup + QStringLiteral("/user"), QString());
        file_->setValue(kStatisticsGroup + QStringLiteral("/password"), QString());
    }
    ensureKey();
    if (!existed)
        save();

    resolveFolders();
    const QString kind = value(kEngineGroup, QStringLiteral("kind")).trimmed();
    engine_.kind = kind.compare(QStringLiteral("odbc"), Qt::CaseInsensitive) == 0 ? EngineSettings::Kind::Odbc
                                                                                   : EngineSettings::Kind::Sqlite;
    engine_.sqliteDataDir = dataFolder_;
    engine_.sqlServerOdbcDriver = value(kEngineGroup, QStringLiteral("sqlserver_driver"),
                                    QString::fromLatin1(kDefaultSqlServerDriver))
                                  .trimmed();
    engine_.oracleOdbcDriver = value(kEngineGroup, QStringLiteral("oracle_driver")).trimmed();
    engine_.oracleOdbcDsn = value(kEngineGroup, QStringLiteral("oracle_dsn")).trimmed();
    apply();
}

void InstallationSettings::resolveFolders(bool crea)
{
    // The environment first, then the file, then the default.
    auto pick = [this](const char *var, const char *key, const QString &def) {
        QString v = Env(var);
        if (v.isEmpty())
            v = value(kFoldersGroup, QString::fromLatin1(key)).trimmed();
        return QDir::cleanPath(v.isEmpty() ? def : v);
    };
    const QString appDir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    programFolder_ = pick("QV_PROGRAM_DIR", "program", appDir);
    // The system's temporary folder is every user's: the default is one of
    // this user's own inside it.
    tempFolder_ = pick("QV_TEMP_DIR", "temp", util::UtilSistema::CarpetaTemporalPropia());
    dataFolder_ = pick("QV_DATA_DIR", "data",
                       QDir(XdgFolder("XDG_DATA_HOME", ".local/share")).filePath(QStringLiteral("maestro-articulos")));
    suiteIni_ = pick("QV_SUITE_INI", "suite_ini", QDir(programFolder_).filePath(QStringLiteral("KT412vx.INI")));
    // The data folder holds the database files (enciphered passwords in
    // them): made owner-only; one that exists is left as its owner set it.
    if (!crea)
        return;
    if (!QFileInfo::exists(dataFolder_) && QDir().mkpath(dataFolder_))
        QFile::setPermissions(dataFolder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(tempFolder_);
}

bool InstallationSettings::acceptsExisting(const QByteArray &bytes, bool leido)
{
    // Reading the groups makes QSettings read the file now; it takes almost
    // anything as INI text, so the text itself must be one too.
    const QStringList groups = file_->childGroups();
    // Control characters other than line ends and tabs never belong to a
    // text file (a hand edit in another code page still reads).
    const bool texto = leido && std::none_of(bytes.cbegin(), bytes.cend(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && u != '\t' && u != '\r' && u != '\n') || u == 0x7F;
    });
    if (!texto || file_->status() != QSettings::NoError) {
        problem_ = QStringLiteral("No se pudo leer la configuración de la instalación: ") + settingsFile_;
        return false;
    }
    // A file of another program (given through QV_SETTINGS_FILE) carries
    // none of this program's groups.
    static const QStringList ours = {kEngineGroup,
                                     kFoldersGroup,
                                     QStringLiteral("main_login"),
                                     kStatisticsGroup,
                                     kSecurityGroup,
                                     QStringLiteral("program"),
                                     QStringLiteral("sibling_programs"),
                                     QStringLiteral("script_runner"),
                                     QStringLiteral("remote_statistics")};
    bool own = false;
    for (const QString &g : groups)
        own = own || ours.contains(g, Qt::CaseInsensitive);
    if (!own) {
        problem_ = QStringLiteral("El archivo ") + settingsFile_ +
                   QStringLiteral(" no es la configuración de la instalación de este programa: "
                                  "no se usa ni se modifica");
        return false;
    }
    // A key that is there is never replaced: what it enciphered would no
    // longer read.
    const QString hex = value(kSecurityGroup, kKeyName).trimmed();
    if (!hex.isEmpty() && QByteArray::fromHex(hex.toLatin1()).size() < 16) {
        problem_ = QStringLiteral("La clave de cifrado de la configuración de la instalación no es válida: ") +
                   settingsFile_;
        return false;
    }
    return true;
}

void InstallationSettings::ensureKey()
{
    const QString hex = value(kSecurityGroup, kKeyName).trimmed();
    if (!hex.isEmpty())
        return;
    if (sodium_init() < 0) {
        problem_ = QStringLiteral("No se pudo crear la clave de cifrado");
        return;
    }
    QByteArray key(32, '\0');
    randombytes_buf(key.data(), size_t(key.size()));
    file_->setValue(kSecurityGroup + QLatin1Char('/') + kKeyName, QString::fromLatin1(key.toHex()));
    sodium_memzero(key.data(), size_t(key.size()));
    save();
}

bool InstallationSettings::save()
{
    if (!usable_)
        return false;
    QDir().mkpath(QFileInfo(settingsFile_).absolutePath());
    // Made owner-only before the first byte goes in: the rewrite keeps the
    // permissions of the file it replaces.
    if (!QFileInfo::exists(settingsFile_)) {
        QFile f(settingsFile_);
        if (f.open(QIODevice::WriteOnly))
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    file_->sync();
    // It holds the cipher key: the owner alone may read it.
    QFile::setPermissions(settingsFile_, QFile::ReadOwner | QFile::WriteOwner);
    if (file_->status() != QSettings::NoError) {
        problem_ = QStringLiteral("No se pudo grabar la configuración de la instalación: ") + settingsFile_;
        return false;
    }
    return true;
}

void InstallationSettings::apply() const
{
    const QByteArray key = QByteArray::fromHex(value(kSecurityGroup, kKeyName).trimmed().toLatin1());
    // No key (a refused file): none of an earlier load stays in use.
    util::SetCipherKey(key);
    util::UtilSistema::SetTempFolder(tempFolder_);
    util::UtilIni::SetDefaultFolder(QFileInfo(suiteIni_).absolutePath());
    ado::SetEngineSettings(engine_);
}

QString InstallationSettings::value(const QString &group, const QString &key, const QString &defaultValue) const
{
    if (!usable_)
        return defaultValue; // nothing of a refused file is taken
    const QVariant v = file_->value(group + QLatin1Char('/') + key, defaultValue);
    // A list written by hand without quotes ("a,b,c") is read as one.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

bool InstallationSettings::setValue(const QString &group, const QString &key, const QString &value)
{
    if (!usable_)
        return false;
    file_->setValue(group + QLatin1Char('/') + key, value);
    return save();
}

DatabaseLogin InstallationSettings::login(const char *group, const char *userVar, const char *passwordVar) const
{
    const QString g = QString::fromLatin1(group);
    DatabaseLogin l;
    l.user = Env(userVar);
    if (l.user.isEmpty())
        l.user = value(g, QStringLiteral("user")).trimmed();
    // The environment's password is taken as it is: blanks may belong to it.
    l.password = qEnvironmentVariable(passwordVar);
    if (l.password.isEmpty())
        l.password = util::DecryptText(value(g, QStringLiteral("password")));
    return l;
}

bool InstallationSettings::storeLogin(const char *group, const DatabaseLogin &l)
{
    if (!usable_)
        return false;
    const QString g = QString::fromLatin1(group);
    file_->setValue(g + QStringLiteral("/user"), l.user);
    file_->setValue(g + QStringLiteral("/password"), l.password.isEmpty() ? QString() : util::EncryptText(l.password));
    return save();
}

DatabaseLogin InstallationSettings::mainLogin() const
{
    return login("main_login", "QV_DB_USER", "QV_DB_PASSWORD");
}

DatabaseLogin InstallationSettings::statisticsLogin() const
{
    return login("statistics", "QV_STATS_DB_USER", "QV_STATS_DB_PASSWORD");
}

bool InstallationSettings::setMainLogin(const DatabaseLogin &l)
{
    return storeLogin("main_login", l);
}

bool InstallationSettings::setStatisticsLogin(const DatabaseLogin &l)
{
    return storeLogin("statistics", l);
}

QString InstallationSettings::statisticsDatabase() const
{
    const QString v = value(kStatisticsGroup, QStringLiteral("database")).trimmed();
    return v.isEmpty() ? QString::fromLatin1(kDefaultStatisticsDatabase) : v;
}

bool InstallationSettings::setEngine(const EngineSettings &e)
{
    if (!usable_)
        return false;
    file_->setValue(kEngineGroup + QStringLiteral("/kind"), EngineKindName(e.kind));
    file_->setValue(kEngineGroup + QStringLiteral("/sqlserver_driver"), e.sqlServerOdbcDriver);
    file_->setValue(kEngineGroup + QStringLiteral("/oracle_driver"), e.oracleOdbcDriver);
    file_->setValue(kEngineGroup + QStringLiteral("/oracle_dsn"), e.oracleOdbcDsn);
    if (!save())
        return false;
    engine_.kind = e.kind;
    engine_.sqlServerOdbcDriver = e.sqlServerOdbcDriver;
    engine_.oracleOdbcDriver = e.oracleOdbcDriver;
    engine_.oracleOdbcDsn = e.oracleOdbcDsn;
    ado::SetEngineSettings(engine_);
    return true;
}
