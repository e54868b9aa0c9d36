// char(n) values read back padded, comparisons blind to trailing blanks;
// money and decimals written as text with their decimals; rounding as SQL
// Server rounds (half away from zero, at the value as written).
#include "tests/platform/engine/EngineCases.h"

namespace {

const char *const kFixture = R"SQL(
CREATE TABLE T (ID INTEGER PRIMARY KEY, CODIGO char(25) COLLATE SQLSRV, UNI char(4) COLLATE SQLSRV,
  DESCR varchar(10) COLLATE SQLSRV, NC nchar(3) COLLATE SQLSRV, PRECIO money, TASA numeric(5,2), PESO float);
CREATE VIEW V_T AS SELECT * FROM T;
INSERT INTO T VALUES (1, 'ABC', '1', 'abc', 'x', 150.5, 21, 0.5), (2, NULL, '   2', 'de  ', 'xyz', 1234567.891, 10.5, 2.675),
  (3, '', '', '', '', 2.675, 0.125, -2.675);
)SQL";

class CharAndMoney : public enginecases::EngineOnFixture {
protected:
    void SetUp() override { open(kFixture); }
};

TEST_F(CharAndMoney, FixedLengthTextReadsBackPadded)
{
    const std::string abc = QStringLiteral("ABC").leftJustified(25).toStdString();
    expectAnswers({
        {"SELECT CODIGO FROM T WHERE ID = 1", abc.c_str()},
        {"SELECT CODIGO FROM V_T WHERE CODIGO = 'abc'", abc.c_str()},
        {"SELECT UNI FROM T ORDER BY ID", "1   ;   2;    "},
        {"SELECT NC FROM T ORDER BY ID", "x  ;xyz;   "},
        {"SELECT DESCR FROM T ORDER BY ID", "abc;de  ;"},  // varchar keeps what was stored
        {"SELECT CODIGO FROM T WHERE ID = 2", "NULL"},
        {"SELECT ID FROM T WHERE UNI = '1' AND CODIGO = 'ABC   '", "1"},
        {"SELECT LEN(CODIGO) FROM T WHERE ID = 1", "3"},
        {"SELECT ID FROM T WHERE RTRIM(UNI) = '' ORDER BY ID", "3"},
    });
}

TEST_F(CharAndMoney, MoneyAndDecimalsAsText)
{
    expectAnswers({
        {"SELECT CONVERT(varchar, PRECIO) FROM T ORDER BY ID", "150.50;1234567.89;2.68"},
        {"SELECT CAST(t.PRECIO AS varchar(20)) FROM T t WHERE t.ID = 1", "150.50"},
        {"SELECT CONVERT(varchar(20), PRECIO, 1) FROM T WHERE ID = 2", "1,234,567.89"},
        {"SELECT CONVERT(varchar(20), PRECIO, 2) FROM T WHERE ID = 1", "150.5000"},
        {"SELECT CONVERT(varchar, SUM(PRECIO)) FROM T WHERE ID <> 2", "153.18"},
        {"SELECT CONVERT(varchar, ISNULL(PRECIO, 0)) FROM V_T WHERE ID = 1", "150.50"},
        {"SELECT CONVERT(varchar(10), TASA) FROM T ORDER BY ID", "21.00;10.50;0.13"},
        {"SELECT 'Precio: ' + CONVERT(varchar, PRECIO) FROM T WHERE ID = 1", "Precio: 150.50"},
        {"SELECT CONVERT(varchar, PESO) FROM T WHERE ID = 1", "0.5"},  // float keeps its digits
        {"SELECT CONVERT(char(8), PRECIO) FROM T WHERE ID = 1", "150.50  "},
    });
}

TEST_F(CharAndMoney, RoundingAndConversionsOfNumbers)
{
    expectAnswers({
        {"SELECT CONVERT(decimal(14,2), PRECIO) FROM T ORDER BY ID", "150.5;1234567.89;2.68"},
        {"SELECT ROUND(PESO, 2) FROM T ORDER BY ID", "0.5;2.68;-2.68"},
        {"SELECT ROUND(1.005, 2)", "1.01"},
        {"SELECT ROUND(2.5, 0)", "3"},
        {"SELECT ROUND(-0.5, 0)", "-1"},
        {"SELECT ROUND(123.456, -1)", "120"},
        {"SELECT ROUND(1.999, 2, 1)", "1.99"},
        {"SELECT ROUND(0.29, 2, 1)", "0.29"},
        {"SELECT STR(PESO, 5, 2) FROM T WHERE ID = 2", " 2.68"},
        {"SELECT CONVERT(decimal(5,2), '12.345')", "12.35"},
        {"SELECT CONVERT(decimal(3,1), 99.96)", "error 8115"},
        {"SELECT CONVERT(decimal(4,0), 12345)", "error 8115"},
        {"SELECT CONVERT(money, 2.67555)", "2.6756"},
        // each call keeps its own type: two conversions of one statement
        {"SELECT CONVERT(varchar(3), CONVERT(int, PESO * 10)) + CONVERT(varchar, PRECIO) FROM T WHERE ID = 2",
         "261234567.89"},
    });
}

// CAST and CONVERT (Transact-SQL), "float and real styles": 0, CAST's, at
// most 6 digits, scientific when shorter; 1 eight and 2 sixteen digits,
// always scientific; the exponent with three digits.
// https://learn.microsoft.com/sql/t-sql/functions/cast-and-convert-transact-sql
TEST_F(CharAndMoney, FloatsAsTextKeepTheirStylesDigits)
{
    expectAnswers({
        {"SELECT CAST(CAST(11234567890123.4 AS float) AS varchar)", "1.12346e+013"},
        {"SELECT CONVERT(varchar(30), CAST(123456.7 AS float))", "123457"},
        {"SELECT CAST(CAST(1234567 AS float) AS varchar(20))", "1.23457e+006"},
        {"SELECT CAST(CAST(0.0001234567 AS float) AS nvarchar(20))", "0.000123457"},
        {"SELECT CAST(CAST(0.00001 AS float) AS varchar)", "1e-005"},
        {"SELECT CAST(PESO AS varchar) FROM T ORDER BY ID", "0.5;2.675;-2.675"},
        {"SELECT CAST(PESO * 1000000 AS varchar) FROM T WHERE ID = 2", "2.675e+006"},
        {"SELECT CONVERT(varchar(30), PESO, 1) FROM T WHERE ID = 2", "2.6750000e+000"},
        {"SELECT CONVERT(varchar(30), PESO, 2) FROM T WHERE ID = 2", "2.675000000000000e+000"},
        {"SELECT 'peso ' + CAST(PESO AS varchar) FROM T WHERE ID = 1", "peso 0.5"},
        // money and decimals keep their scale, integers their digits
        {"SELECT CAST(PRECIO AS varchar) FROM T WHERE ID = 2", "1234567.89"},
        {"SELECT CAST(CAST(11234567890123 AS bigint) AS varchar)", "11234567890123"},
    });
}

// CEILING, FLOOR (Transact-SQL) take an exact or approximate number, not a
// bit; DATEADD (Transact-SQL) a date or time for its date, no bit: SQL
// Server refuses the call, "Argument data type bit is invalid ..." (8116).
// CASE (Transact-SQL): the branches' type of the highest precedence; text
// is above char, so the result is text, not padded to the char's width.
// https://learn.microsoft.com/sql/t-sql/functions/ceiling-transact-sql
// https://learn.microsoft.com/sql/t-sql/functions/dateadd-transact-sql
// https://learn.microsoft.com/sql/t-sql/language-elements/case-transact-sql
// https://learn.microsoft.com/sql/t-sql/data-types/data-type-precedence-transact-sql
TEST_F(CharAndMoney, BitArgumentsAndTextBranchesAsSqlServerTypesThem)
{
    expectAnswers({
        {"SELECT CEILING(CAST(ID AS bit)) FROM T WHERE ID = 1", "error 8116"},
        {"SELECT FLOOR(CAST(1 AS bit))", "error 8116"},
        {"SELECT DATEADD(minute, 1, CAST(ID AS bit)) FROM T WHERE ID = 1", "error 8116"},
        {"SELECT CEILING(PESO), FLOOR(-PESO) FROM T WHERE ID = 2", "3"},
        {"SELECT FLOOR(CAST(ID AS int)) FROM T WHERE ID = 3", "3"},
        {"SELECT DATEADD(minute, 1, '2024-01-01')", "2024-01-01 00:01:00"},
        {"SELECT CASE WHEN ID = 1 THEN CODIGO ELSE CAST(DESCR AS text) END FROM T WHERE ID = 1", "ABC"},
        {"SELECT CASE WHEN ID = 1 THEN CAST(DESCR AS text) ELSE CODIGO END FROM T WHERE ID < 3 ORDER BY ID", "abc;NULL"},
    });
}

} // namespace
