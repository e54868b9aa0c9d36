// SQL Server's answers where the embedded engine used to give another one
// without a word, and the functions and spellings scripts use every day:
// each table of cases states the documented answer and the page it is on.
#include "tests/platform/engine/EngineCases.h"

namespace {

const char *const kFixture = R"SQL(
CREATE TABLE CAJA (ID int, Importe money, Cambio smallmoney, Cierre smalldatetime, Alta datetime COLLATE SQLDATE,
  Nombre varchar(10) COLLATE SQLSRV, Codigo char(6) COLLATE SQLSRV, Cost decimal(14,2), Cant int);
INSERT INTO CAJA VALUES (1, 1.56, -1.56, '2024-01-01 10:00:00', '2024-05-09 10:20:30', 'abc', 'A1', 12.5, 3),
  (2, 12356, 2.5, '2024-01-01 11:00:00', '2024-05-11 08:05:00', NULL, NULL, NULL, NULL);
)SQL";

class EngineSqlServerValues : public enginecases::EngineOnFixture {
protected:
    void SetUp() override { open(kFixture); }
};

// CAST and CONVERT (Transact-SQL), "Truncating and rounding results":
// money and smallmoney to int, smallint, tinyint or bigint round; numeric
// and float to an integer truncate.
// https://learn.microsoft.com/sql/t-sql/functions/cast-and-convert-transact-sql
TEST_F(EngineSqlServerValues, MoneyToAnIntegerRoundsOtherNumbersTruncate)
{
    expectAnswers({
        {"SELECT CAST(Importe AS int) FROM CAJA WHERE ID = 1", "2"},
        {"SELECT CONVERT(bigint, Cambio) FROM CAJA WHERE ID = 1", "-2"},
        {"SELECT CAST(Cambio AS smallint) FROM CAJA WHERE ID = 2", "3"},
        {"SELECT CAST(CAST(-2.5 AS money) AS tinyint) FROM CAJA WHERE ID = 1", "error 8115"},
        {"SELECT CAST(CAST(2.5 AS money) AS int)", "3"},
        {"SELECT CAST(CAST(1.56 AS smallmoney) AS int)", "2"},
        {"SELECT TRY_CAST(Importe AS int) FROM CAJA WHERE ID = 1", "2"},
        // not money: cut
        {"SELECT CAST(Cost AS int) FROM CAJA WHERE ID = 1", "12"},
        {"SELECT CAST(1.56 AS int)", "1"},
        {"SELECT CAST(CAST(-1.56 AS float) AS int)", "-1"},
    });
}

// smalldatetime (Transact-SQL): 29.998 seconds or less round down to the
// minute, 29.999 seconds or more up; 23:59:59 rounds into the next day.
// https://learn.microsoft.com/sql/t-sql/data-types/smalldatetime-transact-sql
TEST_F(EngineSqlServerValues, SmalldatetimeRoundsToTheMinuteWhereverTheValueComesFrom)
{
    expectAnswers({
        {"SELECT CAST('2024-01-01 10:00:29.998' AS smalldatetime)", "2024-01-01 10:00:00"},
        {"SELECT CAST('2024-01-01 10:00:29.999' AS smalldatetime)", "2024-01-01 10:01:00"},
        {"SELECT CONVERT(smalldatetime, '2024-01-01 23:59:29.999')", "2024-01-02 00:00:00"},
        {"SELECT CAST('2024-12-31 23:59:59' AS smalldatetime)", "2025-01-01 00:00:00"},
        // written into a smalldatetime column: a literal, a datetime value
        {"UPDATE CAJA SET Cierre = '2024-01-01 10:00:29.999' WHERE ID = 1", "1 rows"},
        {"SELECT Cierre FROM CAJA WHERE ID = 1", "2024-01-01 10:01:00"},
        {"UPDATE CAJA SET Cierre = Alta", "2 rows"},
        {"SELECT Cierre FROM CAJA ORDER BY ID", "2024-05-09 10:21:00;2024-05-11 08:05:00"},
        {"INSERT INTO CAJA (ID, Cierre) VALUES (3, '2024-12-31 23:59:30')", "1 rows"},
        {"INSERT INTO CAJA (ID, Cierre) SELECT 4, '2024-03-01 09:15:29.998'", "1 rows"},
        {"SELECT Cierre FROM CAJA WHERE ID >= 3 ORDER BY ID", "2025-01-01 00:00:00;2024-03-01 09:15:00"},
        // a literal compared with the column is taken as a smalldatetime
        {"SELECT ID FROM CAJA WHERE Cierre = '2024-12-31 23:59:45'", "3"},
        {"SELECT ID FROM CAJA WHERE Cierre BETWEEN '2024-03-01 09:14:31' AND '2024-03-01 09:15:10'", "4"},
    });
}

// STUFF (Transact-SQL): NULL for a start of 0 or past the text, or a
// negative length; a length past the end deletes to the end; a NULL
// replacement deletes without inserting.
// https://learn.microsoft.com/sql/t-sql/functions/stuff-transact-sql
TEST_F(EngineSqlServerValues, Stuff)
{
    expectAnswers({
        {"SELECT STUFF('abcdef', 2, 3, 'ijklmn')", "aijklmnef"},
        {"SELECT STUFF('abc', 3, 0, 'XY')", "abXYc"},
        {"SELECT STUFF('abc', 2, 10, 'Z')", "aZ"},
        {"SELECT STUFF('abc', 2, 1, NULL)", "ac"},
        {"SELECT STUFF('abc', 0, 1, 'x')", "NULL"},
        {"SELECT STUFF('abc', 4, 1, 'x')", "NULL"},
        {"SELECT STUFF('abc', 2, -1, 'x')", "NULL"},
        {"SELECT STUFF(NULL, 1, 1, 'x')", "NULL"},
        {"SELECT STUFF(Nombre, 1, 1, 'X') FROM CAJA WHERE ID = 1", "Xbc"},
        {"SELECT STUFF('abc', 3000000000, 1, 'x')", "error 8115"},
    });
}

// QUOTENAME (Transact-SQL): brackets unless told, the closing delimiter
// doubled inside; NULL past 128 characters or for a delimiter it does not take.
// https://learn.microsoft.com/sql/t-sql/functions/quotename-transact-sql
TEST_F(EngineSqlServerValues, Quotename)
{
    expectAnswers({
        {"SELECT QUOTENAME('abc[]def')", "[abc[]]def]"},
        {"SELECT QUOTENAME('a''b', '''')", "'a''b'"},
        {"SELECT QUOTENAME('say \"hi\"', '\"')", "\"say \"\"hi\"\"\""},
        {"SELECT QUOTENAME('x)y', '(')", "(x))y)"},
        {"SELECT QUOTENAME('x', ']')", "[x]"},
        {"SELECT QUOTENAME('x', '{')", "{x}"},
        {"SELECT QUOTENAME('x', 'z')", "NULL"},
        {"SELECT QUOTENAME(REPLICATE('a', 129))", "NULL"},
        {"SELECT LEN(QUOTENAME(REPLICATE('a', 128)))", "130"},
        {"SELECT QUOTENAME(Nombre) FROM CAJA WHERE ID = 1", "[abc]"},
    });
}

// TRY_CAST and TRY_CONVERT (Transact-SQL): NULL where the conversion
// fails; a type that does not exist is still an error.
// https://learn.microsoft.com/sql/t-sql/functions/try-cast-transact-sql
// https://learn.microsoft.com/sql/t-sql/functions/try-convert-transact-sql
TEST_F(EngineSqlServerValues, TryCastAndTryConvertGiveNullForAValueThatDoesNotConvert)
{
    expectAnswers({
        {"SELECT TRY_CAST('12' AS int)", "12"},
        {"SELECT TRY_CAST('x' AS int)", "NULL"},
        {"SELECT TRY_CAST(300 AS tinyint)", "NULL"},
        {"SELECT TRY_CAST('12.5' AS decimal(3,1))", "12.5"},
        {"SELECT TRY_CAST('1234.5' AS decimal(3,1))", "NULL"},
        {"SELECT TRY_CONVERT(int, '12')", "12"},
        {"SELECT TRY_CONVERT(datetime, 'no es fecha')", "NULL"},
        {"SELECT TRY_CONVERT(datetime, '31/12/2024', 103)", "2024-12-31 00:00:00"},
        {"SELECT TRY_CONVERT(varchar(3), Importe) FROM CAJA WHERE ID = 2", "NULL"},
        {"SELECT TRY_CONVERT(varchar(10), Importe) FROM CAJA WHERE ID = 2", "12356.00"},
        {"SELECT CASE WHEN TRY_CAST(Nombre AS int) IS NULL THEN 'texto' ELSE 'numero' END FROM CAJA WHERE ID = 1", "texto"},
        {"SELECT COUNT(*) FROM CAJA WHERE TRY_CONVERT(int, Nombre) IS NULL", "2"},
        {"SELECT TRY_CAST('1' AS no_such_type)", "error 243"},
        // the plain conversion still fails
        {"SELECT CAST('x' AS int)", "error 245"},
    });
}

// Data type synonyms (Transact-SQL): dec is decimal.
// https://learn.microsoft.com/sql/t-sql/data-types/data-type-synonyms-transact-sql
// money and smallmoney (Transact-SQL): a value may be written with a
// currency symbol before it; CAST and CONVERT: a money text may carry commas.
// https://learn.microsoft.com/sql/t-sql/data-types/money-and-smallmoney-transact-sql
TEST_F(EngineSqlServerValues, DecIsDecimalAndMoneyTextsTakeTheCurrencySign)
{
    expectAnswers({
        {"SELECT CONVERT(varchar(10), CAST(1.567 AS dec(5,2)))", "1.57"},
        {"SELECT CONVERT(dec(5,2), '3.145')", "3.15"},
        {"SELECT CAST(1.5 AS dec)", "2"},
        {"SELECT CAST(123456 AS dec(5,2))", "error 8115"},
        {"CREATE TABLE PESOS (a dec(5,2), b DEC, c int)", "-1 rows"},
        {"INSERT INTO PESOS VALUES (1.234, 2.6, 1)", "1 rows"},
        {"SELECT CONVERT(varchar(10), a) + ' ' + CONVERT(varchar(10), b) FROM PESOS", "1.23 3"},
        // a column or an alias called dec stays a name
        {"CREATE TABLE DECS (dec int)", "-1 rows"},
        {"INSERT INTO DECS (dec) VALUES (7)", "1 rows"},
        {"SELECT dec FROM DECS", "7"},
        {"SELECT c AS dec FROM PESOS", "1"},
        {"SELECT $12.5 + 1", "13.5"},
        {"SELECT CONVERT(varchar(10), $100)", "100.00"},
        {"SELECT -$1.23456", "-1.2346"},
        {"UPDATE CAJA SET Importe = $7.5 WHERE ID = 1", "1 rows"},
        {"SELECT Importe FROM CAJA WHERE ID = 1", "7.5"},
        {"SELECT CAST('$123.12' AS money)", "123.12"},
        {"SELECT CONVERT(money, '$1,234.56')", "1234.56"},
        {"SELECT CAST('-$5' AS money)", "-5"},
        {"SELECT CAST('\xe2\x82\xac" "7.25' AS smallmoney)", "7.25"},
        {"SELECT CAST('$' AS money)", "0"},
        {"SELECT CAST('$abc' AS money)", "error 8114"},
        // only money takes them
        {"SELECT CAST('$5' AS int)", "error 245"},
        {"SELECT CAST('$5' AS decimal(5,2))", "error 8114"},
    });
}

// DATENAME (Transact-SQL) gives the names of the session's language; the
// program's login is Spanish (sys.syslanguages: Enero..Diciembre,
// Lunes..Domingo, DATEFIRST 1), every other part as its number.
// https://learn.microsoft.com/sql/t-sql/functions/datename-transact-sql
// https://learn.microsoft.com/sql/relational-databases/system-compatibility-views/sys-syslanguages-transact-sql
TEST_F(EngineSqlServerValues, DatenameInTheLoginsLanguage)
{
    expectAnswers({
        {"SELECT DATENAME(month, Alta) FROM CAJA ORDER BY ID", "Mayo;Mayo"},
        {"SELECT DATENAME(weekday, Alta) FROM CAJA ORDER BY ID", "Jueves;S\xc3\xa1" "bado"},
        {"SELECT DATENAME(dw, '2024-05-08')", "Mi\xc3\xa9rcoles"},
        {"SELECT DATENAME(dw, '2024-05-12')", "Domingo"},
        {"SELECT DATENAME(mm, '2024-01-15')", "Enero"},
        {"SELECT DATENAME(m, '2024-12-15')", "Diciembre"},
        {"SELECT DATENAME(year, Alta) FROM CAJA WHERE ID = 1", "2024"},
        {"SELECT DATENAME(day, '2024-12-01')", "1"},
        {"SELECT DATENAME(week, '2024-05-09')", "19"},
        {"SELECT DATENAME(quarter, '2024-05-09')", "2"},
        {"SELECT DATENAME(hour, Alta) FROM CAJA WHERE ID = 2", "8"},
        {"SELECT DATENAME(month, NULL)", "NULL"},
        {"SELECT DATENAME(month, Alta) + ' ' + DATENAME(year, Alta) FROM CAJA WHERE ID = 1", "Mayo 2024"},
        {"SELECT DATENAME(nothing, Alta) FROM CAJA", "error 155"},
        // the number of a day of the week counts from Monday
        {"SELECT DATEPART(dw, '2024-05-12')", "7"},
    });
}

// A number or date where a text function wants text is converted as CAST
// to varchar does: money in style 0 (no commas, two decimals), a decimal
// with its scale, a datetime in style 0.
// https://learn.microsoft.com/sql/t-sql/functions/cast-and-convert-transact-sql
// https://learn.microsoft.com/sql/t-sql/functions/ltrim-transact-sql
TEST_F(EngineSqlServerValues, TextFunctionsOfMoneyDecimalsAndDatesReadTheirText)
{
    expectAnswers({
        {"SELECT LTRIM(Importe) FROM CAJA WHERE ID = 2", "12356.00"},
        {"SELECT RTRIM(Importe) FROM CAJA WHERE ID = 1", "1.56"},
        {"SELECT LTRIM(CAST(12356 AS money))", "12356.00"},
        {"SELECT LEN(Importe) FROM CAJA WHERE ID = 2", "8"},
        {"SELECT LEFT(Cost, 4) FROM CAJA WHERE ID = 1", "12.5"},
        {"SELECT RIGHT(Cost, 2) FROM CAJA WHERE ID = 1", "50"},
        {"SELECT RTRIM(Alta) FROM CAJA WHERE ID = 1", "May  9 2024 10:20AM"},
        {"SELECT UPPER(Alta) FROM CAJA WHERE ID = 2", "MAY 11 2024  8:05AM"},
        {"SELECT SUBSTRING(Importe, 1, 5) FROM CAJA WHERE ID = 2", "12356"},
        {"SELECT REPLACE(Importe, '.', ',') FROM CAJA WHERE ID = 2", "12356,00"},
        // texts and integers are as they were
        {"SELECT LTRIM(RTRIM(Nombre)) FROM CAJA WHERE ID = 1", "abc"},
        {"SELECT LEN(Cant) FROM CAJA WHERE ID = 1", "1"},
        {"SELECT RTRIM(Codigo) + '|' FROM CAJA WHERE ID = 1", "A1|"},
    });
}

// LEFT, RIGHT, SUBSTRING, REPLICATE (Transact-SQL) take their lengths as
// int: a value past int's range is error 8115 ("Arithmetic overflow error
// converting expression to data type int.").
// https://learn.microsoft.com/sql/t-sql/functions/left-transact-sql
// https://learn.microsoft.com/sql/t-sql/functions/substring-transact-sql
TEST_F(EngineSqlServerValues, LengthsPastIntsRangeFail)
{
    expectAnswers({
        {"SELECT LEFT('abc', 3000000000)", "error 8115"},
        {"SELECT RIGHT('abc', 2147483648)", "error 8115"},
        {"SELECT SUBSTRING('abc', 1, 3000000000)", "error 8115"},
        {"SELECT SUBSTRING('abc', -2147483649, 5)", "error 8115"},
        {"SELECT REPLICATE('a', 4000000000)", "error 8115"},
        {"SELECT LEFT('abc', 2147483647)", "abc"},
        {"SELECT SUBSTRING('abc', -2147483648, 2147483647)", ""},
        {"SELECT LEFT('abc', 2.7)", "ab"},
    });
    QString message;
    try {
        long n = 0;
        engine.execute(QStringLiteral("SELECT LEFT(Nombre, 3000000000) FROM CAJA"), &n);
    } catch (const ado::EngineFailure &f) {
        message = f.errors().at(0).description;
    }
    EXPECT_EQ(message.toStdString(), "Arithmetic overflow error converting expression to data type int.");
}

// ISNULL (Transact-SQL): the result has the type of the first argument; the
// replacement is converted to it, so ISNULL(varchar, 0) is the text '0'.
// https://learn.microsoft.com/sql/t-sql/functions/isnull-transact-sql
TEST_F(EngineSqlServerValues, IsnullTakesItsFirstArgumentsType)
{
    expectAnswers({
        {"SELECT ID FROM CAJA WHERE ISNULL(Nombre, 0) = '0'", "2"},
        {"SELECT ISNULL(Nombre, 0) + 'x' FROM CAJA WHERE ID = 2", "0x"},
        {"SELECT ISNULL(Nombre, 12345678901) FROM CAJA WHERE ID = 2", "1234567890"},
        {"SELECT ID FROM CAJA WHERE ISNULL(Codigo, 7) = '7'", "2"},
        {"SELECT ISNULL(Cant, '7') + 1 FROM CAJA WHERE ID = 2", "8"},
        {"SELECT ISNULL(Cant, 'x') FROM CAJA WHERE ID = 2", "error 245"},
        {"SELECT ISNULL(Cost, '1.5') * 2 FROM CAJA WHERE ID = 2", "3"},
    });
}

// IDENTITY (Property): the increment may be negative; TRUNCATE TABLE
// (Transact-SQL): the identity counter goes back to the column's seed.
// https://learn.microsoft.com/sql/t-sql/statements/create-table-transact-sql-identity-property
// https://learn.microsoft.com/sql/t-sql/statements/truncate-table-transact-sql
TEST_F(EngineSqlServerValues, IdentityCountsByItsIncrementAndTruncateStartsAgainAtTheSeed)
{
    expectAnswers({
        {"CREATE TABLE BAJA (id int IDENTITY(10,-1) PRIMARY KEY, v varchar(5))", "-1 rows"},
        {"INSERT INTO BAJA (v) VALUES ('a')", "1 rows"},
        {"INSERT INTO BAJA (v) VALUES ('b')", "1 rows"},
        {"INSERT INTO BAJA (v) SELECT 'c'", "1 rows"},
        {"SELECT id FROM BAJA ORDER BY v", "10;9;8"},
        {"SELECT @@IDENTITY", "8"},
        {"TRUNCATE TABLE BAJA", "3 rows"},
        {"INSERT INTO BAJA (v) VALUES ('d')", "1 rows"},
        {"SELECT id FROM BAJA", "10"},
        {"CREATE TABLE ALTA (id int IDENTITY(1,1), v varchar(5))", "-1 rows"},
        {"INSERT INTO ALTA (v) VALUES ('a'), ('b')", "2 rows"},
        {"TRUNCATE TABLE dbo.ALTA", "2 rows"},
        {"INSERT INTO ALTA (v) VALUES ('c')", "1 rows"},
        {"SELECT id FROM ALTA", "1"},
        {"SELECT @@ROWCOUNT", "1"},
        {"CREATE TABLE SALTO (id int IDENTITY(100,5), v varchar(5))", "-1 rows"},
        {"INSERT INTO SALTO (v) VALUES ('a')", "1 rows"},
        {"INSERT INTO SALTO (v) VALUES ('b')", "1 rows"},
        {"TRUNCATE TABLE SALTO", "2 rows"},
        {"INSERT INTO SALTO (v) VALUES ('c')", "1 rows"},
        {"INSERT INTO SALTO (v) VALUES ('d')", "1 rows"},
        {"SELECT id FROM SALTO ORDER BY v", "100;105"},
        // a table without an identity empties as before
        {"TRUNCATE TABLE CAJA", "2 rows"},
        {"SELECT COUNT(*) FROM CAJA", "0"},
    });
}

// Unique constraints and check constraints: a UNIQUE constraint allows
// NULL, but only one per column (per key, NULL counting as a value), 2627.
// https://learn.microsoft.com/sql/relational-databases/tables/unique-constraints-and-check-constraints
TEST_F(EngineSqlServerValues, UniqueConstraintTakesOneNull)
{
    expectAnswers({
        {"CREATE TABLE TARJETA (Numero int NULL UNIQUE, Titular varchar(10))", "-1 rows"},
        {"INSERT INTO TARJETA VALUES (NULL, 'a')", "1 rows"},
        {"INSERT INTO TARJETA VALUES (NULL, 'b')", "error 2627"},
        {"INSERT INTO TARJETA VALUES (1, 'c'), (2, 'd')", "2 rows"},
        {"UPDATE TARJETA SET Numero = NULL WHERE Numero = 1", "error 2627"},
        {"UPDATE TARJETA SET Titular = 'z' WHERE Numero IS NULL", "1 rows"},
        {"INSERT INTO TARJETA VALUES (3, 'e'), (NULL, 'f')", "error 2627"},
        {"SELECT COUNT(*) FROM TARJETA", "3"},
        {"CREATE TABLE CUPO (Tienda int NULL, Caja varchar(5) NULL, Tope int, CONSTRAINT UQ_CUPO UNIQUE (Tienda, Caja))",
         "-1 rows"},
        {"INSERT INTO CUPO VALUES (NULL, 'k', 1)", "1 rows"},
        // the key's text compares as its column does: K is k
        {"INSERT INTO CUPO VALUES (NULL, 'K', 2)", "error 2627"},
        {"INSERT INTO CUPO VALUES (NULL, 'j', 3), (1, NULL, 4), (NULL, NULL, 5)", "3 rows"},
        {"INSERT INTO CUPO VALUES (NULL, NULL, 6)", "error 2627"},
        {"UPDATE CUPO SET Tope = Tope + 1", "4 rows"},
        {"SELECT SUM(Tope) FROM CUPO", "17"},
    });
    QString message;
    try {
        long n = 0;
        engine.execute(QStringLiteral("INSERT INTO CUPO VALUES (1, NULL, 9)"), &n);
    } catch (const ado::EngineFailure &f) {
        message = f.errors().at(0).description;
    }
    EXPECT_EQ(message.toStdString(), "Violation of UNIQUE KEY constraint 'UQ_CUPO'. Cannot insert duplicate key in object "
                                     "'dbo.CUPO'. The duplicate key value is (1, <NULL>).");
}

// Precision, scale, and length (Transact-SQL): a UNION's decimal column has
// scale max(s1, s2) and max(p1 - s1, p2 - s2) whole digits, so no branch's
// value is rounded or overflows.
// https://learn.microsoft.com/sql/t-sql/data-types/precision-scale-and-length-transact-sql
TEST_F(EngineSqlServerValues, UnionOfDecimalsTakesEveryBranchsDigits)
{
    expectAnswers({
        {"SELECT CAST(1.5 AS decimal(5,1)) UNION ALL SELECT CAST(12345.25 AS decimal(10,2))", "1.5;12345.25"},
        {"SELECT CAST(123.456 AS decimal(6,3)) UNION ALL SELECT CAST(1234567.8 AS decimal(8,1))", "123.456;1234567.8"},
        {"SELECT CAST(Cost AS decimal(5,1)) FROM CAJA WHERE ID = 1 UNION ALL SELECT CAST(2.25 AS decimal(5,2))",
         "12.5;2.25"},
        {"SELECT x FROM (SELECT CAST(1.5 AS decimal(5,1)) AS x UNION ALL SELECT CAST(12345.25 AS decimal(10,2))) t "
         "ORDER BY x", "1.5;12345.25"},
    });
}

} // namespace
