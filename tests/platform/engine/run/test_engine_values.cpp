// Values as SQL Server stores and computes them: money and decimals rounded
// to the column's scale on every write, overflow and division by zero as
// errors that write nothing, datetime in steps of 1/300 s, conversions to
// text and numbers, CONVERT's datetime styles, SUBSTRING's count and the
// error numbers of dates and numbers.
#include "tests/platform/engine/EngineCases.h"

namespace {

// ART's two rows carry most of the cases: row 1 has a value in each column, row 2 has zeros and a
// NULL Alta, so a division by Cant works on the first and fails on the second. ART_H has ART's
// columns in the same order, so INSERT ... SELECT * fits it, but no key, so it can take ID 1
// twice. The widths in TA_MONEDAS stand both in the types and in CHECKs on length(). Changing a
// number here changes expected answers in several tests.
const char *const kFixture = R"SQL(
CREATE TABLE ta_cotizacion (fecha_hora datetime COLLATE SQLDATE NOT NULL, Moneda1 money, moneda2 money,
  CONSTRAINT PK_ta_cotizacion PRIMARY KEY (fecha_hora));
CREATE TABLE ART (ID INTEGER PRIMARY KEY, Cost decimal(14,2), Tasa numeric(5,2), Precio money, Cant int,
  Alta datetime COLLATE SQLDATE, Peso float);
CREATE TABLE TA_MONEDAS (CODIGO char(4) COLLATE SQLSRV NOT NULL CONSTRAINT CK_LEN_CODIGO CHECK (length(CODIGO) <= 4),
  DESCRIPCION varchar(10) COLLATE SQLSRV CONSTRAINT CK_LEN_DESCRIPCION CHECK (length(DESCRIPCION) <= 10),
  CONSTRAINT PK_TA_MONEDAS PRIMARY KEY (CODIGO));
CREATE TABLE ART_H (ID int, Cost decimal(14,2), Tasa numeric(5,2), Precio money, Cant int, Alta datetime, Peso float);
CREATE VIEW V_ART AS SELECT * FROM ART;
INSERT INTO ART VALUES (1, 1234.5, 10, 100, 3, '2006-04-18 09:58:04.570', 2.5), (2, 0, 0, 0, 0, NULL, 0);
INSERT INTO TA_MONEDAS VALUES ('US', 'Dolar'), ('EU', 'Euro');
)SQL";

// The tests write to the tables and expect the rows above as their start, so they lean on
// GoogleTest making a new object, and calling SetUp, for each TEST_F. What one test writes must
// not be counted on in another.
class EngineValues : public enginecases::EngineOnFixture {
protected:
    void SetUp() override { open(kFixture); }
};

// Each write is followed by a read of the same column, because the rounding is to be seen in what
// was stored and not only in what an expression gives. The writes come by VALUES, by UPDATE, by
// INSERT ... SELECT with and without a column list, and by UNION ALL, since each form has to apply
// the column's type.
TEST_F(EngineValues, ExactNumbersRoundToTheColumnsScaleOnWrite)
{
    // The pairs depend on their order, as later statements read what earlier ones wrote. Rows in
    // an answer are parted by ';'. Cost 1234.5 / 7 is 176.357..., kept as 176.36; Peso 2.5 / 3
    // becomes 0.83 in Cost but 0.8333 in Precio, which has four decimals. 1.005 must give 1.01: as
    // a binary double it lies just under 1.005, and rounding that double would give 1.00. Cant 3 *
    // 2.9 is 8.7 and is cut to 8, while 1.2345 * 1.5 = 1.85175 goes up to 1.8518.
    expectAnswers({
        {"INSERT INTO ta_cotizacion (fecha_hora, Moneda1, moneda2) VALUES ('20240131 23:59:59.999', 1.23456, 10)",
         "1 rows"},
        {"SELECT Moneda1 FROM ta_cotizacion", "1.2346"},
        {"UPDATE ART SET Cost = Cost / 7 WHERE ID = 1", "1 rows"},
        {"SELECT Cost FROM ART WHERE ID = 1", "176.36"},
        {"UPDATE ART SET Tasa = -2.675, Precio = 10.00005 WHERE ID = 2", "1 rows"},
        {"SELECT Tasa FROM ART WHERE ID = 2", "-2.68"},
        {"SELECT Precio FROM ART WHERE ID = 2", "10.0001"},
        // every row of an INSERT ... SELECT, and through a view
        {"INSERT INTO ART (ID, Cost, Precio) SELECT ID + 10, Peso / 3, Peso / 3 FROM ART", "2 rows"},
        {"SELECT Cost FROM ART WHERE ID > 10 ORDER BY ID", "0.83;0"},
        {"SELECT Precio FROM ART WHERE ID > 10 ORDER BY ID", "0.8333;0"},
        {"INSERT INTO ART_H (ID, Cost) SELECT TOP 1 ID, Peso / 3 AS c FROM ART ORDER BY ID", "1 rows"},
        {"INSERT INTO ART_H SELECT * FROM ART WHERE ID = 1", "1 rows"},
        {"INSERT INTO ART_H (ID, Precio) SELECT 7, 1.00005 UNION ALL SELECT 8, Peso / 7 FROM ART WHERE ID = 1",
         "2 rows"},
        {"SELECT Precio FROM ART_H WHERE ID IN (7, 8) ORDER BY ID", "1.0001;0.3571"},
        {"SELECT Cost FROM ART_H WHERE Cost IS NOT NULL ORDER BY Cost", "0.83;176.36"},
        {"UPDATE ART SET Cost = '12.345' WHERE ID = 2", "1 rows"},
        {"SELECT Cost FROM ART WHERE ID = 2", "12.35"},
        // a decimal SQLite holds as an integer still divides exactly
        {"UPDATE ART SET Cost = 1234 WHERE ID = 2", "1 rows"},
        {"UPDATE ART SET Tasa = Cost / 1000, Precio = Cost / 7 WHERE ID = 2", "1 rows"},
        {"SELECT CONVERT(varchar, Tasa) + ' ' + CONVERT(varchar, Precio) FROM ART WHERE ID = 2", "1.23 176.29"},
        // without a column list, the columns in order
        {"INSERT INTO ART VALUES (20, 1.005, 1.005, 1.00005, 1, NULL, 1)", "1 rows"},
        {"SELECT CONVERT(varchar, Cost) + ' ' + CONVERT(varchar, Tasa) FROM ART WHERE ID = 20", "1.01 1.01"},
        {"SELECT Precio FROM ART WHERE ID = 20", "1.0001"},
        // an integer column takes the whole part
        {"UPDATE ART SET Cant = Cant * 2.9 WHERE ID = 1", "1 rows"},
        {"SELECT Cant FROM ART WHERE ID = 1", "8"},
        {"UPDATE ART SET Cant = -7.5 WHERE ID = 1", "1 rows"},
        {"SELECT Cant FROM ART WHERE ID = 1", "-7"},
        {"UPDATE ART SET Cant = 3000000000 WHERE ID = 1", "error 8115"},
        // half away from zero at the scale, on the value as written
        {"UPDATE ART SET Cost = 2.345, Tasa = 1.005 WHERE ID = 2", "1 rows"},
        {"SELECT CONVERT(varchar, Cost) + ' ' + CONVERT(varchar, Tasa) FROM ART WHERE ID = 2", "2.35 1.01"},
        {"UPDATE ART SET Cost = -0.005 WHERE ID = 2", "1 rows"},
        {"SELECT Cost FROM ART WHERE ID = 2", "-0.01"},
        {"UPDATE ART SET Precio = Precio * Precio WHERE ID = 1", "1 rows"},
        {"SELECT Precio FROM ART WHERE ID = 1", "10000"},
        {"UPDATE ART SET Precio = CAST(1.2345 AS money) * CAST(1.5 AS money) WHERE ID = 2", "1 rows"},
        {"SELECT Precio FROM ART WHERE ID = 2", "1.8518"},
    });
}

// A refused statement has to leave the rows as they were, which the SELECTs after the failures
// rely on: SUM(Tasa) / 3 is 3.333333 only because no row 30 got in and Tasa is still 10 and 0.
TEST_F(EngineValues, OverflowAndDivisionByZeroFailAndWriteNothing)
{
    // The limit is tested after rounding: 999.995 becomes 1000.00, one step past the 999.99 that
    // numeric(5,2) can hold. decimal(14,2) leaves twelve digits before the point, so a 1 with
    // twelve zeros is too long. Integers divide as integers from left to right: 7 / 2 * 2 is 3 * 2
    // = 6. The divisor's type sets the decimals of a decimal quotient, so dividing by the literal
    // 3 gives six of them and by CAST(3 AS int) thirteen. Money is worked out to four decimals but
    // written as text with two: 2 * 1.2346 = 2.4692 reads 2.47.
    expectAnswers({
        {"UPDATE ART SET Cost = 1000000000000 WHERE ID = 1", "error 8115"},
        {"INSERT INTO ART (ID, Tasa) VALUES (30, 999.995)", "error 8115"},
        {"INSERT INTO ART (ID, Tasa) VALUES (30, 'x')", "error 8114"},
        {"UPDATE ART SET Precio = 1e16", "error 8115"},
        // money ends inside its fifteenth digit
        {"UPDATE ART SET Precio = 922337203685478 WHERE ID = 1", "error 8115"},
        {"INSERT INTO ART (ID, Precio) VALUES (30, -922337203685478)", "error 8115"},
        {"UPDATE ART SET Precio = 922337203685477 WHERE ID = 2", "1 rows"},
        {"SELECT CAST(Precio AS decimal(15,0)) FROM ART ORDER BY ID", "100;922337203685477"},
        {"SELECT 1 / 0", "error 8134"},
        {"SELECT 5 % 0", "error 8134"},
        {"SELECT Cost / Cant FROM ART ORDER BY ID", "error 8134"},
        {"SELECT Peso / (Cant - Cant) FROM ART WHERE ID = 1", "error 8134"},
        // the first row divides, the second fails: the statement writes nothing
        {"UPDATE ART SET Cost = 100 / Cant", "error 8134"},
        {"SELECT Cost FROM ART ORDER BY ID", "1234.5;0"},
        {"SELECT COUNT(*) FROM ART WHERE Cost > 99999999999", "0"},
        // NULL divided by zero is NULL; the division rules are SQL Server's
        {"SELECT Cost / Cant FROM ART WHERE ID = 1", "411.5"},
        {"SELECT CAST(NULL AS int) / 0", "NULL"},
        {"SELECT 7 / 2 * 2", "6"},
        {"SELECT -7 / 2", "-3"},
        {"SELECT 2 * 3 / 4", "1"},
        {"SELECT 8 / 2 / 2", "2"},
        {"SELECT 7 % 3 + 10 / 4", "3"},
        {"SELECT CAST(100 AS money) / 3", "33.3333"},
        {"SELECT CAST(CAST(100 AS money) / 3 AS varchar(20))", "33.33"},
        {"SELECT Precio / 3 FROM ART WHERE ID = 1", "33.3333"},
        // a money or decimal expression is read at its scale
        {"SELECT CAST(1.1 AS money) * 3", "3.3"},
        {"SELECT SUM(Tasa) / 3 FROM ART", "3.333333"},
        {"SELECT 7 / 2", "3"},
        {"SELECT -7 % 3", "-1"},
        {"SELECT 7 % -3", "1"},
        {"SELECT CONVERT(varchar, 1.0 / 3)", "0.333333"},
        {"SELECT CONVERT(varchar, CAST(10 AS decimal(5,2)) / 3)", "3.333333"},
        {"SELECT CONVERT(varchar, CAST(10 AS decimal(5,2)) / CAST(3 AS int))", "3.3333333333333"},
        {"SELECT CONVERT(varchar, 10.00 / 3 + 1)", "4.333333"},
        {"SELECT CONVERT(varchar, CAST(1.5 AS decimal(5,2)) * CAST(2.25 AS decimal(5,2)))", "3.3750"},
        {"SELECT CONVERT(varchar, CAST(2 AS money) * CAST(1.23456 AS money))", "2.47"},
        {"SELECT 1.0 * 0", "0"},
        {"SELECT 1 / 0.0", "error 8134"},
        {"SELECT CAST(1 AS float) / 0", "error 8134"},
    });
    // The same failure inside a transaction opened by the caller. execute is called directly here
    // so that the exception itself can be checked.
    long n = 0;
    engine.beginTrans();
    // Row 1 can be computed (100 / 3) and row 2 divides by zero, so a statement that wrote row by
    // row would already have changed row 1 when it failed.
    EXPECT_THROW(engine.execute("UPDATE ART SET Tasa = 100 / Cant", &n), ado::EngineFailure);
    // Committing instead of rolling back is the point: a rollback would hide a half-done UPDATE,
    // while the commit would make it lasting and the next SELECT would show it. The failed
    // statement must undo its own work and leave the transaction open for this call.
    engine.commitTrans();
    EXPECT_EQ(answer("SELECT Tasa FROM ART ORDER BY ID").toStdString(), "10;0");
}

// Covers the rounding of the fraction, the carry into the next day or month, and the line between
// the two date errors. A text that reads as a date but names no day in the calendar or the type's
// range gives 242 ('2024-02-30', '17520101'); one that can't be read as a date gives 241
// ('2024-13', 'abc').
TEST_F(EngineValues, DatetimeKeepsItsSteps)
{
    // To check a fraction, multiply by 300, round, and divide again: .005 is 1.5 steps, so 2,
    // shown as .007; .001 is 0.3, so 0; .998 is 299.4, so 299, shown as .997. .999 is 299.7 and
    // becomes a whole second, which carries 31 January into February. A compared text is rounded
    // too: .996 is 298.8 steps, hence 299, and equals the stored .997. Adding a month or year
    // keeps to the last day of a shorter month. For smalldatetime, 29.998 seconds still fall to
    // 10:29, and 30 go up to 10:30.
    expectAnswers({
        {"INSERT INTO ta_cotizacion (fecha_hora, Moneda1) VALUES ('20240131 23:59:59.999', 1)", "1 rows"},
        {"SELECT MONTH(fecha_hora) FROM ta_cotizacion", "2"},
        {"SELECT fecha_hora FROM ta_cotizacion", "2024-02-01 00:00:00"},
        {"SELECT CONVERT(varchar(23), CAST('2024-01-01 10:00:00.002' AS datetime), 121)", "2024-01-01 10:00:00.003"},
        {"SELECT CONVERT(varchar(23), CAST('2024-01-01 10:00:00.005' AS datetime), 121)", "2024-01-01 10:00:00.007"},
        {"SELECT CONVERT(varchar(23), CAST('2024-01-01 10:00:00.001' AS datetime), 121)", "2024-01-01 10:00:00.000"},
        {"SELECT CONVERT(varchar(23), DATEADD(ms, 111, '2024-01-01'), 121)", "2024-01-01 00:00:00.110"},
        {"SELECT CONVERT(varchar(23), DATEADD(ms, 1, '2024-01-01'), 121)", "2024-01-01 00:00:00.000"},
        {"UPDATE ART SET Alta = '31/12/2023 23:59:59.998' WHERE ID = 2", "1 rows"},
        {"SELECT Alta FROM ART WHERE ID = 2", "2023-12-31 23:59:59.997"},
        {"SELECT COUNT(*) FROM ART WHERE Alta = '2023-12-31 23:59:59.996'", "1"},
        {"SELECT CONVERT(varchar(23), CAST('2024-01-01 10:00:00.004' AS datetime), 121)", "2024-01-01 10:00:00.003"},
        {"SELECT CONVERT(varchar(23), CAST('2024-01-01 10:00:00.009' AS datetime), 121)", "2024-01-01 10:00:00.010"},
        {"SELECT CONVERT(varchar(23), CAST('2024-01-01T10:00:00.5' AS datetime), 121)", "2024-01-01 10:00:00.500"},
        {"SELECT CONVERT(varchar(23), CAST('Jan 31 2024 11:59PM' AS datetime), 121)", "2024-01-31 23:59:00.000"},
        {"SELECT CONVERT(varchar(23), DATEADD(month, 1, '2024-01-31'), 121)", "2024-02-29 00:00:00.000"},
        {"SELECT CONVERT(varchar(23), DATEADD(year, 1, '2024-02-29'), 121)", "2025-02-28 00:00:00.000"},
        {"SELECT CONVERT(varchar(23), DATEADD(month, -1, '2024-03-31'), 121)", "2024-02-29 00:00:00.000"},
        {"SELECT CONVERT(varchar(19), CAST('2024-01-01 10:29:29.998' AS smalldatetime), 120)", "2024-01-01 10:29:00"},
        {"SELECT CONVERT(varchar(19), CAST('2024-01-01 10:29:30' AS smalldatetime), 120)", "2024-01-01 10:30:00"},
        {"SELECT CAST('2024-02-30' AS datetime)", "error 242"},
        {"SELECT CAST('31/04/2024' AS datetime)", "error 242"},
        {"SELECT CONVERT(datetime, '02/30/2024', 101)", "error 242"},
        {"SELECT CAST('17520101' AS datetime)", "error 242"},
        {"SELECT CAST('2024-13' AS datetime)", "error 241"},
        {"SELECT CAST('abc' AS datetime)", "error 241"},
        {"UPDATE ART SET Alta = DATEADD(ms, 2, '2024-01-01') WHERE ID = 2", "1 rows"},
        {"SELECT CONVERT(varchar(23), Alta, 121) FROM ART WHERE ID = 2", "2024-01-01 00:00:00.003"},
    });
}

// A datetime as a float is its days since 1 January 1900, the time of day
// as the fraction (the day before is -1).
TEST_F(EngineValues, DatetimeAsFloatCountsDaysSince1900)
{
    // Noon on 1899-12-31 is day -1 plus half a day, so -0.5 and not -1.5. Row 1's time,
    // 09:58:04.570, is about 0.415 of a day, which is why its value lies between 38823.4 and
    // 38823.5 and why FLOOR leaves the bare day. The range is used there because the exact
    // fraction has no short decimal form. A NULL date stays NULL and does not become day 0.
    expectAnswers({
        {"SELECT CAST(CAST('2024-01-01 18:00' AS datetime) AS float)", "45290.75"},
        {"SELECT CONVERT(float, CAST('19000101' AS datetime))", "0"},
        {"SELECT CAST(CAST('1899-12-31 12:00' AS datetime) AS real)", "-0.5"},
        {"SELECT CAST(CAST('1900-01-02 06:00' AS smalldatetime) AS float)", "1.25"},
        {"SELECT FLOOR(CAST(Alta AS float)) FROM ART WHERE ID = 1", "38823"},
        {"SELECT CONVERT(float, Alta) FROM ART WHERE ID = 2", "NULL"},
        {"SELECT COUNT(*) FROM ART WHERE CAST(Alta AS float) > 38823.4 AND CAST(Alta AS float) < 38823.5", "1"},
    });
}

// datetime starts on 1 January 1753: an earlier date written into a
// datetime column, or compared with one, is refused (242) and writes
// nothing; the first day and the last instant are values.
TEST_F(EngineValues, DatetimeColumnsRefuseDatesBefore1753)
{
    // Slashed dates are read day first. The refused writes use VALUES, INSERT ... SELECT and
    // UPDATE, and the reads after them show that row 31 is missing and row 1 keeps its date.
    // Comparisons fail as well, instead of finding no rows. At the upper end .998 falls to .997
    // and so stays in the year 9999. The last count is 3, for rows 1, 32 and 33; row 2 has a NULL
    // Alta and does not match.
    expectAnswers({
        {"INSERT INTO ART (ID, Alta) VALUES (30, '1700-01-01')", "error 242"},
        {"INSERT INTO ART (ID, Alta) VALUES (30, '31/12/1752 23:59:59')", "error 242"},
        {"INSERT INTO ta_cotizacion (fecha_hora, Moneda1) VALUES ('17520101', 1)", "error 242"},
        {"INSERT INTO ART (ID, Alta) SELECT 31, '0001-01-01'", "error 242"},
        {"UPDATE ART SET Alta = '01/06/1600' WHERE ID = 1", "error 242"},
        {"SELECT COUNT(*) FROM ART WHERE Alta < '1700-01-01'", "error 242"},
        {"SELECT COUNT(*) FROM ART WHERE Alta BETWEEN '1/1/1700' AND '1/1/2000'", "error 242"},
        {"SELECT COUNT(*) FROM ART WHERE ID > 30", "0"},
        {"SELECT CONVERT(varchar(19), Alta, 120) FROM ART WHERE ID = 1", "2006-04-18 09:58:04"},
        {"INSERT INTO ART (ID, Alta) VALUES (32, '1753-01-01')", "1 rows"},
        {"INSERT INTO ART (ID, Alta) VALUES (33, '31/12/9999 23:59:59.998')", "1 rows"},
        {"SELECT Alta FROM ART WHERE ID >= 32 ORDER BY ID", "1753-01-01 00:00:00;9999-12-31 23:59:59.997"},
        {"SELECT COUNT(*) FROM ART WHERE Alta >= '1753-01-01'", "3"},
    });
}

// The same misfit gives different results by source and target type, so the cases come in near
// pairs. An integer too long for char or varchar becomes '*', yet for nvarchar it is an error, as
// is a decimal too long for varchar. An empty text is 0 as money but no decimal at all.
TEST_F(EngineValues, ConversionsToTextAndNumbers)
{
    // Overflow has three numbers here: 8115 for a number into int, 220 into tinyint, 248 for a
    // text into int. ROUND(748.58, -3) would be 1000, which the literal's own type, five digits
    // with two decimals, can't hold; Cost is decimal(14,2), so rounding 1234.5 to ten thousands
    // simply gives 0. A cast to int cuts (2.7 is 2), while one to decimal(5,0) rounds (2.5 is 3).
    // ISNULL takes the type of its first argument, so 'abcdef' is cut to three characters. In '5'
    // + 1 the integer's type wins and the sum is 6.
    expectAnswers({
        {"SELECT CAST(123.45 AS varchar(2))", "error 8115"},
        {"SELECT CAST(123 AS varchar(2))", "*"},
        {"SELECT CAST(25 AS char(1))", "*"},
        {"SELECT CAST(25 AS nvarchar(1))", "error 8115"},
        {"SELECT CAST('' AS decimal(10,2))", "error 8114"},
        {"SELECT CAST('' AS money)", "0"},
        {"SELECT CONVERT(varchar, 1234.50)", "1234.50"},
        {"SELECT CONVERT(varchar, CAST(1234.5 AS money) * 2)", "2469.00"},
        {"SELECT CONVERT(varchar, Precio * 20, 1) FROM ART WHERE ID = 1", "2,000.00"},
        {"SELECT CONVERT(varchar, CAST(1234.5 AS money), 1)", "1,234.50"},
        {"SELECT CONVERT(varchar(20), Cost + 1) FROM ART WHERE ID = 1", "1235.50"},
        {"SELECT ISNULL(CAST(NULL AS varchar(3)), 'abcdef')", "abc"},
        {"SELECT ISNULL(DESCRIPCION, 'x') FROM TA_MONEDAS WHERE CODIGO = 'US'", "Dolar"},
        {"SELECT CAST(3000000000 AS int)", "error 8115"},
        {"SELECT CAST(300 AS tinyint)", "error 220"},
        {"SELECT CAST('3000000000' AS int)", "error 248"},
        {"SELECT CAST(3000000000 AS bigint)", "3000000000"},
        {"SELECT ROUND(748.58, -3)", "error 8115"},
        {"SELECT ROUND(748.58, -2)", "700"},
        {"SELECT ROUND(Cost, -4) FROM ART WHERE ID = 1", "0"},
        {"SELECT CAST(1e10 AS int)", "error 8115"},
        {"SELECT CAST(2.7 AS int)", "2"},
        {"SELECT CAST(-2.7 AS int)", "-2"},
        {"SELECT CAST(2.5 AS decimal(5,0))", "3"},
        {"SELECT CAST(123.456 AS decimal(5,2))", "123.46"},
        {"SELECT CAST(1234.5 AS decimal(5,2))", "error 8115"},
        {"SELECT CAST(12345 AS varchar(3))", "*"},
        {"SELECT CAST(' 12 ' AS int)", "12"},
        {"SELECT CAST('1.5' AS int)", "error 245"},
        {"SELECT 'abc' + 1", "error 245"},
        {"SELECT '5' + 1", "6"},
        {"SELECT CAST(214748.3647 AS smallmoney)", "214748.3647"},
        {"SELECT CAST(214748.3648 AS smallmoney)", "error 8115"},
        {"SELECT CONVERT(varchar, CAST(1234567.891 AS money), 1)", "1,234,567.89"},
        {"SELECT CONVERT(varchar, CAST(1234.5 AS money), 2)", "1234.5000"},
        {"SELECT CONVERT(varchar(10), CAST(12.5 AS decimal(6,3)))", "12.500"},
    });
}

TEST_F(EngineValues, DatetimeStylesAndDefaultText)
{
    // Kept as SQL text because it is put into each statement in the loop. Its day is above 12, so
    // day and month can't be swapped unseen, its hour has one digit, which shows the padding, and
    // .570 is exactly 171 steps, so no rounding blurs the fraction.
    const char *d = "CAST('2006-04-18 09:58:04.570' AS datetime)";
    // Many styles come in pairs 100 apart that differ in the year's digits, as 3 (18/04/06) and
    // 103 (18/04/2006), but not all: 9 and 109, or 20 and 120, give the same text. The double
    // blanks belong to the answers: an hour below ten is padded to two places in styles such as 0,
    // 9 and 22. The fraction follows a colon in 9, 13 and 14, and a point in 21, 121 and 126.
    const std::vector<std::pair<int, const char *>> styles = {
        {0, "Apr 18 2006  9:58AM"},       {6, "18 Apr 06"},
        {7, "Apr 18, 06"},                {9, "Apr 18 2006  9:58:04:570AM"},
        {11, "06/04/18"},                 {13, "18 Apr 2006 09:58:04:570"},
        {14, "09:58:04:570"},             {22, "04/18/06  9:58:04 AM"},
        {24, "09:58:04"},                 {106, "18 Apr 2006"},
        {107, "Apr 18, 2006"},            {109, "Apr 18 2006  9:58:04:570AM"},
        {111, "2006/04/18"},              {113, "18 Apr 2006 09:58:04:570"},
        {114, "09:58:04:570"},            {126, "2006-04-18T09:58:04.570"},
        {127, "2006-04-18T09:58:04.570"}, {103, "18/04/2006"},
        {100, "Apr 18 2006  9:58AM"},      {101, "04/18/2006"},
        {104, "18.04.2006"},               {105, "18-04-2006"},
        {110, "04-18-2006"},               {112, "20060418"},
        {120, "2006-04-18 09:58:04"},      {121, "2006-04-18 09:58:04.570"},
        {1, "04/18/06"},                   {3, "18/04/06"},
        {4, "18.04.06"},                   {5, "18-04-06"},
        {8, "09:58:04"},                   {10, "04-18-06"},
        {12, "060418"},                    {102, "2006.04.18"},
        {108, "09:58:04"},                 {23, "2006-04-18"},
        {20, "2006-04-18 09:58:04"},       {21, "2006-04-18 09:58:04.570"},
    };
    // varchar(40) is wider than the longest text in the table, so nothing is cut and a difference
    // comes from the style alone. The style is added to the message because the compared texts
    // don't tell which entry failed.
    for (const auto &[style, text] : styles)
        EXPECT_EQ(answer(QStringLiteral("SELECT CONVERT(varchar(40), %1, %2)").arg(d).arg(style)).toStdString(), text)
            << style;
    // Without a style the text is that of style 0, also when the column is read through the view.
    // GETDATE() has no fixed answer, so only its shape is matched; the closing % lets the fraction
    // be present or not, since style 126 leaves it out when it is zero, as the 21:05:00 case
    // shows. 01:30 at +02:00 is 23:30 of the day before in UTC.
    expectAnswers({
        {"SELECT CAST(Alta AS nvarchar(30)) FROM ART WHERE ID = 1", "Apr 18 2006  9:58AM"},
        {"SELECT CONVERT(varchar, Alta) FROM V_ART WHERE ID = 1", "Apr 18 2006  9:58AM"},
        {"SELECT CONVERT(varchar(30), GETDATE(), 126) LIKE '____-__-__T__:__:__%'", "1"},
        {"SELECT CONVERT(varchar(19), CAST('2006-04-18 21:05:00' AS datetime), 126)", "2006-04-18T21:05:00"},
        {"SELECT CONVERT(varchar(30), CAST('2006-04-08 21:05:00' AS datetime), 100)", "Apr  8 2006  9:05PM"},
        // 127's Z belongs to a value with a zone (CAST and CONVERT, note 7):
        // a datetimeoffset is written in UTC, a datetime as it is
        {"SELECT CONVERT(nvarchar, Alta, 127) FROM ART WHERE ID = 1", "2006-04-18T09:58:04.570"},
        {"SELECT CONVERT(varchar(30), CAST('2006-04-18 01:30:00 +02:00' AS datetimeoffset), 127)",
         "2006-04-17T23:30:00Z"},
        // a text keeps its characters whatever it looks like
        {"SELECT CAST('2006-04-18' AS varchar(10))", "2006-04-18"},
    });
}

// What decides is whether the part beyond the width holds anything but blanks. If it does, the
// write fails with 8152; if not, the text is cut to the width and the blanks inside it stay.
TEST_F(EngineValues, TextWrittenPastTheWidthLosesOnlyBlanks)
{
    // 'Dolar' with 60 blanks keeps five of them and fills the ten places. LEN leaves trailing
    // blanks out and DATALENGTH counts them, so 'Peso' with 20 blanks is checked with DATALENGTH,
    // which gives 10. 'AR  x' fails in char(4) because its fifth character is not a blank. RTRIM
    // doesn't help 'Peso chileno', which is still 12 characters long.
    expectAnswers({
        {"UPDATE TA_MONEDAS SET DESCRIPCION = 'Dolar' + SPACE(60) WHERE CODIGO = 'US'", "1 rows"},
        {"SELECT '[' + DESCRIPCION + ']' FROM TA_MONEDAS WHERE CODIGO = 'US'", "[Dolar     ]"},
        {"INSERT INTO TA_MONEDAS VALUES ('GB  ', 'Libra          ')", "1 rows"},
        {"SELECT LEN(DESCRIPCION) FROM TA_MONEDAS WHERE CODIGO = 'GB'", "5"},
        {"UPDATE TA_MONEDAS SET DESCRIPCION = 'Dolar americano' WHERE CODIGO = 'US'", "error 8152"},
        {"UPDATE TA_MONEDAS SET DESCRIPCION = DESCRIPCION + 'abcdefgh' WHERE CODIGO = 'EU'", "error 8152"},
        {"INSERT INTO TA_MONEDAS VALUES ('AR  x', 'Peso')", "error 8152"},
        {"INSERT INTO TA_MONEDAS (CODIGO, DESCRIPCION) SELECT 'CL', 'Peso' + SPACE(20)", "1 rows"},
        {"SELECT DATALENGTH(DESCRIPCION) FROM TA_MONEDAS WHERE CODIGO = 'CL'", "10"},
        {"UPDATE TA_MONEDAS SET DESCRIPCION = RTRIM('Peso chileno  ') WHERE CODIGO = 'CL'", "error 8152"},
    });
}

// A NUL is a character of the text: one inside a value counts towards the
// width like any other (a pasted text or a service's answer may hold one).
TEST_F(EngineValues, ANulInsideATextCountsTowardsTheWidth)
{
    // The NUL is joined in as a QString because a literal read as a C string would end at it, and
    // the rest of the statement would be lost. That is also why these cases hold a QString and
    // have their own loop.
    const QString nul(QChar(0));
    // SQLite's length() stops at the first NUL, so the fixture's CHECK would count 'Do' and NUL
    // and 'lar americano' as 2 and let it in; the refusal must come from a count of the whole
    // text, here 16. The border is tested on EU: 2 + 1 + 9 = 12 characters are refused and 2 + 1 +
    // 7 = 10 are stored. The closing SELECTs need the earlier cases: two lengths mean that neither
    // INSERT added a row, and US still reads Dolar.
    const struct {
        QString statement;
        const char *answer;
    } cases[] = {
        {"UPDATE TA_MONEDAS SET DESCRIPCION = 'Do" + nul + "lar americano' WHERE CODIGO = 'US'", "error 8152"},
        {"INSERT INTO TA_MONEDAS VALUES ('AR', 'P" + nul + "eso argentino')", "error 8152"},
        {"UPDATE TA_MONEDAS SET DESCRIPCION = 'ab' + CHAR(0) + 'cdefghijk' WHERE CODIGO = 'EU'", "error 8152"},
        {"INSERT INTO TA_MONEDAS VALUES ('A" + nul + "BCD', 'x')", "error 8152"},
        {"UPDATE TA_MONEDAS SET DESCRIPCION = 'ab' + CHAR(0) + 'cdefghi' WHERE CODIGO = 'EU'", "1 rows"},
        {"SELECT LEN(DESCRIPCION) FROM TA_MONEDAS ORDER BY CODIGO", "10;5"},
        {"SELECT DESCRIPCION FROM TA_MONEDAS WHERE CODIGO = 'US'", "Dolar"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(answer(c.statement).toStdString(), c.answer) << c.statement.toStdString();
}

// The count runs from the given start even when that lies before the first character, so places 0
// and below use it up without giving any text.
TEST_F(EngineValues, SubstringCountsFromItsStart)
{
    // With -1 and 3 the places are -1, 0 and 1, which leaves 'a'; with -2 and 5 they are -2 to 2,
    // which leaves 'ab'. A start or a count past the end gives what there is, possibly an empty
    // text, and that differs from the NULL that a NULL argument gives. Only a negative count is an
    // error.
    expectAnswers({
        {"SELECT SUBSTRING('abcdef', -1, 3)", "a"},
        {"SELECT SUBSTRING('abcdef', -3, 3)", ""},
        {"SELECT SUBSTRING('abcdef', 0, 2)", "a"},
        {"SELECT SUBSTRING('abcdef', 5, 10)", "ef"},
        {"SELECT SUBSTRING('abcdef', 2, 3)", "bcd"},
        {"SELECT SUBSTRING('abcdef', 9, 3)", ""},
        {"SELECT SUBSTRING('abcdef', 2, -1)", "error 537"},
        {"SELECT SUBSTRING(NULL, 1, 1)", "NULL"},
        {"SELECT SUBSTRING('abcdef', 1, 0)", ""},
        {"SELECT SUBSTRING('abcdef', 0, 1)", ""},
        {"SELECT SUBSTRING('abcdef', -2, 5)", "ab"},
        {"SELECT SUBSTRING('abc', 2, 100000)", "bc"},
    });
}

// A comparison converts the text to the column's type, whichever side it stands on and whatever
// the operator, so the number follows the column: 245 for the int Cant, 8114 for the money Precio.
// '3' converts and finds row 1.
TEST_F(EngineValues, ErrorNumbersOfDatesAndNumbers)
{
    // DATEDIFF's result must fit an int, at most 2147483647. The 60 days from 1 January to 1 March
    // 2024 are 5184000 seconds, which fit, but 5184000000 milliseconds, which don't, hence 535;
    // one day in microseconds is too many as well. DATEADD gives 517 when the result leaves the
    // years 1753 to 9999 at either end, and 9810 for a unit that datetime can't add, although
    // DATEPART can read microseconds from one.
    expectAnswers({
        {"SELECT DATEADD(year, 9000, '2024-01-01')", "error 517"},
        {"SELECT ID FROM ART WHERE Cant = 'x'", "error 245"},
        {"SELECT ID FROM ART WHERE 'x' <> Cant", "error 245"},
        {"SELECT ID FROM ART WHERE Precio = 'x'", "error 8114"},
        {"SELECT ID FROM ART WHERE Cant = '3'", "1"},
        {"SELECT DATEDIFF(microsecond, '2024-01-01', '2024-01-01 00:00:01')", "1000000"},
        {"SELECT DATEDIFF(mcs, '2024-01-01', '2024-01-02')", "error 535"},
        {"SELECT DATEDIFF(ms, '2024-01-01', '2024-03-01')", "error 535"},
        {"SELECT DATEDIFF(second, '2024-01-01', '2024-03-01')", "5184000"},
        {"SELECT DATEPART(microsecond, CAST('2024-01-01 00:00:00.003' AS datetime))", "3000"},
        {"SELECT DATEADD(microsecond, 1, '2024-01-01')", "error 9810"},
        {"SELECT DATEADD(day, -1, '1753-01-01')", "error 517"},
        {"SELECT DATEADD(month, 1, '9999-12-15')", "error 517"},
        {"SELECT ID FROM ART WHERE Cant > 'abc'", "error 245"},
        {"UPDATE ART SET Cant = 'x' WHERE ID = 1", "error 245"},
        {"SELECT CAST(40000 AS smallint)", "error 220"},
        {"SELECT CAST(-1 AS tinyint)", "error 220"},
    });
}

} // namespace
