// SQL Server functions and the SQLSRV collation registered on a raw handle.
#include "platform/engine/functions/SqliteFunctions.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Runs SQL text on an in-memory SQLite database carrying the engine's SQL Server functions and
// collation, and checks each answer as text. A test gets a fresh database from the fixture, lists
// statements with their expected answers in a table, and sends each through eval, which turns NULL
// and errors into text so that one comparison serves for all three outcomes. The collation test
// that needs stored rows goes through exec and column instead. The last test needs no database and
// calls the C++ date parser and formatters directly.
class SqlFns : public ::testing::Test {
protected:
    // The handle must be open before anything is registered on it. A failed ASSERT here leaves
    // SetUp at once, so registration never sees a bad handle, and GoogleTest then skips the test
    // body but still runs TearDown.
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        // SQLite keeps functions and collations per connection, so every new handle needs this
        // call before a statement names LEN, QV_CONVERT or SQLSRV.
        ado::RegisterSqliteFunctions(db);
    }
    // sqlite3_close refuses to close a connection that still has unfinalized statements, which is
    // why eval and column finalize theirs before returning. Closing a null handle does nothing.
    void TearDown() override { sqlite3_close(db); }

    // Value of a one-column query as text ("NULL" for a null, "ERR: msg" on failure).
    QString eval(const QString &sql)
    {
        // Stays null when preparing fails, so the early return below has nothing to finalize.
        sqlite3_stmt *st = nullptr;
        // Kept in a local because constData points into it while SQLite reads the statement. The
        // length -1 given below means up to the first NUL, so a case that needs a NUL character
        // builds it in SQL with char(0).
        const QByteArray u = sql.toUtf8();
        if (sqlite3_prepare_v2(db, u.constData(), -1, &st, nullptr) != SQLITE_OK)
            return "ERR: " + QString::fromUtf8(sqlite3_errmsg(db));
        QString out;
        // One step only: eval looks at the first column of the first row. A statement that yields
        // no row ends with SQLITE_DONE and gives an empty text, not "NULL".
        int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            // The type is asked before the text, since a NULL has no text to point at and reading
            // a value as text may convert it. The text is read up to its first NUL, so values
            // holding char(0) are compared inside the SQL and only the 1 comes back.
            if (sqlite3_column_type(st, 0) == SQLITE_NULL)
                out = "NULL";
            else
                out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        } else if (rc != SQLITE_DONE) {
            // Errors raised by a registered function while it runs arrive here, not at prepare.
            // The message belongs to the connection and the next call on it may replace it, so it
            // is copied before the statement is finalized.
            out = "ERR: " + QString::fromUtf8(sqlite3_errmsg(db));
        }
        sqlite3_finalize(st);
        return out;
    }
    // Returns void because ASSERT needs it. A failure marks the test as failed but leaves only
    // this helper, so the caller goes on to its next line.
    void exec(const char *sql)
    {
        char *err = nullptr;
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    }
    // Reads the first column of every row, in the order the statement gives. It uses EXPECT
    // because a function that returns a value cannot ASSERT; if preparing fails, stepping the null
    // statement yields no row and the list comes back empty. A NULL is an empty text here, unlike
    // in eval.
    QStringList column(const char *sql)
    {
        QStringList out;
        sqlite3_stmt *st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return out;
    }

    // Owned by the fixture: opened in SetUp, closed in TearDown, and used by the helpers only in
    // between.
    sqlite3 *db = nullptr;
};

// One statement and its exact answer as eval writes it: "NULL" for a null, "ERR: " and the message
// for a failure. Both are UTF-8.
struct Case {
    const char *sql;
    const char *expected;
};

TEST_F(SqlFns, ScalarFunctionsGiveSqlServerResults)
{
    // STR pads to its width, 10 by default, and gives up decimals before digits: 123.456 in 5
    // places keeps one decimal, "123.5", while 123456 in 3 places is all asterisks. ROUND takes
    // halves away from zero as the number is written: 2.675 gives 2.68 although its binary value
    // lies just below the half. A start position in CHARINDEX does not shift the answer: 'B'
    // sought from 3 in 'abcb' is still at 4.
    const Case cases[] = {
        // LEN ignores trailing blanks but counts leading ones and characters, not bytes.
        {"select LEN('abc   ')", "3"},
        {"select LEN('  abc')", "5"},
        {"select LEN('ñandú')", "5"},
        {"select LEN(NULL)", "NULL"},
        {"select LEN(12345)", "5"},
        {"select QV_LEFT('Camión', 5)", "Camió"},
        {"select QV_RIGHT('           12', 4)", "  12"},
        {"select QV_LEFT('ab', 10)", "ab"},
        {"select QV_RIGHT(NULL, 2)", "NULL"},
        {"select CHARINDEX('b', 'abcb')", "2"},
        {"select CHARINDEX('B', 'abcb', 3)", "4"},
        {"select CHARINDEX('x', 'abc')", "0"},
        {"select CHARINDEX('e', 'cafE')", "4"},
        {"select CHARINDEX('e', 'cafÉ')", "0"},
        {"select '[' || SPACE(3) || ']'", "[   ]"},
        {"select SPACE(-1)", "NULL"},
        {"select REPLICATE('0', 4) || '7'", "00007"},
        {"select STR(123.456, 8, 2)", "  123.46"},
        {"select STR(1234.5)", "      1235"},
        {"select STR(123.456, 5, 2)", "123.5"},
        {"select STR(123456, 3)", "***"},
        {"select UPPER('ñandú')", "ÑANDÚ"},
        {"select LOWER('ÁRBOL')", "árbol"},
        {"select REPLACE('Cafe CAFE', 'cafe', 'té')", "té té"},
        {"select ROUND(2.675, 2)", "2.68"},
        {"select ROUND(-2.5, 0)", "-3.0"},
        {"select ROUND(125, -1)", "130"},
        {"select ROUND(1.99, 1, 1)", "1.9"},
        {"select ISNUMERIC(' 12.5 ')", "1"},
        {"select ISNUMERIC('12a')", "0"},
        {"select length(NEWID())", "36"},
        {"select CONCAT('a', NULL, 3)", "a3"},
    };
    // EXPECT lets the remaining cases run after a mismatch, and the statement is printed to tell
    // which one failed. Both sides are made std::string so that contents are compared and shown
    // readably.
    for (const Case &c : cases)
        EXPECT_EQ(eval(c.sql).toStdString(), std::string(c.expected)) << c.sql;
}

TEST_F(SqlFns, DateFunctions)
{
    // DATEDIFF counts the boundaries crossed, not the time elapsed: 23:59 to 00:01 is two minutes
    // and yet one day. Adding months keeps the day within the month, so January 31 plus one is
    // February 29 in 2024. DATEADD checks twice: 3000000000 does not fit an int, while 2000000000
    // hours does but lands past the last datetime, as do 8000 years from 2024. Weeks turn on
    // Sunday for 'wk', although 'dw' numbers Monday as 1.
    const Case cases[] = {
        {"select DATEADD('day', 1, '2023-12-31')", "2024-01-01 00:00:00"},
        {"select DATEADD('mm', 1, '2024-01-31 10:30:00')", "2024-02-29 10:30:00"},
        {"select DATEADD('yy', -1, '31/12/2023')", "2022-12-31 00:00:00"},
        {"select DATEADD('hh', 25, '2023-12-31 00:00:00')", "2024-01-01 01:00:00"},
        {"select DATEDIFF('day', '2023-12-31 23:59:00', '2024-01-01 00:01:00')", "1"},
        {"select DATEDIFF('month', '2023-12-31', '2024-01-01')", "1"},
        {"select DATEDIFF('year', '2024-01-01', '2023-12-31')", "-1"},
        {"select DATEDIFF('minute', '2023-12-31 23:59:59', '2024-01-01 00:00:00')", "1"},
        // Saturday to Sunday crosses a week boundary, Sunday to Saturday does not.
        {"select DATEDIFF('wk', '2024-01-06', '2024-01-07')", "1"},
        {"select DATEDIFF('wk', '2024-01-07', '2024-01-13')", "0"},
        {"select DATEPART('dw', '2024-01-01')", "1"},  // Monday first
        {"select DATEPART('quarter', '2024-08-15')", "3"},
        {"select YEAR('2024-02-29 10:00:00') || '-' || MONTH('2024-02-29') || '-' || DAY('2024-02-29')", "2024-2-29"},
        {"select DATEADD('fortnight', 1, '2024-01-01')", "ERR: 'fortnight' is not a recognized dateadd option."},
        // A count past the datetime range overflows instead of wrapping; one
        // past an int is no DATEADD number at all.
        {"select DATEADD('ss', 1e30, '2024-01-01')", "ERR: Arithmetic overflow error converting expression to data type int."},
        {"select DATEADD('hh', 9e14, '2024-01-01')", "ERR: Arithmetic overflow error converting expression to data type int."},
        {"select DATEADD('hh', 2000000000, '2024-01-01')", "ERR: Adding a value to a 'datetime' column caused an overflow."},
        {"select DATEADD('yy', 3000000000, '2024-01-01')", "ERR: Arithmetic overflow error converting expression to data type int."},
        {"select DATEADD('yy', 8000, '2024-01-01')", "ERR: Adding a value to a 'datetime' column caused an overflow."},
        {"select YEAR('not a date')", "ERR: Conversion failed when converting date and/or time from character string."},
        {"select DATEADD('day', 1, NULL)", "NULL"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(eval(c.sql).toStdString(), std::string(c.expected)) << c.sql;

    // The clock is read twice, once in the engine and once by the program, so a difference under
    // five seconds either way is accepted.
    const QString now = eval("select GETDATE()");
    auto parsed = ado::ParseSqlDate(now);
    // Stops the test before the optional is dereferenced below.
    ASSERT_TRUE(parsed.has_value()) << now.toStdString();
    // the engine's dates are wall-clock times: the program's local time is the same clock
    EXPECT_LT(std::abs(ado::ProgramDateTime(*parsed).secsTo(QDateTime::currentDateTime())), 5);
}

TEST_F(SqlFns, ConvertHelper)
{
    // The target type decides the rule. A real turned into an integer is cut before its range is
    // checked, so -2147483648.7 still fits an int, while bit takes any non-zero number as 1.
    // Decimals and money round to their scale, and numeric(3,1) has room for two digits before the
    // point, so 123.4 overflows. For dates the style tells the order: 103 is day first, 101 month
    // first. QV_ADD with a date text and a number adds days.
    const Case cases[] = {
        {"select QV_CONVERT('nvarchar', '2023-12-31 10:30:00', 103)", "31/12/2023"},
        {"select QV_CONVERT('nvarchar', '2023-12-31 10:30:00', 120)", "2023-12-31 10:30:00"},
        {"select QV_CONVERT('varchar(8)', '2023-12-31 10:30:00', 112)", "20231231"},
        {"select QV_CONVERT('varchar', '2023-01-02', 101)", "01/02/2023"},
        {"select QV_CONVERT('nvarchar', '2023-12-31 10:30:05', 108)", "10:30:05"},
        {"select QV_CONVERT('datetime', '31/12/2023', 103)", "2023-12-31 00:00:00"},
        {"select QV_CONVERT('datetime', '12/31/2023', 101)", "2023-12-31 00:00:00"},
        {"select QV_CONVERT('datetime', '20231231')", "2023-12-31 00:00:00"},
        {"select QV_CONVERT('datetime', '31/02/2023', 103)",
         "ERR: The conversion of a varchar data type to a datetime data type resulted in an out-of-range value."},
        {"select QV_CONVERT('int', ' 42 ')", "42"},
        {"select QV_CONVERT('int', 42.9)", "42"},
        {"select QV_CONVERT('int', 'x1')", "ERR: Conversion failed when converting the varchar value 'x1' to data type int."},
        {"select QV_CONVERT('int', 1e30)", "ERR: Arithmetic overflow error converting expression to data type int."},
        {"select QV_CONVERT('smallint', 40000.5)", "ERR: Arithmetic overflow error converting expression to data type smallint."},
        {"select QV_CONVERT('bigint', -9.3e18)", "ERR: Arithmetic overflow error converting expression to data type bigint."},
        {"select QV_CONVERT('int', -2147483648.7)", "-2147483648"},
        {"select QV_CONVERT('bit', 1e30)", "1"},
        {"select QV_CONVERT('decimal(38,0)', 1e30)", "1.0e+30"},
        {"select QV_CONVERT('decimal(14,2)', 12.345)", "12.35"},
        {"select QV_CONVERT('numeric(3,1)', 123.4)", "ERR: Arithmetic overflow error converting numeric to data type numeric."},
        {"select QV_CONVERT('money', '12.34567')", "12.3457"},
        {"select QV_CONVERT('varchar(3)', 'abcdef')", "abc"},
        {"select '[' || QV_CONVERT('char(4)', 'ab') || ']'", "[ab  ]"},
        {"select QV_CONVERT('nvarchar', 25)", "25"},
        {"select QV_CONVERT('bit', 'true')", "1"},
        {"select QV_CONVERT('int', NULL)", "NULL"},
        // "+" as SQL Server: text with text joins, text with a number adds.
        {"select QV_ADD('ab', 'cd')", "abcd"},
        {"select QV_ADD('10', 5)", "15"},
        {"select QV_ADD(NULL, 'x')", "NULL"},
        {"select QV_ADD('2023-12-31 00:00:00', 1)", "2024-01-01 00:00:00"},
        {"select QV_ADD('abc', 1)", "ERR: Conversion failed when converting the varchar value 'abc' to data type int."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(eval(c.sql).toStdString(), std::string(c.expected)) << c.sql;
}

TEST_F(SqlFns, CollationEqualityIgnoresCaseAccentsAndTrailingBlanks)
{
    // Case and trailing blanks are ignored, but an accent makes a different text. It weighs less
    // than the base letters, though: 'año' comes before 'anz' because o precedes z, where plain
    // code points would put ñ after n and answer 0.
    const Case cases[] = {
        {"select 'abc' = 'ABC' collate SQLSRV", "1"},
        {"select 'camión' = 'CAMIÓN' collate SQLSRV", "1"},
        {"select 'camion' = 'CAMIÓN' collate SQLSRV", "0"},  // accents count
        {"select 'año' = 'ANO' collate SQLSRV", "0"},
        {"select 'año' < 'anz' collate SQLSRV", "1"},
        {"select 'abc' = 'abc   ' collate SQLSRV", "1"},
        {"select ' abc' = 'abc' collate SQLSRV", "0"},  // leading blanks count
        {"select 'abc' = 'abd' collate SQLSRV", "0"},
        {"select 'ab' < 'abc' collate SQLSRV", "1"},
        // Decomposed accents (e + combining acute) equal the composed letter.
        {"select 'cafe' || char(769) = 'CAFÉ' collate SQLSRV", "1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(eval(c.sql).toStdString(), std::string(c.expected)) << c.sql;
}

TEST_F(SqlFns, CollationOrdersAndIndexesFoldedText)
{
    // The primary key's index is built with the column's collation, so uniqueness, lookups and
    // ordering below all follow SQLSRV.
    exec("create table t (c varchar(20) collate SQLSRV primary key)");
    exec("insert into t values ('banana'), ('Árbol'), ('azúcar'), ('Cebra'), ('abeja')");
    // By code point the capital in "Cebra" would put it first and "Árbol" would come last; folded,
    // the second letters b, r and z order the three words in a.
    EXPECT_EQ(column("select c from t order by c"),
              (QStringList{"abeja", "Árbol", "azúcar", "banana", "Cebra"}));
    // The key is unique under the collation, as on SQL Server: case and
    // trailing blanks do not make another key, accents do.
    EXPECT_NE(sqlite3_exec(db, "insert into t values ('ÁRBOL  ')", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "insert into t values ('arbol')", nullptr, nullptr, nullptr), SQLITE_OK);
    // The comparison takes the column's collation without naming it. It finds "Árbol" despite the
    // case, and not the "arbol" just inserted.
    EXPECT_EQ(column("select c from t where c = 'árbol'"), QStringList{"Árbol"});
    // With equal base letters the accent decides, and the plain form goes first.
    EXPECT_EQ(column("select c from t order by c"),
              (QStringList{"abeja", "arbol", "Árbol", "azúcar", "banana", "Cebra"}));
    // The C++ comparison keeps the same rules without a database. Only the sign of its result is
    // checked.
    EXPECT_NE(ado::CompareSqlText(u"Ñu", u"nu"), 0);
    EXPECT_EQ(ado::CompareSqlText(u"ÑU", u"ñu "), 0);
    EXPECT_LT(ado::CompareSqlText(u"a", u"B"), 0);
}

TEST_F(SqlFns, LikeIsCaseInsensitiveWithSets)
{
    // SQLite's built-in LIKE has no [ ] sets and folds only ASCII letters, so these answers depend
    // on the registered function taking over the operator. In '%[]%' the ] belongs to the set,
    // which therefore never closes and matches nothing; '[[]' and '[]]' are the ways to write a
    // literal bracket. The codes 894, 8175 and 8490 are characters whose normalized forms are
    // ASCII: a semicolon, a backquote and the letter K.
    const Case cases[] = {
        {"select 'Camión' like 'cami%'", "1"},
        {"select 'CAMIÓN' like '%ión'", "1"},
        {"select 'CAMION' like '%ión'", "0"},
        {"select 'abc' like 'a_c'", "1"},
        {"select 'abc' like 'a_'", "0"},
        {"select 'b1' like '[abc]%'", "1"},
        {"select 'd1' like '[a-c]%'", "0"},
        {"select 'd1' like '[^a-c]%'", "1"},
        {"select 'x' like '[^x]'", "0"},
        {"select '50%' like '50!%' escape '!'", "1"},
        {"select '500' like '50!%' escape '!'", "0"},
        {"select '50%' like '50[%]'", "1"},
        // Trailing blanks of the text do not count; those of the pattern do.
        {"select 'abc   ' like 'abc'", "1"},
        {"select 'abc' like 'abc '", "0"},
        {"select '  12' like '%12'", "1"},
        {"select NULL like 'a'", "NULL"},
        {"select 'aXbXc' like '%x%x%'", "1"},
        // A [ that no ] closes matches nothing, as SQL Server answers it;
        // a ] right after the [ belongs to the set.
        {"select 'a[b' like '%[%'", "0"},
        {"select '[' like '['", "0"},
        {"select '[]' like '%[]%'", "0"},
        {"select 'a[b' like '%[[]%'", "1"},
        {"select 'a]b' like '%[]]%'", "1"},
        {"select 'a]b' like '%]%'", "1"},
        // What the search tables hold: the text as LIKE compares it.
        {"select QV_LIKE_TEXT('ÁRBOL Ab') || '|' || QV_LIKE_TEXT('a' || char(894) || 'b' || char(8175) || 'K' || char(8490))",
         "árbol ab|a;b`kk"},
        {"select QV_LIKE_TEXT('cafe' || char(769)) = 'café' and QV_LIKE_TEXT(NULL) IS NULL", "1"},
        // and with its control characters blanks, a NUL among them (the LIKE still sees them).
        {"select QV_SEARCH_TEXT('ZUMO' || char(0) || 'Ñ' || char(9) || char(31) || char(127) || 'É' || char(1)) = "
         "'zumo ñ   é ' and length(QV_SEARCH_TEXT('a' || char(0) || 'b')) = 3 and QV_SEARCH_TEXT(NULL) IS NULL",
         "1"},
        {"select ('x' || char(0) || 'ab') like '%' || char(0) || 'a%'", "1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(eval(c.sql).toStdString(), std::string(c.expected)) << c.sql;
}

// The grid's search filter, CONVERT(NVARCHAR(n), column) LIKE '%text%',
// takes shortcuts for plain text: each case is where one could go wrong.
TEST_F(SqlFns, SearchFilterKeepsTheRulesOnEveryKindOfText)
{
    // 'VVINO' needs the search to start again at the second V after a partial match, and the 300
    // accented letters check that _ takes a character, not a byte. An escape letter folds with its
    // pattern, or 'X' would no longer be found. A number too long for varchar gives "*", but for
    // nvarchar, or coming from money, an error. Money shows two decimals by default, thousands
    // commas in style 1 and four decimals in style 2; -0.001 rounds to 0.00 without a sign. QV_PAD
    // cuts as well as pads.
    const Case cases[] = {
        // accented text, plain pattern and the other way round
        {"select 'ÁRBOL' like '%rbol'", "1"},
        {"select 'ÁRBOL' like 'a%'", "0"},
        {"select 'árbol' like 'Á%'", "1"},
        {"select 'arbol' like 'Á%'", "0"},
        {"select 'x' like '[^ñ]'", "1"},
        {"select 'cafe' || char(769) like '%É'", "1"},
        {"select 'Ǆ' like 'ǆ' and 'Ω' like 'ω'", "1"},
        {"select REPLICATE('á', 300) || 'x' like '%Á_'", "1"},
        {"select 'Ñ' like '[ñ]'", "1"},
        // empty sides, blanks, _ with %
        {"select '' like ''", "1"},
        {"select '' like '%'", "1"},
        {"select '' like '_'", "0"},
        {"select '   ' like ''", "1"},
        {"select 'ab  ' like '%B'", "1"},
        {"select 'abcde' like '_B%e'", "1"},
        {"select 'VINO TINTO' like '%vino%'", "1"},
        {"select 'VIN' like '%vino%'", "0"},
        {"select 'ab ' like '%B %'", "1"},
        {"select 'ab' like '%b %'", "0"},
        {"select 'x50%y' like '%50!%%' escape '!'", "1"},
        {"select 'x500y' like '%50!%%' escape '!'", "0"},
        {"select 'VVINO' like '%vino%'", "1"},
        {"select 'a_c' like 'a[_]c'", "1"},
        {"select 'abc' like 'a[_]c'", "0"},
        // escapes: a letter folds as the pattern does, an accented one works
        {"select '50%' like '50X%' escape 'X'", "1"},
        {"select '50%' like '50ñ%' escape 'ñ'", "1"},
        {"select '50x' like '50ñ%' escape 'ñ'", "0"},
        {"select 'a' like 'a' escape NULL", "NULL"},
        {"select 'a' like NULL", "NULL"},
        {"select 'a' like 'a' escape 'ab'", "ERR: The invalid escape character \"ab\" was specified in a LIKE predicate."},
        // CONVERT to text: the value itself when it fits, the full rules otherwise
        {"select '[' || QV_CONVERT('NVARCHAR(4000)', 'Árbol  ') || ']'", "[Árbol  ]"},
        {"select typeof(QV_CONVERT('nvarchar(10)', 'ab')) || typeof(QV_CONVERT('nvarchar(10)', 12))", "texttext"},
        {"select QV_CONVERT('varchar(3)', 'ñandú')", "ñan"},
        {"select QV_CONVERT('varchar(5)', 'ñandú')", "ñandú"},
        {"select QV_CONVERT('varchar(3)', '€uro')", "€ur"},
        {"select QV_CONVERT('varchar(max)', '€uro')", "€uro"},
        {"select QV_CONVERT('varchar(2)', 12345)", "*"},
        {"select QV_CONVERT('nvarchar(2)', 12345)", "ERR: Arithmetic overflow error converting expression to data type nvarchar."},
        {"select QV_CONVERT('varchar(5)', -1234)", "-1234"},
        {"select QV_CONVERT('NVARCHAR(4000)', -9223372036854775808)", "-9223372036854775808"},
        {"select QV_CONVERT('NVARCHAR(4000)', 12.5, NULL, 'money')", "12.50"},
        {"select QV_CONVERT('NVARCHAR(4000)', 7, NULL, 'money') || ' ' || QV_CONVERT('NVARCHAR(4000)', -3.455, NULL, 'money')",
         "7.00 -3.46"},
        {"select QV_CONVERT('NVARCHAR(4000)', 2.675, NULL, 'money') || ' ' || QV_CONVERT('NVARCHAR(4000)', 1e16, NULL, 'money')",
         "2.68 10000000000000000.00"},
        {"select QV_CONVERT('NVARCHAR(4000)', -0.001, NULL, 'money') || ' ' || QV_CONVERT('NVARCHAR(4000)', 0, NULL, 'money')",
         "0.00 0.00"},
        {"select QV_CONVERT('NVARCHAR(4000)', 1234.5, 1, 'money') || ' ' || QV_CONVERT('NVARCHAR(4000)', 1.5, 2, 'money')",
         "1,234.50 1.5000"},
        {"select QV_CONVERT('varchar(4)', 123.45, NULL, 'money')",
         "ERR: Arithmetic overflow error converting numeric to data type varchar."},
        {"select QV_CONVERT('NVARCHAR(4000)', '2023-12-31 10:30:00')", "2023-12-31 10:30:00"},
        {"select QV_CONVERT('NVARCHAR(4000)', '2023-12-31 10:30:00', NULL, 'datetime')",
         "Dec 31 2023 10:30AM"},
        {"select QV_CONVERT('NVARCHAR(4000)', NULL)", "NULL"},
        {"select '[' || QV_PAD('ab', 5) || ']' || QV_PAD('ñandú', 3) || length(QV_PAD('x', 300))", "[ab   ]ñan300"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(eval(c.sql).toStdString(), std::string(c.expected)) << c.sql;
}

// A plain TEST, since the date functions are called from C++ and need no connection.
TEST(SqlDates, ParsesTheFormsTheProgramWrites)
{
    struct D {
        const char *text;
        // 0 accepts several forms: ISO, day first, and a time with AM or PM. A given style is
        // stricter: 112 takes 20231231 but refuses 2023-12-31, and 101 reads 01/02/2023 as January
        // 2.
        int style;
        const char *iso;  // nullptr: not a date
    };
    const D cases[] = {
        {"2023-12-31", 0, "2023-12-31 00:00:00"},
        {"2023-12-31 10:30", 0, "2023-12-31 10:30:00"},
        {"2023-12-31T10:30:15.5", 0, "2023-12-31 10:30:15.500"},
        {"31/12/2023 10:30:15", 0, "2023-12-31 10:30:15"},
        {"31/12/23", 103, "2023-12-31 00:00:00"},
        {"01/02/2023", 101, "2023-01-02 00:00:00"},
        {"20231231", 112, "2023-12-31 00:00:00"},
        {"2023-12-31", 112, nullptr},
        {"1/1/2024 1:05:00 PM", 0, "2024-01-01 13:05:00"},
        {"31/12/2023 25:00", 0, nullptr},
        {"abc", 0, nullptr},
        {"2023-13-01", 0, nullptr},
    };
    for (const D &c : cases) {
        auto d = ado::ParseDateStyle(QString::fromLatin1(c.text), c.style);
        // A case with no expected date passes only if the parser refuses the text, and must skip
        // the dereference below.
        if (!c.iso) {
            EXPECT_FALSE(d.has_value()) << c.text;
            continue;
        }
        // Ends the whole test at the first text that should parse and does not, because the next
        // check reads the value.
        ASSERT_TRUE(d.has_value()) << c.text;
        // FormatSqlDate writes milliseconds only when there are some: 15.5 seconds come out as
        // 15.500, the other cases stop at the seconds.
        EXPECT_EQ(ado::FormatSqlDate(*d), QString::fromLatin1(c.iso)) << c.text;
    }
    // A one-digit day and an afternoon hour show the padding: style 0 fills day and hour with a
    // blank and uses a 12-hour clock, while style 121 fills with zeros, uses 24 hours and writes
    // milliseconds even when they are zero.
    const QDateTime dt(QDate(2024, 3, 5), QTime(14, 7, 9));
    EXPECT_EQ(ado::FormatDateStyle(dt, 0), "Mar  5 2024  2:07PM");
    EXPECT_EQ(ado::FormatDateStyle(dt, 121), "2024-03-05 14:07:09.000");
}

} // namespace
