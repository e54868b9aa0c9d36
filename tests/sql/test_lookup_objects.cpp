// The quick search's own branches on a fresh demo database: every object
// they name exists and answers its statement with the demo's rows.
#include "demo/DemoDatabases.h"
#include "platform/ado/Connection.h"
#include "platform/ado/EngineFactory.h"
#include "platform/vb/ErrorVB.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

using namespace ado;

namespace {

// Creates the demo database in a temporary home, points the engine at it and runs a table of T-SQL
// statements through one connection. Each result is reduced to its first column, joined with "|"
// and compared with the expected text, so row count and order are checked as well as values. The
// settings must be in place before Open and are put back at the end for the tests that follow.
TEST(LookupObjects, QuickSearchBranchesFindTheDemoRows)
{
    testenv::TempHome home;
    CreateDemoDatabases(home.file(QStringLiteral("data")), DemoOptions());
    EngineSettings settings;
    settings.sqliteDataDir = home.file(QStringLiteral("data"));
    SetEngineSettings(settings);
    Connection cn;
    cn.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=local;Database=%1;UId=u;Pwd=p;")
                .arg(QString::fromLatin1(kDemoMainDatabase)));
    const struct {
        const char *sql;
        // Never empty, so a statement that finds no rows fails its case.
        const char *first;  // first column of the rows, joined by "|"
    } cases[] = {
        {"SELECT  Nombre, Domicilio, Cliente + Codigo + Sucursal AS Id From ma_destinatarios WHERE Nombre LIKE "
         "'%norte%'  ",
         "SUCURSAL NORTE"},
        {"SELECT  Nombre, Domicilio, Cliente + Codigo + Sucursal AS Id From ma_destinatarios  WHERE Cliente = '   1' "
         "ORDER BY Nombre",
         "DEPOSITO CENTRAL|SUCURSAL NORTE"},
        {"SELECT top 1000 STREET, LOCALIDAD FROM VT_MAPINFO_CALLES with(nolock) WHERE STREET LIKE '%mitre%'", "AV. MITRE"},
        {"SELECT top 1000 LOCALIDAD, PARTIDO, Cod_postal FROM MAPINFO_LOCALIDADES  with(nolock)  WHERE LOCALIDAD LIKE "
         "'%lanu%'",
         "LANUS"},
        {"SELECT top 1000 LOCALIDAD, cp FROM ta_codigospostales with(nolock) WHERE LOCALIDAD LIKE '%quil%'", "QUILMES"},
        {"SELECT top 1000 Evento FROM V_MA_EMAIL with(nolock) WHERE Evento LIKE '%precio%'", "CAMBIO PRECIO"},
        {"SELECT top 1000 FechaDte, Dte, IdTropa, Patente, Chofer, NroGuia, CuitVendedor FROM v_mv_tropa with(nolock) "
         "WHERE Patente LIKE '%ab1%'",
         "2024-07-01T00:00:00.000"},
        {"SELECT COUNT(*) FROM V_MV_TROPA_STOCK WHERE idTropa = 1", "2"},
        {"SELECT ID, FECHAHORA_MODIFICACION, FECHAHORA_GRABACION FROM v_mv_mutuales", "1"},
    };
    for (const auto &c : cases) {
        QStringList got;
        try {
            for (Recordset rs = cn.Execute(QString::fromUtf8(c.sql)); !rs.Eof(); rs.MoveNext()) {
                const QVariant v = rs.Fields(0).Value();
                // Dates get a fixed ISO form with milliseconds, so that the expected text does not
                // depend on Qt's default conversion.
                got << (v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(Qt::ISODateWithMs) : v.toString());
            }
        } catch (const vb::ErrorVB &e) {
            // An engine error becomes part of the result, so the case fails showing its
            // description and the remaining statements still run.
            got << "ERR " + e.Description();
        }
        EXPECT_EQ(got.join('|').toStdString(), c.first) << c.sql;
    }
    // The recipient's identifier is cut at fixed places.
    Recordset rs = cn.Execute(QStringLiteral(
        "SELECT  Nombre, Domicilio, Cliente + Codigo + Sucursal AS Id From ma_destinatarios WHERE Nombre LIKE '%norte%'"));
    const QString id = rs.Fields(QStringLiteral("Id")).Value().toString();
    // The concatenation holds only if the stored codes keep their blanks: four characters of
    // client, sixteen of code and six of branch, starting at 0, 4 and 20. A trimmed client '1'
    // would shift the other two by three places.
    EXPECT_EQ(id.mid(0, 4).trimmed(), "1");
    EXPECT_EQ(id.mid(4, 16).trimmed(), "SUCURSAL NORTE");
    EXPECT_EQ(id.mid(20, 6).trimmed(), "2");
    cn.Close();
    SetEngineSettings(EngineSettings());
}

} // namespace
