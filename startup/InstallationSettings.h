#pragma once
// The one place that finds the installation's folders and files and holds
// its settings: the database engine, the database logins and the cipher key
// of stored passwords. Every folder can be moved by an environment variable
// (tests and the demo never write into the source tree):
//   QV_SETTINGS_FILE  this settings file (~/.config/maestro-articulos/instalacion.ini)
//   QV_DATA_DIR       embedded database files, query definitions
//   QV_TEMP_DIR       error log, script logs
//   QV_PROGRAM_DIR    script files, Styles
//   QV_SUITE_INI      the suite configuration file (<program folder>/KT412vx.INI)
// Passwords are stored enciphered (or given by QV_DB_PASSWORD and
// QV_STATS_DB_PASSWORD) and are never printed or logged.
#include "platform/ado/EngineFactory.h"

#include <QString>

#include <memory>

class QSettings;

// The engine choice is the data-access layer's own settings struct.
using EngineSettings = ado::EngineSettings;

struct DatabaseLogin {
    QString user;
    QString password;
};

class InstallationSettings {
public:
    // Loaded on first use.
    static InstallationSettings &Current();
    // Reads the environment and the file again (after either changed).
    static InstallationSettings &Reload();

    ~InstallationSettings();
    InstallationSettings(const InstallationSettings &) = delete;
    InstallationSettings &operator=(const InstallationSettings &) = delete;

    QString settingsFile() const { return settingsFile_; }
    QString programFolder() const { return programFolder_; }
    QString tempFolder() const { return tempFolder_; }
    QString dataFolder() const { return dataFolder_; }
    QString suiteIniFile() const { return suiteIni_; }

    const EngineSettings &engine() const { return engine_; }
    DatabaseLogin mainLogin() const;
    DatabaseLogin statisticsLogin() const;
    // Name of the statistics database.
    QString statisticsDatabase() const;

    // Any other installation setting.
    QString value(const QString &group, const QString &key, const QString &defaultValue = QString()) const;
    bool setValue(const QString &group, const QString &key, const QString &value);
    // Stores the login with its password enciphered.
    bool setMainLogin(const DatabaseLogin &login);
    bool setStatisticsLogin(const DatabaseLogin &login);
    bool setEngine(const EngineSettings &engine);

    // Why the file could not be read or written; empty when all went well.
    QString problem() const { return problem_; }
    // False when the file is refused (unreadable, not this program's, or
    // holding a key that is not one): nothing is written into it, and the
    // program does not start on it.
    bool usable() const { return usable_; }

    static constexpr const char *kDefaultStatisticsDatabase = "RX_BALDOSINERAS";
    static constexpr const char *kDefaultSqlServerDriver = "FreeTDS";
    // A few dozen keys: a file past this is not this program's settings.
    static constexpr qint64 kLargoMaximo = 1 << 20;

private:
    InstallationSettings();
    void load();
    // crea: makes the data and temporary folders when they are missing.
    void resolveFolders(bool crea = true);
    // Whether an existing file (its bytes, when they could be read) can be
    // taken as this program's own; sets problem_ when not.
    bool acceptsExisting(const QByteArray &bytes, bool leido);
    void ensureKey();
    bool save();
    DatabaseLogin login(const char *group, const char *userVar, const char *passwordVar) const;
    bool storeLogin(const char *group, const DatabaseLogin &login);
    // Hands the key and the folders to the utility library.
    void apply() const;

    std::unique_ptr<QSettings> file_;
    QString settingsFile_;
    QString programFolder_;
    QString tempFolder_;
    QString dataFolder_;
    QString suiteIni_;
    EngineSettings engine_;
    QString problem_;
    bool usable_ = true;
};
