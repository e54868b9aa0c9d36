// A text of several statements, as SQL Server runs a batch: errors that end
// only their statement let the rest run; conversion errors and missing
// objects end the batch there; a syntax error runs nothing. Every error
// reaches the caller.
#include "tests/platform/engine/EngineCase.h"

namespace {

const char *const kFixture = R"SQL(
CREATE TABLE U (R char(2) COLLATE SQLSRV PRIMARY KEY);
CREATE TABLE T (ID int PRIMARY KEY, V varchar(5) COLLATE SQLSRV CONSTRAINT CK_LEN_V CHECK (length(V) <= 5),
  R char(2) COLLATE SQLSRV REFERENCES U (R), N int NOT NULL DEFAULT 0, C varchar(10) COLLATE SQLSRV);
CREATE UNIQUE INDEX IX_T_C ON T (C);
INSERT INTO U VALUES ('AA');
INSERT INTO T (ID, V, R, N, C) VALUES (1, 'a', 'AA', 0, 'c1');
)SQL";

QString errorsOf(enginecase::Db &db, const QString &sql)
{
    try {
        db.q(sql);
    } catch (const ado::EngineFailure &f) {
        QStringList n;
        for (const auto &e : f.errors())
            n << QString::number(e.nativeError);
        return n.join(',');
    }
    return QString();
}

TEST(EngineBatches, StatementErrorsLetTheBatchGoOn)
{
    const struct {
        const char *sql;
        const char *errors;  // native numbers in the order SQL Server gives them
        const char *state;   // SELECT ID, V, N FROM T ORDER BY ID afterwards
    } cases[] = {
        {"UPDATE T SET V = 'toolong' WHERE ID = 1 UPDATE T SET N = 5 WHERE ID = 1", "8152,3621", "1,a,5"},
        // a block whose last statement ends in ";"
        {"IF 1 = 1 BEGIN UPDATE T SET N = 6 WHERE ID = 1; END; BEGIN UPDATE T SET N = N + 1; END", "", "1,a,7"},
        {"INSERT INTO T (ID, V) VALUES (1, 'b'); INSERT INTO T (ID, V) VALUES (2, 'b')", "2627,3621", "1,a,0|2,b,0"},
        {"INSERT INTO T (ID, C) VALUES (2, 'C1')\r\nINSERT INTO T (ID, C) VALUES (3, 'c3')", "2601,3621", "1,a,0|3,NULL,0"},
        {"INSERT INTO T (ID, R) VALUES (2, 'ZZ') UPDATE T SET N = 7", "547,3621", "1,a,7"},
        {"INSERT INTO T (ID, N) VALUES (2, NULL) UPDATE T SET N = 8", "515,3621", "1,a,8"},
        {"UPDATE T SET V = 'toolong' INSERT INTO T (ID) VALUES (1) UPDATE T SET N = 9", "8152,3621,2627,3621", "1,a,9"},
        {"IF 1 = 1 INSERT INTO T (ID) VALUES (1) UPDATE T SET N = 4", "2627,3621", "1,a,4"},
        // arithmetic errors end their statement only; it writes nothing
        {"UPDATE T SET N = 3 / (N - N) UPDATE T SET V = 'b'", "8134,3621", "1,b,0"},
        {"SELECT 1 % 0 UPDATE T SET N = 6", "8134", "1,a,6"},
        {"UPDATE T SET N = CAST(3000000000 AS int) UPDATE T SET N = 14", "8115,3621", "1,a,14"},
        // these end the batch where they happen
        {"UPDATE T SET N = 2 UPDATE T SET N = CONVERT(int, 'abc') UPDATE T SET N = 10", "245", "1,a,2"},
        {"UPDATE T SET N = 12 UPDATE NOPE SET N = 1 UPDATE T SET N = 13", "208", "1,a,12"},
        {"UPDATE T SET V = 'toolong' UPDATE T SET NOPE = 1 UPDATE T SET N = 13", "8152,3621,207", "1,a,0"},
        // a syntax error anywhere: nothing runs
        {"UPDATE T SET N = 11 UPDATE T SET N = = 1", "102", "1,a,0"},
        {"UPDATE T SET N = 11 IF", "102", "1,a,0"},
    };
    for (const auto &c : cases) {
        enginecase::Db db(kFixture);
        EXPECT_EQ(errorsOf(db, QString::fromUtf8(c.sql)).toStdString(), c.errors) << c.sql;
        EXPECT_EQ(db.answer("SELECT ID, V, N FROM T ORDER BY ID").toStdString(), c.state) << c.sql;
    }
}

// The script runner's form: BEGIN TRANSACTION and the statements in one
// text; after an error the transaction is still open for its rollback.
TEST(EngineBatches, TransactionScriptKeepsItsRollback)
{
    enginecase::Db db(kFixture);
    const QString script = "BEGIN TRANSACTION \r\r\rUPDATE T SET N = 14\rINSERT INTO T (ID) VALUES (1)\rUPDATE T SET V = 'z'\r";
    EXPECT_EQ(errorsOf(db, script), "2627,3621");
    EXPECT_EQ(db.engine.transactionLevel(), 1);
    EXPECT_EQ(db.answer("SELECT V, N FROM T"), "z,14");  // the rest ran inside it
    db.q("ROLLBACK TRANSACTION");
    EXPECT_EQ(db.engine.transactionLevel(), 0);
    EXPECT_EQ(db.answer("SELECT V, N FROM T"), "a,0");
}

// A write of the batch is only parsed before the run: a syntax error
// anywhere in it still runs nothing, past its subqueries, its functions
// and its VALUES rows, and through a view's INSTEAD OF triggers.
TEST(EngineBatches, ASyntaxErrorAnywhereInAWriteRunsNothing)
{
    const char *const fixture = R"SQL(
CREATE TABLE W (A int);
INSERT INTO W VALUES (5);
CREATE VIEW V AS SELECT A FROM W;
CREATE TRIGGER V_I INSTEAD OF INSERT ON V BEGIN INSERT INTO W (A) VALUES (NEW.A); END;
CREATE TRIGGER V_U INSTEAD OF UPDATE ON V BEGIN UPDATE W SET A = NEW.A WHERE A = OLD.A; END;
)SQL";
    const struct {
        const char *sql;
        const char *errors;
        const char *rows;  // SELECT A FROM W afterwards
    } cases[] = {
        {"UPDATE W SET A = 1 INSERT INTO W (A) VALUES (1), (ABS(-2)), ((SELECT MAX(A) FROM W)), (4 +)", "102", "5"},
        {"UPDATE W SET A = 1 DELETE FROM W WHERE A IN (SELECT A FROM W WHERE A > 0) AND", "102", "5"},
        {"UPDATE W SET A = 1 UPDATE W SET A = X.A FROM (SELECT A FROM W) AS X WHERE", "102", "5"},
        {"UPDATE W SET A = 1 INSERT INTO W (A) SELECT A FROM W WHERE A = (SELECT 1 +)", "102", "5"},
        {"INSERT INTO V (A) VALUES (1) UPDATE V SET A = 2 WHERE A = = 1", "102", "5"},
        // parsed whole, compiled once at the run: through the view's triggers
        {"UPDATE V SET A = 7 WHERE A = 5 INSERT INTO V (A) VALUES (8) DELETE FROM W WHERE A = 0", "", "7|8"},
        // a write the check cannot compile yet (its table comes earlier)
        {"CREATE TABLE #X (A int) INSERT INTO #X VALUES (4) INSERT INTO W SELECT A FROM #X", "", "5|4"},
    };
    for (const auto &c : cases) {
        enginecase::Db db(fixture);
        EXPECT_EQ(errorsOf(db, QString::fromUtf8(c.sql)).toStdString(), c.errors) << c.sql;
        EXPECT_EQ(db.answer("SELECT A FROM W ORDER BY rowid").toStdString(), c.rows) << c.sql;
    }
}

// A script's rows, one INSERT after another, read by their shapes: each
// row's error is its own as before, and a row SQLite cannot parse, after
// many rows of a shape it read once, still runs nothing.
TEST(EngineBatches, RowsOfAScriptKeepTheirOwnErrors)
{
    QString rows;
    for (int k = 2; k <= 40; ++k)
        rows += QStringLiteral("INSERT INTO T (ID, V) VALUES (%1, 'v%1')\r\n").arg(k);
    const struct {
        QString sql;
        const char *errors;
        const char *state;  // SELECT COUNT(*), MAX(ID), SUM(N) FROM T afterwards
    } cases[] = {
        {rows, "", "40,40,0"},
        {rows + "INSERT INTO T (ID, V) VALUES (1, 'dup')\r\nINSERT INTO T (ID, V) VALUES (41, 'toolong')\r\n"
                "INSERT INTO T (ID, V, N) VALUES (42, 'ok', 7);",
         "2627,3621,8152,3621", "41,42,7"},
        {rows + "INSERT INTO T (ID, V) VALUES (41, 'x') INSERT INTO T (ID, group) VALUES (42, 1)", "102", "1,1,0"},
        {"INSERT INTO T (ID, V) VALUES (2, 'x') " + rows, "2627,3621", "40,40,0"},
    };
    for (const auto &c : cases) {
        enginecase::Db db(kFixture);
        EXPECT_EQ(errorsOf(db, c.sql).toStdString(), c.errors) << c.sql.left(80).toStdString();
        EXPECT_EQ(db.answer("SELECT COUNT(*), MAX(ID), SUM(N) FROM T").toStdString(), c.state)
            << c.sql.left(80).toStdString();
    }
}

} // namespace

namespace {

// Statements that differ in their literals' values alone share a shape;
// any other difference (a literal's extent, a number's form, a name, a
// comment) makes another one.
TEST(EngineBatches, SyntaxShapes)
{
    const struct {
        const char *a, *b;
        bool same;
    } pairs[] = {
        {"INSERT INTO T VALUES ('abc', 12, 3.5, -4)", "INSERT INTO T VALUES ('x''y', 7, 0.25, -90)", true},
        {"SELECT [it's], \"a\"\"'\", `b'` FROM T WHERE C = 'x'", "SELECT [it's], \"a\"\"'\", `b'` FROM T WHERE C = ''", true},
        {"SELECT 'a''b'", "SELECT 'a' 'b'", false},
        {"SELECT 1", "SELECT 1.5", false},
        {"SELECT 1.", "SELECT 1.5", true},
        {"SELECT T1.A", "SELECT T2.A", false},
        {"SELECT 'a' FROM T", "SELECT \"a\" FROM T", false},
        {"SELECT 1 -- it's 'x'\nFROM T", "SELECT 1 -- it's 'y'\nFROM T", false},
        {"SELECT 1 /* 'x' */ FROM T", "SELECT 1 /* 'y' */ FROM T", false},
        {"SELECT 1e5", "SELECT 2e5", false},
        {"SELECT 0x1F", "SELECT 0x2F", false},
        {"SELECT 12abc", "SELECT 13abc", false},
        {"SELECT 1_000", "SELECT 2_000", false},
        {"SELECT 'Año'", "SELECT 'Ano'", true},
    };
    for (const auto &p : pairs) {
        const QString a = ado::SqliteSyntaxShape(QString::fromUtf8(p.a));
        const QString b = ado::SqliteSyntaxShape(QString::fromUtf8(p.b));
        EXPECT_FALSE(a.isNull()) << p.a;
        EXPECT_FALSE(b.isNull()) << p.b;
        EXPECT_EQ(a == b, p.same) << p.a << " / " << p.b;
    }
    // Read here as SQLite might not: no shape.
    for (const char *sql : {"SELECT 'abc", "SELECT x'41'", "SELECT N'a'", "SELECT \"a", "SELECT [a", "SELECT 1 /* x",
                            "SELECT @a", "SELECT $a('x')", "SELECT ?1", "SELECT :a", "SELECT #a"})
        EXPECT_TRUE(ado::SqliteSyntaxShape(QString::fromUtf8(sql)).isNull()) << sql;
    EXPECT_TRUE(ado::SqliteSyntaxShape(QStringLiteral("SELECT 'a") + QChar(u'\0') + QStringLiteral("'")).isNull());
}

// Batches whose statements were parsed before: one of another shape is
// parsed again, and its syntax error still runs nothing and reads as it
// does on a fresh connection, every time.
TEST(EngineBatches, ASyntaxErrorBesideStatementsParsedBeforeRunsNothing)
{
    const char *const fixture = "CREATE TABLE W (A int);";
    enginecase::Db db(fixture);
    ASSERT_EQ(db.error("INSERT INTO W (A) VALUES (1) INSERT INTO W (A) VALUES (LEN('a''b')) "
                       "UPDATE W SET A = A + 1 WHERE A = 1"),
              0);
    ASSERT_EQ(db.answer("SELECT A FROM W ORDER BY rowid"), "2|3");
    const char *const failing[] = {
        "INSERT INTO W (A) VALUES (7) INSERT INTO W (A) VALUES (LEN('a' 'b'))",
        "INSERT INTO W (A) VALUES (7) INSERT INTO W (A) VALUES (1 1)",
        "INSERT INTO W (A) VALUES (7) UPDATE W SET A = A + 1 WHERE A = = 1",
        "INSERT INTO W (A) VALUES (7) INSERT INTO W (A) VALUES (LEN('a''b') +)",
    };
    for (const char *sql : failing) {
        enginecase::Db fresh(fixture);
        QString expected;
        const long number = fresh.error(QString::fromUtf8(sql), &expected);
        EXPECT_EQ(number, 102) << sql;
        for (int round = 0; round < 2; ++round) {
            QString message;
            EXPECT_EQ(db.error(QString::fromUtf8(sql), &message), number) << sql;
            EXPECT_EQ(message, expected) << sql;
        }
    }
    EXPECT_EQ(db.answer("SELECT A FROM W ORDER BY rowid"), "2|3");
}

} // namespace
