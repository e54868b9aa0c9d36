// The shared error routine: its box, its log line and the log's folder.
#include "data/Sesion.h"
#include "platform/ui/Script.h"
#include "platform/util/UtilSistema.h"
#include "platform/vb/Constants.h"
#include "startup/ErrorLog.h"
#include "startup/TrataError.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Sets TEMP for one scope, or clears it when given a null array, and restores it on the way out.
class EnvTemp {
public:
    explicit EnvTemp(const QByteArray &v) : antes_(qgetenv("TEMP")), habia_(qEnvironmentVariableIsSet("TEMP"))
    {
        if (v.isNull())
            qunsetenv("TEMP");
        else
            qputenv("TEMP", v);
    }
    ~EnvTemp()
    {
        if (habia_)
            qputenv("TEMP", antes_);
        else
            qunsetenv("TEMP");
    }

private:
    QByteArray antes_;
    // Kept apart from the value, so a TEMP that was set but empty is restored as empty and not
    // removed.
    bool habia_;
};

QByteArray Lee(const QString &ruta)
{
    // A file that cannot be opened reads as empty, so a test that cares whether it exists must ask
    // separately. Opened without text translation, which keeps each '\r'.
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(TrataError, MuestraYRegistraLaRespuesta)
{
    testenv::TempHome home;
    // The blanks around the path must be ignored: the log is looked for below in the plain temp
    // folder.
    EnvTemp temp("  " + home.file(QStringLiteral("temp")).toUtf8() + "  ");
    ui::Script s;
    s.expectMsgBox(vb::vbYes, QStringLiteral("Ha ocurrido el Siguiente Error (-2147217900) Sintaxis"), vb::vbYesNo)
        .expectMsgBox(vb::vbRetry, QStringLiteral("(5)"), vb::vbAbortRetryIgnore);
    // The description's own outer blanks are trimmed, leaving single spaces around "Sintaxis" in
    // the log line.
    EXPECT_EQ(TrataError(vb::ErrorVB(-2147217900, QStringLiteral(" Sintaxis "), QStringLiteral("ADO")), vb::vbYesNo,
                         QStringLiteral("Cfg")),
              vb::vbYes);
    EXPECT_EQ(s.msgBoxes()[0].title, QStringLiteral("ADO - Cfg Aviso al operador!!! - 2 "));
    // With no buttons or routine given, the box offers Abort, Retry and Ignore, and the title
    // loses its " - Cfg" part.
    EXPECT_EQ(TrataError(vb::ErrorVB(5, QStringLiteral("Llamada"), QStringLiteral("Maestro"))), vb::vbRetry);
    EXPECT_EQ(s.msgBoxes()[1].title, QStringLiteral("Maestro Aviso al operador!!! - 2 "));
    EXPECT_EQ(s.msgBoxes()[1].icon, vb::vbCritical);

    const QList<QByteArray> lineas = Lee(home.file(QStringLiteral("temp/QVERR.LOG"))).split('\n');
    // Two entries, each ended by "\r\n", split into three pieces, the last one empty.
    ASSERT_EQ(lineas.size(), 3);
    // Accented letters are one byte each in the log, \xF3 and \xED, not UTF-8 pairs.
    EXPECT_TRUE(lineas[0].endsWith(" Rutina: - Cfg Mensaje Ha ocurrido el Siguiente Error (-2147217900) Sintaxis "
                                   "Respondi\xF3 : S\xED\r"));
    EXPECT_TRUE(lineas[1].endsWith(" Rutina:  Mensaje Ha ocurrido el Siguiente Error (5) Llamada Respondi\xF3 : Reintentar\r"));
    EXPECT_EQ(lineas[0].indexOf(' '), 10);  // mm-dd-yyyy, then the time
    EXPECT_EQ(lineas[0].at(2), '-');
}

TEST(TrataError, ErrorCeroNoMuestraNadaPeroCreaElLog)
{
    testenv::TempHome home;
    // With TEMP cleared, the log path falls back to the folder given to SetTempFolder.
    EnvTemp temp{QByteArray()};
    util::UtilSistema::SetTempFolder(home.file(QStringLiteral("otra")));
    QDir().mkpath(home.file(QStringLiteral("otra")));
    EXPECT_EQ(RutaLogTrataError(), QDir(home.file(QStringLiteral("otra"))).filePath(QStringLiteral("QVERR.LOG")));
    // Error number 0 returns 0 without asking anything, yet the log is still opened, which leaves
    // an empty file.
    EXPECT_EQ(TrataError(vb::ErrorVB(0, QString())), 0);
    QFile log(home.file(QStringLiteral("otra/QVERR.LOG")));
    EXPECT_TRUE(log.exists());
    EXPECT_EQ(log.size(), 0);
    // The folder is shared by the whole process, so it is reset before the next test.
    util::UtilSistema::SetTempFolder(QString());
}

TEST(TrataError, ElAccesoADatosInformaPorElla)
{
    testenv::TempHome home;
    EnvTemp temp(home.file(QStringLiteral("temp")).toUtf8());
    // Must come before LlamaTrataError: it connects the data layer to this routine, whose box and
    // log line are then checked.
    InstalaTrataError();
    ui::Script s;
    s.expectMsgBox(vb::vbIgnore);
    EXPECT_EQ(data::LlamaTrataError(vb::ErrorVB(9, QStringLiteral("Fuera de rango")), std::nullopt,
                                    QStringLiteral("GActualizarDatoScript")),
              vb::vbIgnore);
    EXPECT_TRUE(s.msgBoxes()[0].title.endsWith(QStringLiteral("GActualizarDatoScript Aviso al operador!!! - 2 ")));
    EXPECT_TRUE(Lee(home.file(QStringLiteral("temp/QVERR.LOG"))).contains("Rutina: - GActualizarDatoScript"));
    data::ReiniciaSesion();
}
