// Values that keep their SQL Server type on the embedded engine: a text
// compared with a number, a date or time written into its column, the
// computed columns the catalog lists and the names HAVING may read. Each
// table of cases states the documented answer and the page it is on.
#include "tests/platform/engine/EngineCases.h"

namespace {

const char *const kFixture = R"SQL(
CREATE TABLE VALS (ID int, Val varchar(10) COLLATE SQLSRV, Num int, Precio numeric(14,2), Nombre varchar(10) COLLATE SQLSRV);
INSERT INTO VALS VALUES (1, '12345', NULL, 1.5, 'uno'), (2, '007', 7, 7, 'dos'), (3, NULL, 1, NULL, 'tres');
CREATE TABLE MIXTO (ID int, Val varchar(10) COLLATE SQLSRV);
INSERT INTO MIXTO VALUES (1, '12345'), (2, '42-43');
CREATE TABLE NUMS (N int, Codigo varchar(10) COLLATE SQLSRV);
INSERT INTO NUMS VALUES (7, '7'), (12345, '12345');
CREATE TABLE FECHAS (ID int, D date COLLATE SQLDATE, T time(2) COLLATE SQLDATE, D2 datetime2 COLLATE SQLDATE,
  D3 datetime2(3) COLLATE SQLDATE, Dt datetime COLLATE SQLDATE, Texto varchar(30) COLLATE SQLSRV);
INSERT INTO FECHAS (ID, Dt, Texto) VALUES (1, '2024-05-09 10:20:30.997', '20240509 10:20:30.997');
)SQL";

class EngineTypedValues : public enginecases::EngineOnFixture {
protected:
    void SetUp() override { open(kFixture); }
};

// Data type precedence (Transact-SQL): an operator over two types converts
// the one of lower precedence to the other; the date and time types, int,
// decimal, money and float stand above every character type. A value that does not convert fails
// the statement (245, "Conversion failed when converting the varchar value
// ... to data type int").
// https://learn.microsoft.com/sql/t-sql/data-types/data-type-precedence-transact-sql
// https://learn.microsoft.com/sql/t-sql/functions/cast-and-convert-transact-sql (implicit conversions)
TEST_F(EngineTypedValues, TextBesideAHigherTypeIsConvertedToIt)
{
    expectAnswers({
        // WHERE, either side
        {"SELECT ID FROM VALS WHERE Val = 7", "2"},
        {"SELECT ID FROM VALS WHERE 7 = Val", "2"},
        {"SELECT ID FROM VALS WHERE Val > 50 ORDER BY ID", "1"},
        {"SELECT ID FROM VALS WHERE Val <> 7 ORDER BY ID", "1"},
        // to the constant's own numeric(2,1): '12345' does not fit it
        {"SELECT ID FROM VALS WHERE Val = 7.0", "error 8115"},
        {"SELECT ID FROM VALS WHERE Val = Num", "2"},
        {"SELECT ID FROM VALS WHERE Val = Precio", "2"},
        {"SELECT ID FROM VALS WHERE Val BETWEEN 5 AND 10", "2"},
        // a row that does not convert fails the statement
        {"SELECT ID FROM MIXTO WHERE Val = 12345", "error 245"},
        {"SELECT ID FROM MIXTO WHERE Val > 0", "error 245"},
        {"SELECT ID FROM VALS WHERE Nombre = 1", "error 245"},
        // JOIN ON, both ways round
        {"SELECT v.ID FROM VALS v JOIN NUMS n ON v.Val = n.N ORDER BY v.ID", "1;2"},
        {"SELECT n.N FROM NUMS n JOIN VALS v ON n.N = v.Val ORDER BY n.N", "7;12345"},
        {"SELECT n.N FROM NUMS n JOIN VALS v ON n.Codigo = v.Num ORDER BY n.N", "7"},
        // IN lists
        {"SELECT ID FROM VALS WHERE Val IN (7, 8)", "2"},
        {"SELECT ID FROM VALS WHERE Val NOT IN (7, 8) ORDER BY ID", "1"},
        {"SELECT ID FROM VALS WHERE Num IN ('007', '1') ORDER BY ID", "2;3"},
        {"SELECT ID FROM MIXTO WHERE Val IN (1, 2)", "error 245"},
        {"SELECT ID FROM VALS WHERE Val IN (SELECT N FROM NUMS) ORDER BY ID", "1;2"},
        {"SELECT N FROM NUMS WHERE N IN (SELECT Val FROM VALS) ORDER BY N", "7;12345"},
        {"SELECT N FROM NUMS WHERE N IN (SELECT Val FROM MIXTO)", "error 245"},
        {"SELECT ID FROM VALS WHERE Val = (SELECT MIN(N) FROM NUMS)", "2"},
        {"SELECT N FROM NUMS WHERE (SELECT Val FROM MIXTO WHERE ID = 2) = N", "error 245"},
        // a date above every text: '' is 1900-01-01
        {"SELECT CAST(ISNULL(D, '') AS varchar(30)) FROM FECHAS WHERE ID = 1", "1900-01-01"},
        {"SELECT CAST(COALESCE(D2, '') AS varchar(30)) FROM FECHAS WHERE ID = 1", "1900-01-01 00:00:00.0000000"},
        {"SELECT CONVERT(varchar(30), ISNULL(Dt, ''), 121) FROM FECHAS WHERE ID = 1", "2024-05-09 10:20:30.997"},
        {"SELECT CONVERT(varchar(30), CASE WHEN ID = 2 THEN Dt ELSE '' END, 121) FROM FECHAS WHERE ID = 1", "1900-01-01 00:00:00.000"},
        {"SELECT ID FROM FECHAS WHERE Texto = Dt", "1"},
        {"SELECT ID FROM FECHAS WHERE Texto IN (Dt)", "1"},
        {"SELECT COUNT(*) FROM FECHAS HAVING MAX(Dt) = '20240509 10:20:30.997'", "1"},
        // a variable has its declared type
        {"DECLARE @n int = 7; SELECT ID FROM VALS WHERE Val = @n", "2"},
        {"DECLARE @c varchar(5) = '007'; SELECT N FROM NUMS WHERE N = @c", "7"},
        // CASE: its operand against the WHEN values, its result by its branches
        {"SELECT ID FROM VALS WHERE CASE Val WHEN 7 THEN 1 ELSE 0 END = 1", "2"},
        {"SELECT CASE WHEN ID < 3 THEN Val ELSE 0 END FROM VALS WHERE ID < 3 ORDER BY ID", "12345;7"},
        {"SELECT CASE WHEN ID = 1 THEN Val ELSE 0 END FROM MIXTO ORDER BY ID", "12345;0"},
        {"SELECT CASE WHEN ID = 2 THEN Val ELSE 0 END FROM MIXTO ORDER BY ID", "error 245"},
        {"SELECT IIF(ID < 3, Val, 0) FROM VALS ORDER BY ID", "12345;7;0"},
        // ISNULL has its first argument's type, COALESCE the highest
        {"SELECT ID FROM VALS WHERE ISNULL(Val, Num) = 1", "3"},
        {"SELECT ID FROM VALS WHERE COALESCE(Val, Num) = 7", "2"},
        {"SELECT COALESCE(Val, Num) FROM VALS ORDER BY ID", "12345;7;1"},
        {"SELECT COALESCE(Val, 0) FROM MIXTO ORDER BY ID", "error 245"},
        // NULLIF compares so and gives its first value as it is
        {"SELECT NULLIF(Val, 7) FROM VALS WHERE ID < 3 ORDER BY ID", "12345;NULL"},
        {"SELECT NULLIF(Num, '007') FROM VALS WHERE ID > 1 ORDER BY ID", "NULL;1"},
        {"SELECT NULLIF(Val, 7) FROM MIXTO ORDER BY ID", "error 245"},
        {"SELECT ISNULL(Num, Nombre) FROM VALS WHERE ID = 1", "error 245"},
        // texts against texts stay texts; NULL matches nothing and fails nothing
        {"SELECT ID FROM VALS WHERE Val = '007'", "2"},
        {"SELECT ID FROM VALS WHERE Val = '7'", ""},
        {"SELECT ID FROM VALS WHERE Val = Nombre", ""},
        {"SELECT COUNT(*) FROM VALS WHERE Val = 99", "0"},
        // a number column against a text keeps the column's type
        {"SELECT ID FROM VALS WHERE Num = '007'", "2"},
        {"SELECT ID FROM VALS WHERE Num = 'x'", "error 245"},
        {"SELECT ID FROM VALS WHERE ABS(Num) = '7'", "2"},
    });
}

// date, time, datetime2 (Transact-SQL): a value written into a column has
// the column's type, as CAST to it gives it: a date keeps no time, a
// time(n) and a datetime2(n) keep n decimals (seven unless given), rounded.
// https://learn.microsoft.com/sql/t-sql/data-types/date-transact-sql
// https://learn.microsoft.com/sql/t-sql/data-types/time-transact-sql
// https://learn.microsoft.com/sql/t-sql/data-types/datetime2-transact-sql
TEST_F(EngineTypedValues, DatesAndTimesAreStoredAsTheirColumnsType)
{
    expectAnswers({
        {"INSERT INTO FECHAS (ID, D, T, D2, D3) VALUES (2, '2010-04-14T12:34:56.003', '15:45:00.004', '1066-10-14', "
         "'2024-01-01 10:00:00.1235')",
         "1 rows"},
        {"SELECT CAST(D AS varchar(30)) FROM FECHAS WHERE ID = 2", "2010-04-14"},
        {"SELECT CAST(T AS varchar(30)) FROM FECHAS WHERE ID = 2", "15:45:00.00"},
        {"SELECT CAST(D2 AS varchar(30)) FROM FECHAS WHERE ID = 2", "1066-10-14 00:00:00.0000000"},
        {"SELECT CAST(D3 AS varchar(30)) FROM FECHAS WHERE ID = 2", "2024-01-01 10:00:00.124"},
        // compared as the column's type
        {"SELECT ID FROM FECHAS WHERE D = '2010-04-14T08:00:00'", "2"},
        {"SELECT ID FROM FECHAS WHERE T = '15:45:00.001'", "2"},
        // UPDATE, a literal or another column's value; rounding carries
        {"UPDATE FECHAS SET D = Dt, T = Dt, D2 = '9999-12-31 23:59:59.9999999', D3 = Dt WHERE ID = 1", "1 rows"},
        {"SELECT CAST(D AS varchar(30)) FROM FECHAS WHERE ID = 1", "2024-05-09"},
        {"SELECT CAST(T AS varchar(30)) FROM FECHAS WHERE ID = 1", "10:20:31.00"},
        {"SELECT CAST(D2 AS varchar(30)) FROM FECHAS WHERE ID = 1", "9999-12-31 23:59:59.9999999"},
        {"SELECT CAST(D3 AS varchar(30)) FROM FECHAS WHERE ID = 1", "2024-05-09 10:20:30.997"},
        // and a datetime column takes them as datetimes, in 1/300 s
        {"UPDATE FECHAS SET Dt = D WHERE ID = 2", "1 rows"},
        {"SELECT CONVERT(varchar(30), Dt, 121) FROM FECHAS WHERE ID = 2", "2010-04-14 00:00:00.000"},
        {"UPDATE FECHAS SET Dt = CAST('2024-01-01 10:00:00.0061' AS datetime2) WHERE ID = 2", "1 rows"},
        {"SELECT CONVERT(varchar(30), Dt, 121) FROM FECHAS WHERE ID = 2", "2024-01-01 10:00:00.007"},
        {"UPDATE FECHAS SET Dt = CAST('2024-01-01' AS varchar(10)) WHERE ID = 2", "1 rows"},
        {"SELECT CONVERT(varchar(30), Dt, 121) FROM FECHAS WHERE ID = 2", "2024-01-01 00:00:00.000"},
        {"UPDATE FECHAS SET T = '23:59:59.996' WHERE ID = 1", "1 rows"},
        {"SELECT CAST(T AS varchar(30)) FROM FECHAS WHERE ID = 1", "00:00:00.00"},
        // INSERT ... SELECT and SELECT INTO
        {"INSERT INTO FECHAS (ID, D) SELECT 3, Dt FROM FECHAS WHERE ID = 1", "1 rows"},
        {"SELECT CAST(D AS varchar(30)) FROM FECHAS WHERE ID = 3", "2024-05-09"},
        {"SELECT ID, D, T, D2 INTO COPIA FROM FECHAS WHERE ID = 2", "1 rows"},
        {"SELECT CAST(T AS varchar(30)) FROM COPIA", "15:45:00.00"},
        {"SELECT CAST('2010-04-14T12:34:56' AS date) AS Dia INTO COPIA2", "1 rows"},
        {"SELECT CAST(Dia AS varchar(30)) FROM COPIA2", "2010-04-14"},
        // a datetime2 made text keeps its decimals
        {"SELECT CAST(CAST('1066-10-14' AS datetime2) AS varchar)", "1066-10-14 00:00:00.0000000"},
        {"DECLARE @d datetime2 = '1066-10-14'; SELECT CAST(@d AS varchar(30))", "1066-10-14 00:00:00.0000000"},
        {"SELECT CONVERT(varchar(30), D2) FROM FECHAS WHERE ID = 2", "1066-10-14 00:00:00.0000000"},
        {"SELECT CAST(CAST('2010-04-14T12:34:56.5' AS time) AS varchar(20))", "12:34:56.5000000"},
        // a text that is no date of the type fails as its conversion does
        {"UPDATE FECHAS SET D = 'mañana' WHERE ID = 1", "error 241"},
        {"UPDATE FECHAS SET T = '25:00' WHERE ID = 1", "error 241"},
    });
}

// A DEFAULT of a date or time column is a value of the column's type.
// https://learn.microsoft.com/sql/t-sql/data-types/datetime2-transact-sql
TEST_F(EngineTypedValues, ADateDefaultKeepsItsColumnsType)
{
    expectAnswers({
        {"CREATE TABLE VIGENCIA (ID int, Fin datetime2(7) DEFAULT '9999-12-31 23:59:59.9999999', "
         "Dia date DEFAULT '2010-04-14T12:34:56', Hora time(1) DEFAULT '15:45:00.04', Alta datetime DEFAULT "
         "'2010-04-14T12:34:56.001')",
         "-1 rows"},
        {"INSERT INTO VIGENCIA (ID) VALUES (1)", "1 rows"},
        {"SELECT CAST(Fin AS varchar(30)) FROM VIGENCIA", "9999-12-31 23:59:59.9999999"},
        {"SELECT CAST(Dia AS varchar(30)) FROM VIGENCIA", "2010-04-14"},
        {"SELECT CAST(Hora AS varchar(30)) FROM VIGENCIA", "15:45:00.0"},
        {"SELECT CONVERT(varchar(30), Alta, 121) FROM VIGENCIA", "2010-04-14 12:34:56.000"},
        // and added later, with the column or to one already there
        {"ALTER TABLE VIGENCIA ADD Cierre date DEFAULT '2011-05-06T07:08:09' WITH VALUES", "-1 rows"},
        {"SELECT CAST(Cierre AS varchar(30)) FROM VIGENCIA", "2011-05-06"},
        {"ALTER TABLE VIGENCIA ADD Hasta datetime2(2)", "-1 rows"},
        {"ALTER TABLE VIGENCIA ADD CONSTRAINT DF_Hasta DEFAULT '2011-05-06 07:08:09.12345' FOR Hasta", "-1 rows"},
        {"INSERT INTO VIGENCIA (ID) VALUES (2)", "1 rows"},
        {"SELECT CAST(Hasta AS varchar(30)) FROM VIGENCIA WHERE ID = 2", "2011-05-06 07:08:09.12"},
        {"SELECT CAST(Cierre AS varchar(30)) FROM VIGENCIA WHERE ID = 2", "2011-05-06"},
        // a table variable's and a variable's
        {"DECLARE @t TABLE (D date, T time(1)); INSERT INTO @t VALUES ('2010-04-14T12:34:56', '10:00:00.06'); "
         "SELECT CAST(D AS varchar(30)) + ' ' + CAST(T AS varchar(30)) FROM @t",
         "2010-04-14 10:00:00.1"},
        {"DECLARE @d date = '2010-04-14T12:34:56'; SELECT CAST(@d AS varchar(30))", "2010-04-14"},
        {"CREATE TABLE HOY (ID int, Dia date DEFAULT GETDATE(), Hora time(0) DEFAULT (GETDATE()))", "-1 rows"},
        {"INSERT INTO HOY (ID) VALUES (1)", "1 rows"},
        {"SELECT COUNT(*) FROM HOY WHERE CAST(Dia AS varchar(30)) = CONVERT(varchar(10), GETDATE(), 23)", "1"},
        {"SELECT LEN(CAST(Hora AS varchar(30))) FROM HOY", "8"},
    });
}

// INFORMATION_SCHEMA.COLUMNS lists every column of a table, computed ones
// among them, in their order.
// https://learn.microsoft.com/sql/relational-databases/system-information-schema-views/columns-transact-sql
TEST_F(EngineTypedValues, TheCatalogListsComputedColumns)
{
    expectAnswers({
        {"CREATE TABLE CALCULO (Cant int, Doble AS (Cant * 2), Nota varchar(5), Precio money, Total AS Cant * Precio, "
         "Etiqueta AS (Nota + 'x'), Vence AS (DATEADD(day, Cant, '20240101')))",
         "-1 rows"},
        {"SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = 'CALCULO' ORDER BY ORDINAL_POSITION",
         "Cant;Doble;Nota;Precio;Total;Etiqueta;Vence"},
        {"SELECT ORDINAL_POSITION FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = 'CALCULO' AND COLUMN_NAME = 'Nota'",
         "3"},
        // a computed column has its expression's type
        {"SELECT DATA_TYPE FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = 'CALCULO' ORDER BY ORDINAL_POSITION",
         "int;int;varchar;money;money;varchar;datetime"},
        {"INSERT INTO CALCULO (Cant, Nota, Precio) VALUES (3, 'ab', 1.5)", "1 rows"},
        {"CREATE TABLE PARES (A int, B AS (A * 2), C varchar(5)); INSERT INTO PARES VALUES (1, 'x'); SELECT B FROM PARES",
         "2"},
        {"SELECT Doble FROM CALCULO WHERE Etiqueta = 'ABX'", "6"},
        {"SELECT Total FROM CALCULO", "4.5"},
        {"SELECT Cant FROM CALCULO WHERE Vence = '2024-01-04'", "3"},
        {"SELECT COUNT(*) FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = 'CALCULO' AND COLUMN_NAME = 'Doble'", "1"},
    });
}

// HAVING is read before the select list: a select-list alias is no column
// there (207); ORDER BY, read after it, takes the alias.
// https://learn.microsoft.com/sql/t-sql/queries/select-transact-sql#logical-processing-order-of-the-select-statement
TEST_F(EngineTypedValues, HavingTakesNoSelectListAlias)
{
    expectAnswers({
        {"SELECT Num, COUNT(*) AS n FROM VALS GROUP BY Num HAVING n > 1", "error 207"},
        {"SELECT ID AS Clave FROM VALS WHERE Clave > 1", "error 207"},
        {"SELECT Num AS Cant, COUNT(*) FROM VALS GROUP BY Cant", "error 207"},
        {"SELECT Num, COUNT(*) n FROM VALS GROUP BY Num HAVING n > 1", "error 207"},
        {"SELECT Num, n = COUNT(*) FROM VALS GROUP BY Num HAVING (n > 1)", "error 207"},
        {"SELECT Num AS Cant FROM VALS GROUP BY Num HAVING Cant > 1", "error 207"},
        {"SELECT COUNT(*) FROM (SELECT Num, COUNT(*) AS n FROM VALS GROUP BY Num HAVING n > 0) x", "error 207"},
        // the columns themselves, an aggregate, and ORDER BY the alias
        {"SELECT COUNT(*) AS n FROM VALS GROUP BY Num HAVING COUNT(*) > 0 ORDER BY n", "1;1;1"},
        {"SELECT Num AS Cant FROM VALS GROUP BY Num HAVING Num > 1", "7"},
        {"SELECT v.Num AS n FROM VALS v GROUP BY v.Num HAVING v.Num > 1", "7"},
        {"SELECT ID AS VALS, STRING_AGG(Nombre, ',') WITHIN GROUP (ORDER BY Nombre) FROM VALS GROUP BY ID HAVING ID = 1",
         "1"},
        // an alias that is also a column of the table is that column, and
        // a subquery reads the outer query's columns
        {"SELECT MAX(ID) AS Num FROM VALS GROUP BY Num HAVING Num > 1", "2"},
        {"SELECT ID FROM VALS v WHERE EXISTS (SELECT n.N AS Num FROM NUMS n WHERE n.N = Num) ORDER BY ID", "2"},
    });
}

} // namespace
