#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace testenv {

static const char *const kVars[5] = {"QV_SETTINGS_FILE", "QV_DATA_DIR", "QV_TEMP_DIR",
                                     "QV_PROGRAM_DIR", "QV_SUITE_INI"};

TempHome::TempHome()
{
    for (int i = 0; i < 5; ++i)
        saved_[i] = qgetenv(kVars[i]);
    UsaCarpeta(dir_.path());
}

TempHome::~TempHome()
{
    for (int i = 0; i < 5; ++i) {
        if (saved_[i].isNull())
            qunsetenv(kVars[i]);
        else
            qputenv(kVars[i], saved_[i]);
    }
}

void UsaCarpeta(const QString &folder)
{
    QDir d(folder);
    d.mkpath("data");
    d.mkpath("temp");
    d.mkpath("program");
    const QString paths[5] = {d.filePath("instalacion.ini"), d.filePath("data"), d.filePath("temp"),
                              d.filePath("program"), d.filePath("KT412vx.INI")};
    for (int i = 0; i < 5; ++i)
        qputenv(kVars[i], paths[i].toUtf8());
}

QString TempHome::sourceDir()
{
    QString s = qEnvironmentVariable("QV_SOURCE_DIR");
    return s.isEmpty() ? QDir::currentPath() : s;
}

QStringList ProgramScriptBatches(const QString &name)
{
    QFile q(TempHome::sourceDir() + QStringLiteral("/sql/scripts/") + name);
    if (!q.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression go(QStringLiteral("^\\s*GO\\s*$"),
                                       QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    QStringList lotes;
    for (const QString &lote : QString::fromUtf8(q.readAll()).split(go))
        if (!lote.trimmed().isEmpty())
            lotes << lote;
    return lotes;
}

} // namespace testenv
