// Field types of expression columns as SQL Server gives them: CAST/CONVERT
// targets, aggregates, ISNULL, CASE and COALESCE by type precedence, with
// rows and on an empty result (the grid reads its fields from TOP 0).
#include "platform/ado/AdoConstants.h"
#include "tests/platform/engine/EngineCase.h"

#include <QRegularExpression>

namespace {

const char *const kFixture = R"SQL(
CREATE TABLE A (ID INTEGER PRIMARY KEY, IDARTICULO char(25) COLLATE SQLSRV, DESCRIPCION varchar(40) COLLATE SQLSRV,
  NOMBRE nvarchar(30) COLLATE SQLSRV, PRECIO1 money, FHALTA datetime, TASAIVA numeric(5,2), CANTIDAD int,
  STOCK bigint, PESO float, CHICO smallint);
CREATE VIEW V_A AS SELECT * FROM A;
INSERT INTO A VALUES (1, '                      101', 'Agua', 'Agua', 150.5, '2023-12-31 10:30:00', 21, 3, 4, 0.5, 2);
)SQL";

using namespace ado;

struct Case {
    const char *expr;
    int type;
    long size;
    int precision, scale;
};

TEST(EngineResultTypes, ExpressionColumnsTakeSqlServersTypes)
{
    enginecase::Db db(kFixture);
    const Case cases[] = {
        {"CONVERT(decimal(14,2), PRECIO1)", adNumeric, 19, 14, 2},
        {"CONVERT(Decimal(14,2),[PRECIO1])", adNumeric, 19, 14, 2},
        {"CAST(PRECIO1 AS numeric(10, 3))", adNumeric, 19, 10, 3},
        {"CONVERT(varchar(19), FHALTA, 120)", adVarChar, 19, 0, 0},
        {"CONVERT(NVARCHAR, [FHALTA], 103)", adVarWChar, 30, 0, 0},
        {"CAST(CANTIDAD AS varchar(10))", adVarChar, 10, 0, 0},
        {"CAST(PRECIO1 AS int)", adInteger, 4, 10, 0},
        {"CONVERT(datetime, '01/01/2024', 103)", adDBTimeStamp, 16, 23, 3},
        {"SUM(PRECIO1)", adCurrency, 8, 19, 4},
        {"SUM(CANTIDAD)", adInteger, 4, 10, 0},
        {"SUM(CHICO)", adInteger, 4, 10, 0},
        {"SUM(STOCK)", adBigInt, 8, 19, 0},
        {"SUM(TASAIVA)", adNumeric, 19, 38, 2},
        {"SUM(PESO)", adDouble, 8, 15, 0},
        {"AVG(TASAIVA)", adNumeric, 19, 38, 6},
        {"AVG(CANTIDAD)", adInteger, 4, 10, 0},
        {"AVG(PRECIO1)", adCurrency, 8, 19, 4},
        {"MAX(IDARTICULO)", adChar, 25, 0, 0},
        {"MIN(FHALTA)", adDBTimeStamp, 16, 23, 3},
        {"MAX(V_A.DESCRIPCION)", adVarChar, 40, 0, 0},
        {"ISNULL(IDARTICULO, '')", adChar, 25, 0, 0},
        {"ISNULL(PRECIO1, 0)", adCurrency, 8, 19, 4},
        {"ISNULL(SUM(PRECIO1), 0)", adCurrency, 8, 19, 4},
        {"COALESCE(CANTIDAD, TASAIVA)", adNumeric, 19, 12, 2},
        {"COALESCE(NULL, DESCRIPCION, 'x')", adVarChar, 40, 0, 0},
        {"CASE WHEN ID = 1 THEN DESCRIPCION ELSE IDARTICULO END", adVarChar, 40, 0, 0},
        {"CASE WHEN ID = 1 THEN NOMBRE ELSE DESCRIPCION END", adVarWChar, 40, 0, 0},
        {"CASE WHEN ID = 1 THEN 1 ELSE 2.5 END", adNumeric, 19, 11, 1},
        {"CASE ID WHEN 1 THEN PRECIO1 ELSE 0 END", adCurrency, 8, 19, 4},
        {"CASE WHEN ID = 1 THEN FHALTA END", adDBTimeStamp, 16, 23, 3},
        {"COUNT(*)", adInteger, 4, 10, 0},
        {"'abc'", adVarChar, 3, 0, 0},
        {"N'abcd'", adVarWChar, 4, 0, 0},
        {"12", adInteger, 4, 10, 0},
        {"GETDATE()", adDBTimeStamp, 16, 23, 3},
        {"LEN(DESCRIPCION)", adInteger, 4, 10, 0},
        {"SUBSTRING(IDARTICULO, 1, 3)", adVarChar, 25, 0, 0},
        {"UPPER(DESCRIPCION)", adVarChar, 40, 0, 0},
        {"LTRIM(RTRIM(IDARTICULO))", adChar, 25, 0, 0},
        {"(PRECIO1)", adCurrency, 8, 19, 4},
        // arithmetic: the operands' higher type; decimals by SQL Server's precision and scale rules
        {"CANTIDAD * 2", adInteger, 4, 10, 0},
        {"CANTIDAD + STOCK", adBigInt, 8, 19, 0},
        {"PRECIO1 * 2", adCurrency, 8, 19, 4},
        {"-PRECIO1", adCurrency, 8, 19, 4},
        {"(CANTIDAD + 1) * PRECIO1", adCurrency, 8, 19, 4},
        {"PRECIO1 * 1.21", adNumeric, 19, 23, 6},
        // a constant integer beside a decimal is a decimal of its own digits (1 numeric(1,0), 100 numeric(3,0))
        {"TASAIVA + 1", adNumeric, 19, 6, 2},
        {"TASAIVA / 100", adNumeric, 19, 9, 6},
        {"TASAIVA / CANTIDAD", adNumeric, 19, 16, 13},
        {"PESO * 2", adDouble, 8, 15, 0},
        {"FHALTA + 1", adDBTimeStamp, 16, 23, 3},
        {"'a' + DESCRIPCION", adVarChar, 41, 0, 0},
        {"IDARTICULO + ' - ' + DESCRIPCION", adVarChar, 68, 0, 0},
        {"N'x' + DESCRIPCION", adVarWChar, 41, 0, 0},
    };
    for (const Case &c : cases) {
        for (const char *where : {"WHERE ID = 1", "WHERE 1 = 0"}) {
            const bool aggregate = QString::fromUtf8(c.expr).contains(QRegularExpression("^(ISNULL\\()?(SUM|AVG|MIN|MAX|COUNT)"));
            const QString sql = QStringLiteral("SELECT %1 %2 AS X FROM V_A %3")
                                    .arg(aggregate ? "" : "TOP 10", QString::fromUtf8(c.expr), QString::fromUtf8(where));
            ado::ResultSet rs;
            try {
                rs = db.q(sql);
            } catch (const ado::EngineFailure &f) {
                ADD_FAILURE() << sql.toStdString() << ": " << f.errors().front().description.toStdString();
                continue;
            }
            ASSERT_EQ(rs.columns.size(), 1u);
            const auto &col = rs.columns[0];
            EXPECT_EQ(col.name, "X");
            EXPECT_EQ(col.type, c.type) << sql.toStdString();
            EXPECT_EQ(col.definedSize, c.size) << sql.toStdString();
            EXPECT_EQ(col.precision, c.precision) << sql.toStdString();
            EXPECT_EQ(col.numericScale, c.scale) << sql.toStdString();
        }
    }
}

TEST(EngineResultTypes, ValuesFollowTheirColumnsType)
{
    enginecase::Db db(kFixture);
    auto rs = db.q("SELECT CONVERT(varchar(19), FHALTA, 120), CONVERT(decimal(14,2), PRECIO1), MAX(IDARTICULO), "
                   "SUM(PRECIO1) FROM A");
    ASSERT_EQ(rs.rows.size(), 1u);
    EXPECT_EQ(rs.rows[0][0].typeId(), QMetaType::QString);  // text, though it looks like a date
    EXPECT_EQ(rs.rows[0][0].toString(), "2023-12-31 10:30:00");
    EXPECT_DOUBLE_EQ(rs.rows[0][1].toDouble(), 150.5);
    EXPECT_EQ(rs.rows[0][2].toString().trimmed(), "101");
    EXPECT_DOUBLE_EQ(rs.rows[0][3].toDouble(), 150.5);
    // A column of the select list keeps its declared type beside them.
    rs = db.q("SELECT TOP 0 ID, ISNULL(DESCRIPCION, '') AS D, DESCRIPCION FROM A");
    ASSERT_EQ(rs.columns.size(), 3u);
    EXPECT_EQ(rs.columns[0].type, adInteger);
    EXPECT_EQ(rs.columns[1].type, adVarChar);
    EXPECT_EQ(rs.columns[1].definedSize, 40);
    EXPECT_EQ(rs.columns[2].type, adVarChar);
}

// The grid's page statement converts the columns of its derived table; its
// field discovery reads the same list with TOP 0.
TEST(EngineResultTypes, GridPageAndFieldDiscoveryKeepTheConvertedTypes)
{
    enginecase::Db db(kFixture);
    for (const char *sql :
         {"SELECT CONVERT(NVARCHAR,[FHALTA],103) AS [FHALTA], CONVERT(decimal(14,2),[PRECIO1]) AS [PRECIO1], [ID] FROM "
          "(SELECT TOP 10 * FROM V_A WHERE ID NOT IN (SELECT TOP 0 ID FROM V_A ORDER BY ID) ORDER BY ID) AS Paginacion "
          "ORDER BY ID",
          "SELECT TOP 0 CONVERT(NVARCHAR,[FHALTA],103) AS [FHALTA], CONVERT(decimal(14,2),[PRECIO1]) AS [PRECIO1], [ID] "
          "FROM V_A"}) {
        const auto rs = db.q(QString::fromUtf8(sql));
        ASSERT_EQ(rs.columns.size(), 3u);
        EXPECT_EQ(rs.columns[0].type, adVarWChar) << sql;
        EXPECT_EQ(rs.columns[0].definedSize, 30) << sql;
        EXPECT_EQ(rs.columns[1].type, adNumeric) << sql;
        EXPECT_EQ(rs.columns[1].precision, 14) << sql;
        EXPECT_EQ(rs.columns[1].numericScale, 2) << sql;
        EXPECT_EQ(rs.columns[2].type, adInteger) << sql;
        if (!rs.rows.empty()) {
            EXPECT_EQ(rs.rows[0][0].toString(), "31/12/2023");
        }
    }
}

} // namespace
