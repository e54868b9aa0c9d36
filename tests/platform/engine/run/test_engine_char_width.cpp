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
