// char(n) values are n characters wide inside expressions, as on SQL
// Server; the column read alone, comparisons and LIKE on non-Unicode text
// ignore the trailing blanks; LIKE on Unicode text counts them.
#include "tests/platform/engine/EngineCases.h"

namespace {

const char *const kFixture = R"SQL(
CREATE TABLE TA_MONEDAS (CODIGO char(4) COLLATE SQLSRV PRIMARY KEY, DESCRIPCION varchar(30) COLLATE SQLSRV,
  ABREV char(25) COLLATE SQLSRV, NOMBRE nchar(12) COLLATE SQLSRV, NV nvarchar(12) COLLATE SQLSRV, TASA money);
INSERT INTO TA_MONEDAS VALUES ('US', 'Dolar', 'ABC', 'Robert King', 'abc ', 1), ('EU', 'Euro', NULL, 'Ana', 'x', 2);
CREATE TABLE V (C varchar(4) COLLATE SQLSRV, CH char(4) COLLATE SQLSRV, N char(4) COLLATE SQLSRV);
INSERT INTO V VALUES ('US', 'US', '7');
CREATE TABLE W (CH char(4) COLLATE SQLSRV, L char(70) COLLATE SQLSRV);
INSERT INTO W VALUES ('a' || char(0) || 'b', 'ñ');
)SQL";

class CharWidth : public enginecases::EngineOnFixture {
protected:
    void SetUp() override { open(kFixture); }
};

TEST_F(CharWidth, CharValuesAreFullWidthInsideExpressions)
{
    expectAnswers({
        {"SELECT DATALENGTH(CODIGO) FROM TA_MONEDAS WHERE CODIGO = 'US'", "4"},
        {"SELECT '[' + CODIGO + ']' FROM TA_MONEDAS WHERE CODIGO = 'US'", "[US  ]"},
        {"SELECT RIGHT(CODIGO, 2) + '|' FROM TA_MONEDAS WHERE CODIGO = 'US'", "  |"},
        {"SELECT m.CODIGO + ' - ' + m.DESCRIPCION FROM TA_MONEDAS m ORDER BY m.CODIGO", "EU   - Euro;US   - Dolar"},
        {"SELECT DATALENGTH(ABREV) FROM TA_MONEDAS WHERE CODIGO = 'US'", "25"},
        {"SELECT LEN(CODIGO), LEN(CODIGO + 'x') FROM TA_MONEDAS WHERE CODIGO = 'US'", "2"},
        {"SELECT LEN(CODIGO + 'x') FROM TA_MONEDAS WHERE CODIGO = 'US'", "5"},
        {"SELECT CONVERT(varchar(10), CODIGO) + '|' FROM TA_MONEDAS WHERE CODIGO = 'US'", "US  |"},
        {"SELECT REPLACE(CODIGO, ' ', '_') FROM TA_MONEDAS WHERE CODIGO = 'US'", "US__"},
        {"SELECT ISNULL(ABREV, 'none') + '|' FROM TA_MONEDAS WHERE CODIGO = 'EU'", "none                     |"},
        // varchar keeps what was stored; the column read alone is padded on read as before
        {"SELECT '[' + C + ']', '[' + CH + ']' FROM V", "[US]"},
        {"SELECT CODIGO FROM TA_MONEDAS WHERE CODIGO + 'X' = 'US  x'", "US  "},
        {"SELECT N + 1, CHARINDEX(' ', CH) FROM V", "8"},
        {"SELECT CHARINDEX(' ', CH) FROM V", "3"},
        {"SELECT COUNT(*) FROM TA_MONEDAS WHERE CODIGO IN ('US', 'EU ') AND CODIGO LIKE 'U%'", "1"},
        // the functions that keep their argument's blanks
        {"SELECT LEFT(CODIGO, 3) + '|', LEN(LEFT(CODIGO, 3)) FROM TA_MONEDAS WHERE CODIGO = 'US'", "US |"},
        {"SELECT CODIGO + CODIGO FROM TA_MONEDAS WHERE CODIGO = 'US'", "US  US  "},
        {"SELECT UPPER(CODIGO) + '|' FROM TA_MONEDAS WHERE CODIGO = 'US'", "US  |"},
        {"SELECT LTRIM(CODIGO) + '|' FROM TA_MONEDAS WHERE CODIGO = 'US'", "US  |"},
        {"SELECT RTRIM(CODIGO) + '|' FROM TA_MONEDAS WHERE CODIGO = 'US'", "US|"},
        {"SELECT REPLACE(CODIGO, 'S', 'X') + '|' FROM TA_MONEDAS WHERE CODIGO = 'US'", "UX  |"},
        {"SELECT SUBSTRING(CODIGO, 3, 2) + '|' FROM TA_MONEDAS WHERE CODIGO = 'US'", "  |"},
        {"SELECT REVERSE(CODIGO) FROM TA_MONEDAS WHERE CODIGO = 'US'", "  SU"},
        {"SELECT COALESCE(CODIGO, '') + '|' FROM TA_MONEDAS WHERE CODIGO = 'US'", "US  |"},
        {"SELECT CAST(CODIGO AS varchar(10)) + '|' FROM TA_MONEDAS WHERE CODIGO = 'US'", "US  |"},
        {"SELECT NOMBRE + '|' FROM TA_MONEDAS WHERE CODIGO = 'US'", "Robert King |"},
        {"SELECT DATALENGTH(NOMBRE), DATALENGTH(NV), DATALENGTH(DESCRIPCION) FROM TA_MONEDAS WHERE CODIGO = 'US'",
         "24"},
        {"SELECT DATALENGTH(NV) FROM TA_MONEDAS WHERE CODIGO = 'US'", "8"},
        {"SELECT DATALENGTH(DESCRIPCION) FROM TA_MONEDAS WHERE CODIGO = 'US'", "5"},
        {"SELECT DATALENGTH(CAST('ab' AS char(6))), DATALENGTH(N'ab')", "6"},
        {"SELECT DATALENGTH(N'ab'), DATALENGTH('ab')", "4"},
        {"SELECT CAST('ab' AS char(4)) + '|'", "ab  |"},
    });
}

// DATALENGTH (Transact-SQL): the bytes of the value; nchar and nvarchar
// hold two a character, whatever expression gives them (a CAST or CONVERT
// to one, N'' joined, a text function of one), char and varchar one.
// https://learn.microsoft.com/sql/t-sql/functions/datalength-transact-sql
// https://learn.microsoft.com/sql/t-sql/data-types/nchar-and-nvarchar-transact-sql
TEST_F(CharWidth, DataLengthOfUnicodeExpressionsCountsTwoBytesACharacter)
{
    expectAnswers({
        {"SELECT DATALENGTH(CAST(N'abcde' AS nchar(10)))", "20"},
        {"SELECT DATALENGTH(CAST(N'abcde' AS nvarchar(10)))", "10"},
        {"SELECT DATALENGTH(CONVERT(nvarchar(10), 'abc'))", "6"},
        {"SELECT DATALENGTH(CAST('abc' AS nchar(4)) + N'x')", "10"},
        {"SELECT DATALENGTH(N'ab' + N'c')", "6"},
        {"SELECT DATALENGTH(UPPER(N'abc'))", "6"},
        {"SELECT DATALENGTH(LTRIM(RTRIM(NV))) FROM TA_MONEDAS WHERE CODIGO = 'US'", "6"},
        {"SELECT DATALENGTH(ISNULL(NOMBRE, N'')) FROM TA_MONEDAS WHERE CODIGO = 'EU'", "24"},
        {"SELECT DATALENGTH(NOMBRE + N'!') FROM TA_MONEDAS WHERE CODIGO = 'EU'", "26"},
        // one byte a character: char, varchar, and a Unicode value made one
        {"SELECT DATALENGTH(CAST('abcde' AS char(10)))", "10"},
        {"SELECT DATALENGTH(CAST(N'abcde' AS varchar(10)))", "5"},
        {"SELECT DATALENGTH(UPPER(DESCRIPCION)) FROM TA_MONEDAS WHERE CODIGO = 'US'", "5"},
        {"SELECT DATALENGTH(CAST(NULL AS nvarchar(4)))", "NULL"},
    });
}

TEST_F(CharWidth, PaddingKeepsEveryCharacter)
{
    expectAnswers({
        // a NUL inside the value is a character like any other
        {"SELECT REPLACE(CH + '|', CHAR(0), '0') FROM W", "a0b |"},
        {"SELECT DATALENGTH(CH) FROM W", "4"},
        {"SELECT LEN(L + 'x'), DATALENGTH(L) FROM W", "71"},
        {"SELECT '[' + L + ']' FROM W", "[ñ                                                                     ]"},
    });
}

TEST_F(CharWidth, UnicodeLikeCountsTrailingBlanks)
{
    expectAnswers({
        {"SELECT COUNT(*) FROM TA_MONEDAS WHERE ABREV LIKE '%BC'", "1"},      // char: blanks ignored
        {"SELECT COUNT(*) FROM TA_MONEDAS WHERE NOMBRE LIKE '% King'", "0"},  // nchar: padded, blanks count
        {"SELECT COUNT(*) FROM TA_MONEDAS WHERE NOMBRE LIKE '% King%'", "1"},
        {"SELECT COUNT(*) FROM TA_MONEDAS WHERE RTRIM(NOMBRE) LIKE '% King'", "1"},
        {"SELECT COUNT(*) FROM TA_MONEDAS WHERE NV LIKE 'abc'", "0"},
        {"SELECT COUNT(*) FROM TA_MONEDAS WHERE NV LIKE 'ABC '", "1"},
        {"SELECT COUNT(*) FROM TA_MONEDAS WHERE NV NOT LIKE 'abc'", "2"},
        // a Unicode pattern makes the comparison Unicode: the char value padded, its blanks counting
        {"SELECT COUNT(*) FROM TA_MONEDAS WHERE CODIGO LIKE N'US'", "0"},
        {"SELECT COUNT(*) FROM TA_MONEDAS WHERE CODIGO LIKE 'US'", "1"},
        {"SELECT COUNT(*) FROM TA_MONEDAS WHERE CODIGO LIKE N'US  '", "1"},
    });
}

} // namespace

namespace {

TEST_F(CharWidth, TextLimitsAndZoneOffsets)
{
    expectAnswers({
        {"SELECT LEN(REPLICATE('a', 5000) + REPLICATE('b', 5000))", "8000"},
        {"SELECT LEN(DESCRIPCION + REPLICATE('b', 7998)) FROM TA_MONEDAS WHERE CODIGO = 'US'", "8000"},
        {"SELECT LEN(CAST(REPLICATE('a', 5000) AS varchar(max)) + REPLICATE('b', 5000))", "10000"},
        {"SELECT LEN(REPLICATE('b', 5000) + CONVERT(nvarchar(max), REPLICATE('a', 5000)))", "10000"},
        // SPACE is a varchar; REPLICATE stops at 8,000 bytes of its text's type
        // unless that is a (max) (space, replicate pages)
        {"SELECT DATALENGTH(SPACE(9000))", "8000"},
        {"SELECT LEN(REPLICATE('ab', 4001)), LEN(REPLICATE('abc', 3000))", "8000"},
        {"SELECT LEN(REPLICATE(N'ab', 3000))", "4000"},
        {"SELECT LEN(REPLICATE(NV, 5000)) FROM TA_MONEDAS WHERE CODIGO = 'EU'", "4000"},
        {"SELECT LEN(REPLICATE(DESCRIPCION, 2000)) FROM TA_MONEDAS WHERE CODIGO = 'EU'", "8000"},
        {"SELECT LEN(REPLICATE(CAST('ab' AS varchar(max)), 5000))", "10000"},
        {"SELECT LEN(REPLICATE(CONVERT(nvarchar(max), 'ab'), 5000))", "10000"},
        // date, time and datetime2 read an offset and seven decimals; datetime reads neither
        // (a date reads as its midnight, a time on 1900-01-01)
        {"SELECT CAST('2007-05-08 12:35:29.1234567 +12:15' AS date)", "2007-05-08 00:00:00"},
        {"SELECT CAST('2007-05-08 12:35:29.1234567 +12:15' AS time)", "12:35:29.1234567"},
        {"SELECT CONVERT(date, '2024-02-29T23:10:00-03:00')", "2024-02-29 00:00:00"},
        {"SELECT MONTH(CAST('2007-05-08 12:35:29.1234567 +12:15' AS datetime2))", "5"},
        {"SELECT CAST('2007-05-08 12:35:29 +12:15' AS datetime)", "error 241"},
    });
}

} // namespace

namespace {

// The grid's search, CONVERT(NVARCHAR(n), column) LIKE pattern, is read
// without the conversion when it would leave every value as it is. Each
// search must find the same rows as the conversion kept (the call inside
// parentheses, which is never dropped).
class SearchConversion : public enginecases::EngineOnFixture {
protected:
    void SetUp() override
    {
        open("CREATE TABLE X (A int);");
        // made through the engine, as the program makes its tables
        ASSERT_EQ(answer("CREATE TABLE B (ID int PRIMARY KEY, CH char(6), NCH nchar(6), VC varchar(10), "
                         "NV nvarchar(10), CS varchar(10) COLLATE Latin1_General_CS_AS, LARGO varchar(2001), "
                         "MX varchar(max), TX text)"),
                  "-1 rows");
        ASSERT_EQ(answer("CREATE VIEW VB AS SELECT ID, CH, VC FROM B"), "-1 rows");
        const char *const values[] = {"'AB'",   "'AB  '", "'ab'",  "'José'", "'JOSÉ'", "'x_y'",  "'100%'",
                                      "''",     "NULL",   "' AB'", "'vino'", "'Ábc'",  "'a[b]'", "N'€ 𝄞'"};
        int id = 0;
        for (const char *v : values) {
            QString row = QString::number(++id);
            for (int c = 0; c < 8; ++c)
                row += QStringLiteral(", ") + QString::fromUtf8(v);
            ASSERT_EQ(answer(QStringLiteral("INSERT INTO B VALUES (%1)").arg(row)).toStdString(), "1 rows") << v;
        }
    }

    QString adapted(const QString &sql) { return engine.dialect().adapt(sql)->statements.at(0).sql; }
};

TEST_F(SearchConversion, FindsTheSameRowsWithoutTheConversion)
{
    struct Column {
        const char *name;
        QStringList dropsFor;  // the targets whose conversion goes
    };
    const QString all4000 = QStringLiteral("NVARCHAR(4000) NVARCHAR NVARCHAR(MAX) VARCHAR(4000)");
    const Column columns[] = {
        {"CH", (all4000 + " NVARCHAR(12)").split(' ')},
        {"NCH", QStringLiteral("NVARCHAR(4000) NVARCHAR NVARCHAR(MAX) NVARCHAR(12)").split(' ')},
        {"VC", all4000.split(' ')},
        {"NV", QStringLiteral("NVARCHAR(4000) NVARCHAR NVARCHAR(MAX)").split(' ')},
        {"CS", all4000.split(' ')},
        {"LARGO", {"NVARCHAR(MAX)"}},  // 2,001 characters may need 4,002 units
        {"MX", {"NVARCHAR(MAX)"}},
        {"TX", {"NVARCHAR(MAX)"}},
    };
    const char *const targets[] = {"NVARCHAR(4000)", "NVARCHAR", "NVARCHAR(MAX)", "VARCHAR(4000)", "NVARCHAR(12)",
                                   "NVARCHAR(3)"};
    const char *const patterns[] = {"'%'",      "''",        "'AB'",   "'ab'",     "'AB%'",    "'AB__'",
                                    "'AB %'",   "'%B'",      "'%b '",  "'_B%'",    "'[a-c]%'", "'[^a]%'",
                                    "'%[_]%'",  "'%!%%' ESCAPE '!'",   "'jose'",   "'JOSÉ%'",  "'%é%'",
                                    "N'AB'",    "N'AB  '",   "N'%B '", "'%VI%O%'", "'['",      "'%𝄞'",
                                    "'%[[]b]%'"};
    for (const Column &c : columns)
        for (const char *t : targets)
            for (const char *p : patterns)
                for (const char *op : {"LIKE", "NOT LIKE"}) {
                    const QString conversion = QStringLiteral("CONVERT(%1, %2)").arg(t, c.name);
                    const QString kept =
                        QStringLiteral("SELECT ID FROM B WHERE (%1) %2 %3 ORDER BY ID").arg(conversion, op, p);
                    const QString search =
                        QStringLiteral("SELECT ID FROM B WHERE %1 %2 %3 ORDER BY ID").arg(conversion, op, p);
                    ASSERT_TRUE(adapted(kept).contains(QLatin1String("QV_CONVERT"))) << kept.toStdString();
                    EXPECT_EQ(!adapted(search).contains(QLatin1String("QV_CONVERT")), c.dropsFor.contains(t))
                        << adapted(search).toStdString();
                    EXPECT_EQ(answer(search).toStdString(), answer(kept).toStdString()) << search.toStdString();
                }
}

// The grid's whole filter on a view: the text columns read as they are,
// a number still converted to its text.
TEST_F(SearchConversion, GridFilterKeepsTheConversionOfNumbersOnly)
{
    const QString sql = QStringLiteral(
        "SELECT TOP 2000 [ID], [CH], [VC] FROM VB WHERE ((CONVERT(NVARCHAR(4000),[CH]) LIKE '%B%' or "
        "CONVERT(NVARCHAR(4000),[VC]) LIKE '%B%' or CONVERT(NVARCHAR(4000),[ID]) LIKE '%B%')) ORDER BY ID");
    const QString a = adapted(sql);
    EXPECT_EQ(a.count(QLatin1String("QV_CONVERT")), 1) << a.toStdString();
    EXPECT_TRUE(a.contains(QLatin1String("QV_PAD([CH], 6) LIKE"))) << a.toStdString();
    EXPECT_EQ(answer(sql), "1;2;3;10;12;13");
}

} // namespace
