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
    QDir d(dir_.path());
    d.mkpath("data");
    d.mkpath("temp");
    d.mkpath("program");
    qputenv("QV_SETTINGS_FILE", d.filePath("instalacion.ini").toUtf8());
    qputenv("QV_DATA_DIR", d.filePath("data").toUtf8());
    qputenv("QV_TEMP_DIR", d.filePath("temp").toUtf8());
    qputenv("QV_PROGRAM_DIR", d.filePath("program").toUtf8());
    qputenv("QV_SUITE_INI", d.filePath("KT412vx.INI").toUtf8());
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
