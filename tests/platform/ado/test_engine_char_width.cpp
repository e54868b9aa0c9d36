// char(n) values are n characters wide inside expressions, as on SQL
// Server; the column read alone, comparisons and LIKE on non-Unicode text
// ignore the trailing blanks; LIKE on Unicode text counts them.
#include "EngineCases.h"

namespace {

const char *const kFixture = R"SQL(
CREATE TABLE TA_MONEDAS (CODIGO char(4) COLLATE SQLSRV PRIMARY KEY, DESCRIPCION varchar(30) COLLATE SQLSRV,
  ABREV char(25) COLLATE SQLSRV, NOMBRE nchar(12) COLLATE SQLSRV, NV nvarchar(12) COLLATE SQLSRV, TASA money);
INSERT INTO TA_MONEDAS VALUES ('US', 'Dolar', 'ABC', 'Robert King', 'abc ', 1), ('EU', 'Euro', NULL, 'Ana', 'x', 2);
CREATE TABLE V (C varchar(4) COLLATE SQLSRV, CH char(4) COLLATE SQLSRV);
INSERT INTO V VALUES ('US', 'US');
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
        // varchar keeps what was stored; the column read alone is padded on read as before
        {"SELECT '[' + C + ']', '[' + CH + ']' FROM V", "[US]"},
        {"SELECT CODIGO FROM TA_MONEDAS WHERE CODIGO + 'X' = 'US  x'", "US  "},
        {"SELECT COUNT(*) FROM TA_MONEDAS WHERE CODIGO IN ('US', 'EU ') AND CODIGO LIKE 'U%'", "1"},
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
    });
}

} // namespace
