// The error log line, its code page, and the connection-string forms.
#include "data/CadenaConexion.h"
#include "data/RegistroErrores.h"
#include "platform/ado/ConnectionString.h"
#include "platform/vb/Constants.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(LineaLogError, FormatoConYSinRutinaYPalabrasDeRespuesta)
{
    // Day 13 can't be a month, so the expected 12-13 fixes month before day; 5 and 9 show the zero
    // padding.
    const QDateTime t(QDate(2026, 12, 13), QTime(14, 5, 9));
    // The message's outer blanks are dropped; the single spaces around it belong to the format.
    EXPECT_EQ(data::LineaLogError(t, QStringLiteral("Cfg"), QStringLiteral(" Ha ocurrido el Siguiente Error (5) x "),
                                  vb::vbRetry),
              QStringLiteral("12-13-2026 14:05:09 Rutina: - Cfg Mensaje Ha ocurrido el Siguiente Error (5) x "
                             "Respondió : Reintentar"));
    // An empty routine also loses its dash, leaving two spaces before Mensaje, and vbOK has no
    // word, so the line ends in a blank.
    EXPECT_EQ(data::LineaLogError(t, QString(), QStringLiteral("m"), vb::vbOK),
              QStringLiteral("12-13-2026 14:05:09 Rutina:  Mensaje m Respondió : "));
    const std::pair<int, const char *> palabras[] = {{vb::vbIgnore, "Ignorar"}, {vb::vbAbort, "Abortar"},
                                                     {vb::vbCancel, "Cancelar"}, {vb::vbYes, "Sí"},
                                                     {vb::vbNo, "No"}, {vb::vbOK, ""}};
    for (const auto &[r, w] : palabras)
        EXPECT_EQ(data::PalabraRespuesta(r), QString::fromUtf8(w));
}

// The second call must append, not truncate. In Windows-1252 ó and í are the single bytes F3 and
// ED, where UTF-8 would write two each.
TEST(LineaLogError, SeAgregaEnWindows1252ConCrLf)
{
    testenv::TempHome home;
    const QString ruta = home.file(QStringLiteral("QVERR.LOG"));
    ASSERT_TRUE(data::AgregaLineaLog(ruta, QStringLiteral("uno Respondió : Sí")));
    ASSERT_TRUE(data::AgregaLineaLog(ruta, QStringLiteral("dos")));
    QFile f(ruta);
    // Opened without the Text flag, which on Windows would turn CR LF into LF and hide the line
    // endings.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("uno Respondi\xF3 : S\xED\r\ndos\r\n"));
    // The log's folder isn't created: a missing one makes the call return false.
    EXPECT_FALSE(data::AgregaLineaLog(home.file(QStringLiteral("no/existe/QVERR.LOG")), QStringLiteral("x")));
}

TEST(CadenaConexion, FormasDelProgramaYValoresQueNoAgreganAtributos)
{
    EXPECT_EQ(data::CadenaConexionSQL(QStringLiteral("SRV\\I"), QStringLiteral("DB"), QStringLiteral("sa"),
                                      QStringLiteral("pw"), QString()),
              QStringLiteral("PROVIDER=SQLOLEDB;Server=SRV\\I;Database =DB;UId=sa;Pwd=pw;"));
    EXPECT_EQ(data::CadenaConexionOracle(QStringLiteral("XE"), QStringLiteral("u"), QStringLiteral("p")),
              QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=XE;User Id=u;Password=p;"));

    // A password or database name with ";" or quotes stays one value.
    const QString cadena = data::CadenaConexionSQL(QStringLiteral("s"), QStringLiteral("DB;Trusted_Connection=yes"),
                                                   QStringLiteral("sa"), QStringLiteral("a\"b;c'd"), QString());
    // Parsing the built string back shows where each value ends. Left unquoted, the database name
    // would stop at DB and the rest would become an attribute of its own.
    const ado::OpenParams p = ado::ParseConnectionString(cadena);
    EXPECT_EQ(p.database, QStringLiteral("DB;Trusted_Connection=yes"));
    // This value holds both kinds of quote, so whichever one encloses it also occurs inside it.
    EXPECT_EQ(p.password, QStringLiteral("a\"b;c'd"));
    EXPECT_FALSE(p.keys.contains(QStringLiteral("TRUSTED_CONNECTION")));
    // The attribute was written as Pwd, so the lookup ignores case and returns the value without
    // its quoting.
    EXPECT_EQ(data::AtributoConexion(cadena, QStringLiteral("pwd")), QStringLiteral("a\"b;c'd"));
}
