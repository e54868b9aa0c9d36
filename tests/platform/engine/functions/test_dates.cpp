// Dates as SQL Server reads them under day-month-year order: the literal
// forms, datetime columns compared, sorted, grouped and indexed as instants
// whatever form each value was written in, and text columns kept as written.
#include "tests/platform/engine/EngineCases.h"
#include "platform/engine/rewrite/rules/Dates.h"
#include "tests/support/ZonaHoraria.h"


namespace {

using enginecases::Case;

// Calls the reader directly, with no table behind it, and compares its result written back in
// storage form. "1/2/2024" is 1 February, but a leading four-digit year makes "2024/03/01" 1
// March. Bare digits go by their count: eight are year, month and day, six the same with a short
// year, four a year alone, and two ("12") are refused.
TEST(SqlServerDateLiterals, ReadsEveryFormUnderDayMonthYear)
{
    struct Form {
        const char *text;
        // The storage form has a fraction only when there is one, padded to three digits: 59.5
        // seconds come back as "59.500", and "10:22" gains ":00".
        const char *stored;  // "" when SQL Server refuses it
    };
    const Form forms[] = {
        {"15/03/24 10:22", "2024-03-15 10:22:00"},    // the entry log's form
        {"1/2/2024", "2024-02-01 00:00:00"},
        {"31-12-49", "2049-12-31 00:00:00"},          // two-digit years: 00-49 this century
        {"01.01.50", "1950-01-01 00:00:00"},
        {"29/02/2024 23:59:59.5", "2024-02-29 23:59:59.500"},
        {"20240301", "2024-03-01 00:00:00"},
        {"240301", "2024-03-01 00:00:00"},
        {"20240301 08:15", "2024-03-01 08:15:00"},
        {"2024", "2024-01-01 00:00:00"},
        {"2024-03-01", "2024-03-01 00:00:00"},
        {"2024/03/01 10:22", "2024-03-01 10:22:00"},
        {"2024-03-15T10:22:05", "2024-03-15 10:22:05"},
        {"2024-03-15T10:22:05.123", "2024-03-15 10:22:05.123"},
        {"  15/03/2024  ", "2024-03-15 00:00:00"},
        {"15 Mar 2024", "2024-03-15 00:00:00"},
        {"Mar 15 2024 10:22AM", "2024-03-15 10:22:00"},
        {"Mar 15 2024 12:05PM", "2024-03-15 12:05:00"},
        {"Jan  1 2024 12:00AM", "2024-01-01 00:00:00"},
        {"1 ene 2024", "2024-01-01 00:00:00"},
        {"15 marzo 2024 9:30", "2024-03-15 09:30:00"},
        {"Dic 24, 2024", "2024-12-24 00:00:00"},
        {"10:22:05:250", "1900-01-01 10:22:05.250"},   // a time alone, ":" before milliseconds
        {"10:22 PM", "1900-01-01 22:22:00"},
        {"31/02/2024", ""},
        {"2024-13-01", ""},
        {"13/13/2024", ""},
        {"12", ""},
        {"15/03", ""},
        {"24:00", ""},
        {"15/03/2024 10", ""},
        {"2024-03-01X", ""},
        {"1/2/345", ""},
        {"abc", ""},
        {"", ""},
    };
    for (const Form &f : forms) {
        const auto d = ado::ReadSqlServerDate(f.text, qsizetype(std::strlen(f.text)));
        // A refused form yields no date and becomes an empty string, which matches its "" entry; a
        // form accepted by mistake fails because its storage text is not empty.
        EXPECT_EQ(d ? ado::SqlDateStorageText(*d).toStdString() : std::string(), f.stored) << f.text;
    }
}

// Values written in several forms straight into the file, as other builds and
// tools may have left them.
const char *const kFixture = R"SQL(
CREATE TABLE ACCESOS (ID INTEGER PRIMARY KEY, Ingreso datetime COLLATE SQLDATE, Nota varchar(40) COLLATE SQLSRV);
CREATE INDEX IX_ACCESOS_Ingreso ON ACCESOS (Ingreso);
CREATE TABLE TA_CONFIGURACION (Clave varchar(40) COLLATE SQLSRV PRIMARY KEY, Valor varchar(255) COLLATE SQLSRV);
INSERT INTO ACCESOS (ID, Ingreso) VALUES (1, '15/03/24 10:22'), (2, '2024-04-01 09:00:00'),
  (3, '2024-03-01 00:00:00'), (4, '2023-11-30 23:59:59.500'), (5, '02/01/2024'), (6, NULL), (7, '01/03/2024');
INSERT INTO TA_CONFIGURACION VALUES ('HOY', '01/01/2024'), ('COMPACTA', '20240101');
CREATE TABLE ORDEN (ID INTEGER PRIMARY KEY, F datetime COLLATE SQLDATE);
INSERT INTO ORDEN (F) VALUES ('2024-13-01 00:00:00'), ('01/06/2024'), ('abc'), ('2023-13-01 00:00:00'),
  ('2024-01-01 00:00:00'), ('2024-06-01 00:00:00'), ('1/1/24 0:00');
)SQL";

// GoogleTest makes a new fixture object for each test and runs SetUp before its body. The tests
// need the rows as kFixture writes them: one moves row 2 to 1 March, while others expect it on 1
// April.
class DatesOnEngine : public enginecases::EngineOnFixture {
protected:
    void SetUp() override { open(kFixture); }
};

// Rows 3 and 7 hold the same instant in two forms, so they must match, group and index together:
// the six non-null values give COUNT(DISTINCT) 5 and one group of 2. Adding ID to the ORDER BY
// settles that tie. The NULL of row 6 sorts below every date, so it comes last under DESC.
TEST_F(DatesOnEngine, DatetimeColumnsCompareAsInstantsAgainstEveryLiteralForm)
{
    // Answers join rows with ";", give a count as "n rows" and a failure as "error" with its
    // number. Order matters here: the view must exist before the two queries that read it. It
    // keeps rows 1, 2, 3 and 7, and the bound of 1 April then drops row 2.
    expectAnswers({
        {"SELECT ID FROM ACCESOS WHERE Ingreso >= '01/03/2024' ORDER BY Ingreso, ID", "3;7;1;2"},
        {"SELECT ID FROM ACCESOS WHERE Ingreso = '2024-03-01' ORDER BY ID", "3;7"},
        {"SELECT ID FROM ACCESOS WHERE Ingreso = '20240301' ORDER BY ID", "3;7"},
        {"SELECT ID FROM ACCESOS WHERE Ingreso = N'2024-03-15T10:22:00'", "1"},
        {"SELECT ID FROM ACCESOS WHERE Ingreso = '2024-03-15 10:22'", "1"},
        {"SELECT ID FROM ACCESOS WHERE '15/3/2024 10:22' = Ingreso", "1"},
        {"SELECT a.ID FROM ACCESOS a WHERE a.Ingreso BETWEEN '1/3/24' AND '31/3/24 23:59' ORDER BY a.Ingreso, a.ID",
         "3;7;1"},
        {"SELECT ID FROM ACCESOS WHERE Ingreso IN ('01/03/2024', 'Mar 15 2024 10:22AM') ORDER BY ID", "1;3;7"},
        {"SELECT ID FROM ACCESOS WHERE Ingreso NOT IN ('01/03/2024') AND Ingreso < '1/4/2024' ORDER BY ID", "1;4;5"},
        {"SELECT COUNT(*) FROM ACCESOS WHERE Ingreso < '1/1/2024'", "1"},
        {"SELECT ID FROM ACCESOS WHERE Ingreso > '30/11/2023 23:59:59' AND Ingreso < '30/11/2023 23:59:59.6'", "4"},
        {"SELECT ID FROM ACCESOS ORDER BY Ingreso DESC, ID", "2;1;3;7;5;4;6"},
        {"SELECT COUNT(*) FROM ACCESOS GROUP BY Ingreso HAVING COUNT(*) > 1", "2"},
        {"SELECT COUNT(DISTINCT Ingreso) FROM ACCESOS", "5"},
        {"SELECT MAX(Ingreso) FROM ACCESOS", "2024-04-01 09:00:00"},
        {"SELECT CONVERT(varchar(19), MIN(Ingreso), 120) FROM ACCESOS WHERE Ingreso > '31/12/2023'",
         "2024-01-02 00:00:00"},
        // a date-valued expression on the other side
        {"SELECT ID FROM ACCESOS WHERE CONVERT(datetime, Ingreso) >= '15/03/2024' ORDER BY ID", "1;2"},
        {"SELECT ID FROM ACCESOS WHERE DATEADD(day, 1, Ingreso) = '2/3/2024' ORDER BY ID", "3;7"},
        // the functions read every stored form
        {"SELECT DATEPART(yy, Ingreso) FROM ACCESOS WHERE ID = 1", "2024"},
        {"SELECT CONVERT(varchar(10), Ingreso, 103) FROM ACCESOS WHERE ID = 1", "15/03/2024"},
        {"SELECT DATEDIFF(day, Ingreso, '2024-03-02') FROM ACCESOS WHERE ID = 7", "1"},
        {"SELECT Ingreso FROM ACCESOS WHERE ID = 5", "2024-01-02 00:00:00"},
        {"SELECT COUNT(*) FROM ACCESOS WHERE Ingreso = '31/02/2024'", "error 242"},
        // the condition of an IF, a view's column
        {"IF EXISTS (SELECT * FROM ACCESOS WHERE Ingreso = '15/03/24 10:22') SELECT 1 ELSE SELECT 0", "1"},
        {"CREATE VIEW V_ACCESOS AS SELECT ID, Ingreso FROM ACCESOS WHERE Ingreso >= '1/3/24'", "-1 rows"},
        {"SELECT ID FROM V_ACCESOS WHERE Ingreso < '1/4/2024' ORDER BY ID", "1;3;7"},
        {"SELECT v.ID FROM V_ACCESOS v JOIN ACCESOS a ON a.ID = v.ID WHERE v.Ingreso = '20240315 10:22' ", "1"},
    });
}

// ORDEN's rows take IDs 1 to 7 in insertion order. 5 and 7 are both 1 January and 2 and 6 both 1
// June, so ID breaks those ties; then come the three texts in text order: 4 ("2023-13..."), 1
// ("2024-13...") and 3 ("abc"). The same three are what the count finds above the last date.
TEST_F(DatesOnEngine, TextThatIsNoDateSortsAfterEveryDate)
{
    // Shaped like the storage form but no date (month 13): among the texts, not the dates.
    expectAnswers({
        {"SELECT ID FROM ORDEN ORDER BY F, ID", "5;7;2;6;4;1;3"},
        {"SELECT COUNT(*) FROM ORDEN WHERE F > '31/12/9999'", "3"},
    });
}

TEST_F(DatesOnEngine, ADateMinusANumberIsThatManyDaysBefore)
{
    // Row 2 starts at 2024-04-01 09:00. Usual precedence holds: "- 0.5 - 1" goes back to 21:00 on
    // 31 March and then a day more, while "- 2 * 3" takes away six days at once. The UPDATE moves
    // row 2, so it has to stay after the cases that expect 1 April.
    expectAnswers({
        {"SELECT Ingreso - 1 FROM ACCESOS WHERE ID = 2", "2024-03-31 09:00:00"},
        {"SELECT Ingreso - 0.5 - 1 FROM ACCESOS WHERE ID = 2", "2024-03-30 21:00:00"},
        {"SELECT Ingreso - 2 * 3 FROM ACCESOS WHERE ID = 2", "2024-03-26 09:00:00"},
        {"SELECT Ingreso - -1 FROM ACCESOS WHERE ID = 2", "2024-04-02 09:00:00"},
        {"SELECT CAST('2024-03-01' AS datetime) - 1", "2024-02-29 00:00:00"},
        {"SELECT DATEDIFF(day, GETDATE() - 7, GETDATE())", "7"},
        {"SELECT ID FROM ACCESOS WHERE Ingreso > CAST('2024-04-02' AS datetime) - 1 ORDER BY ID", "2"},
        {"SELECT COUNT(*) FROM ACCESOS WHERE Ingreso > GETDATE() - 1", "0"},
        {"UPDATE ACCESOS SET Ingreso = Ingreso - 31 WHERE ID = 2; SELECT Ingreso FROM ACCESOS WHERE ID = 2",
         "2024-03-01 09:00:00"},
        // numbers keep their own minus
        {"SELECT ID - 1 FROM ACCESOS WHERE ID = 2", "1"},
    });
}

TEST_F(DatesOnEngine, WritesStoreTheInstantAndTheIndexStaysWhole)
{
    // The later queries read what the first statements wrote. Row 10 gives the same kind of text
    // to both columns: Ingreso stores the instant, Nota keeps "16/03/24". Empty text becomes
    // 1900-01-01, but 'mañana' fails and leaves no row 12, so ID >= 8 lists four values.
    expectAnswers({
        {"INSERT INTO ACCESOS (ID, Ingreso) VALUES (8, '16/03/24 08:00'), (9, '20240316 09:30:00')", "2 rows"},
        {"INSERT INTO ACCESOS VALUES (10, '2024-03-16T10:00:00', '16/03/24')", "1 rows"},
        {"UPDATE ACCESOS SET Ingreso = '31/12/30 08:00', Nota = '31/12/30' WHERE ID = 6", "1 rows"},
        {"INSERT INTO ACCESOS (ID, Ingreso) VALUES (11, '')", "1 rows"},
        {"INSERT INTO ACCESOS (ID, Ingreso) VALUES (12, 'mañana')", "error 241"},
        {"SELECT CAST(Ingreso AS varchar(30)) FROM ACCESOS WHERE ID >= 8 ORDER BY ID",
         "Mar 16 2024  8:00AM;Mar 16 2024  9:30AM;Mar 16 2024 10:00AM;Jan  1 1900 12:00AM"},
        {"SELECT CONVERT(varchar(30), Ingreso, 120) FROM ACCESOS WHERE ID >= 8 ORDER BY ID",
         "2024-03-16 08:00:00;2024-03-16 09:30:00;2024-03-16 10:00:00;1900-01-01 00:00:00"},
        {"SELECT Nota FROM ACCESOS WHERE ID IN (6, 10) ORDER BY ID", "31/12/30;16/03/24"},
        {"SELECT ID FROM ACCESOS WHERE Ingreso >= '16/03/2024' AND Ingreso < '17/03/2024' ORDER BY Ingreso", "8;9;10"},
        {"SELECT Ingreso FROM ACCESOS WHERE ID = 6", "2030-12-31 08:00:00"},
    });
    // Runs on the raw SQLite handle. SQLite checks here that the index on Ingreso has an entry for
    // each row and keeps them in collation order, after the inserts and after row 6 went from NULL
    // to a date.
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(engine.handle(), "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "ok");
    sqlite3_finalize(st);
}

TEST_F(DatesOnEngine, TextColumnsKeepDateShapedTextByteForByte)
{
    // '01/01/2024' and '20240101' name the same day, yet each finds only the row written that way,
    // and '2024-01-01' finds none (an empty answer).
    expectAnswers({
        {"INSERT INTO TA_CONFIGURACION (Clave, Valor) VALUES ('X', '31/12/2030')", "1 rows"},
        {"SELECT Valor FROM TA_CONFIGURACION WHERE Clave = 'X'", "31/12/2030"},
        {"SELECT Clave FROM TA_CONFIGURACION WHERE Valor = '01/01/2024'", "HOY"},
        {"SELECT Clave FROM TA_CONFIGURACION WHERE Valor = '2024-01-01'", ""},
        {"SELECT Clave FROM TA_CONFIGURACION WHERE Valor = '20240101'", "COMPACTA"},
        {"UPDATE TA_CONFIGURACION SET Valor = '20240301 10:00' WHERE Clave = 'X'", "1 rows"},
        {"SELECT Valor FROM TA_CONFIGURACION WHERE Clave = 'X'", "20240301 10:00"},
    });
}

// Under a zone whose clocks skip from midnight to one on a September
// Sunday and go back on an April one (as in Chile), datetimes are still
// wall-clock times as SQL Server holds them: the skipped hour reads and
// converts, and arithmetic never crosses a change.
TEST_F(DatesOnEngine, DaylightSavingChangesMoveNoDatetime)
{
    // put back however the test ends
    testenv::ZonaQueSaltaMedianoche zona;
    // Rows 20 and 21 lie at the start of the skipped hour, 22 half an hour before it and 23 on the
    // night the clocks go back. Two hours after 23:30 must be 01:30 in both directions, and 23:00
    // to 02:00 must count 180 minutes, though only 120 pass on a real clock there. In the cast,
    // 45170.5 counts days from 1900-01-01, so the half is noon.
    expectAnswers({
        {"INSERT INTO ORDEN (ID, F) VALUES (20, '2023-09-03'), (21, '03/09/2023 00:30'), (22, '2023-09-02 23:30'), "
         "(23, '2023-04-01 23:30')",
         "4 rows"},
        {"SELECT F FROM ORDEN WHERE ID >= 20 ORDER BY ID",
         "2023-09-03 00:00:00;2023-09-03 00:30:00;2023-09-02 23:30:00;2023-04-01 23:30:00"},
        {"SELECT CONVERT(varchar(16), F, 120) FROM ORDEN WHERE ID = 21", "2023-09-03 00:30"},
        {"SELECT CONVERT(varchar(10), F, 103) FROM ORDEN WHERE ID = 20", "03/09/2023"},
        {"SELECT DATEADD(hour, 2, F) FROM ORDEN WHERE ID = 22", "2023-09-03 01:30:00"},
        {"SELECT DATEADD(hour, 2, F) FROM ORDEN WHERE ID = 23", "2023-04-02 01:30:00"},
        {"SELECT DATEADD(minute, 30, F) FROM ORDEN WHERE ID = 22", "2023-09-03 00:00:00"},
        {"SELECT DATEADD(day, 1, '2023-09-02 00:30')", "2023-09-03 00:30:00"},
        {"SELECT F + 1 FROM ORDEN WHERE ID = 22", "2023-09-03 23:30:00"},
        {"SELECT F - 0.5 FROM ORDEN WHERE ID = 20", "2023-09-02 12:00:00"},
        {"SELECT CAST(45170.5 AS datetime)", "2023-09-03 12:00:00"},
        {"SELECT CAST('2023-09-03 00:15' AS datetime)", "2023-09-03 00:15:00"},
        {"SELECT DATEDIFF(minute, '2023-09-02 23:00', '2023-09-03 02:00')", "180"},
        {"SELECT COUNT(*) FROM ORDEN WHERE F >= '3/9/2023' AND F < DATEADD(hour, 1, '3/9/2023')", "2"},
    });
    // The program gets the wall clock of every value, the skipped hour too.
    long n = 0;
    const ado::ResultSet rs = engine.execute(QStringLiteral("SELECT F FROM ORDEN WHERE ID IN (20, 21, 22) ORDER BY ID"), &n);
    // Stops the test before the rows are indexed if any is missing.
    ASSERT_EQ(rs.rows.size(), 3u);
    const QDateTime leidas[] = {rs.rows[0].at(0).toDateTime(), rs.rows[1].at(0).toDateTime(),
                                rs.rows[2].at(0).toDateTime()};
    // Midnight does not exist as a local time in this zone, so a local QDateTime could not serve
    // as the expected value; date and time are compared apart.
    EXPECT_EQ(leidas[0].date(), QDate(2023, 9, 3));
    EXPECT_EQ(leidas[0].time(), QTime(0, 0));
    EXPECT_EQ(leidas[1].time(), QTime(0, 30));
    // QDateTime equality compares instants, so the right wall clock held under UTC would fail
    // here.
    EXPECT_EQ(leidas[2], QDateTime(QDate(2023, 9, 2), QTime(23, 30))); // an ordinary one is a local time
}

} // namespace
