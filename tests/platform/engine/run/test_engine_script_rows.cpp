// A script's rows, INSERT after INSERT of literals: later rows of a shape run
// from one compiled statement with their literals bound. Every value, type
// and error must be the one the row's own text gives.
#include "platform/ado/FaultInjection.h"
#include "tests/platform/engine/EngineCase.h"

#include <random>

namespace {

const char *const kFixture = R"SQL(
CREATE TABLE T (K int PRIMARY KEY, I int, BI bigint, M money, D decimal(9,2), F float, R real,
  V varchar(12) COLLATE SQLSRV, NV nvarchar(12) COLLATE SQLSRV, C char(5) COLLATE SQLSRV, X numeric(18,4),
  SI smallint, B bit);
)SQL";

const QStringList &numbers()
{
    static const QStringList n = {"0", "1", "-1", "+7", "007", "255", "32767", "32768", "-32769", "2147483647",
                                  "2147483648", "-2147483648", "9223372036854775807", "9223372036854775808",
                                  "-9223372036854775808", "1.5", "-1.25", "0.1", "0.30000000000000004",
                                  "123456789.123456789", "1e3", "1.5E-2", "-2E+5", "1e400", "12345678901234567",
                                  "0.0000000000000001", "214748.3647", "922337203685477.5807", "99999999.99",
                                  "5.", ".5", "00.50", "NULL"};
    return n;
}

const QStringList &texts()
{
    static const QStringList t = {"''", "'a'", "'ab''c'", "''''", "N'\u00f1and\u00fa \u20ac'", "n'x'", "'  '",
                                  "'abc  '", "'abcdefghijkl'", "'abcdefghijklm'", "'abcdefghijkl   '", "'12'",
                                  "'1.5'", "' 7 '", "'x\ty'", "N'\U0001F600'", "'NULL'", "NULL"};
    return t;
}

struct Rows {
    QStringList bound;      // as a script writes them
    QStringList reference;  // each with a comment first: adapted and compiled alone
};

Rows rows(int count, unsigned seed)
{
    std::mt19937 random(seed);
    const char *numeric[] = {"I", "BI", "M", "D", "F", "R", "X", "SI", "B"};
    const char *text[] = {"V", "NV", "C"};
    Rows r;
    int k = 1000;  // keys of one class: rows differ in their values alone
    const auto add = [&](const QString &columns, const QString &values) {
        const QString row = QStringLiteral("INSERT INTO T (K, %1) VALUES (%2, %3)").arg(columns).arg(k++).arg(values);
        r.bound << row;
        r.reference << "/* alone */ " + row;
    };
    // each literal into each column twice: the second row is bound
    for (const char *c : numeric)
        for (const QString &n : numbers())
            for (int twice = 0; twice < 2; ++twice)
                add(QLatin1String(c), n);
    for (const char *c : text)
        for (const QString &t : texts())
            for (int twice = 0; twice < 2; ++twice)
                add(QLatin1String(c), t);
    // rows of a few columns, whose literals meet others of their class
    for (int row = 0; row < count; ++row) {
        const char *n1 = numeric[random() % 9], *n2 = numeric[random() % 9], *t = text[random() % 3];
        add(QStringLiteral("%1, %2, %3").arg(QLatin1String(n1), QLatin1String(n2), QLatin1String(t)),
            QStringLiteral("%1, %2, %3")
                .arg(numbers()[random() % numbers().size()], numbers()[random() % numbers().size()],
                     texts()[random() % texts().size()]));
    }
    return r;
}

long errorOf(enginecase::Db &db, const QString &sql)
{
    try {
        db.q(sql);
    } catch (const ado::EngineFailure &f) {
        return f.errors().front().nativeError;
    }
    return 0;
}

// Whether running sql reports a failure.
bool fails(enginecase::Db &db, const QString &sql)
{
    try {
        db.q(sql);
    } catch (const ado::EngineFailure &f) {
        return !f.errors().empty();
    }
    return false;
}

// Rows of both files that differ in any value or storage type.
int differences(const QString &a, const QString &b)
{
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open(a.toUtf8().constData(), &db), SQLITE_OK);
    ado::RegisterSqliteFunctions(db);
    QString same;
    for (const char *c : {"I", "BI", "M", "D", "F", "R", "V", "NV", "C", "X", "SI", "B"})
        same += QStringLiteral(" AND x.%1 IS y.%1 COLLATE BINARY AND typeof(x.%1) = typeof(y.%1)").arg(QLatin1String(c));
    const QString sql = "ATTACH '" + b + "' AS b; CREATE TEMP TABLE d AS SELECT (SELECT COUNT(*) FROM main.T) - "
                        "(SELECT COUNT(*) FROM b.T) + (SELECT COUNT(*) FROM main.T x LEFT JOIN b.T y ON y.K = x.K "
                        "WHERE NOT (y.K IS NOT NULL" + same + ")) AS n;";
    char *err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT n FROM d", -1, &st, nullptr);
    const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

TEST(ScriptRows, BoundRowsStoreWhatTheirTextsStore)
{
    const Rows r = rows(400, 20261217);
    // one row a text (a GO after each)
    {
        enginecase::Db bound(kFixture), alone(kFixture);
        int failed = 0;
        for (qsizetype k = 0; k < r.bound.size(); ++k) {
            const long want = errorOf(alone, r.reference[k]);
            EXPECT_EQ(errorOf(bound, r.bound[k]), want) << r.bound[k].toStdString();
            failed += want != 0;
        }
        EXPECT_GT(bound.engine.keptInsertRuns(), quint64(r.bound.size()) / 4);  // bound, not compiled
        EXPECT_EQ(alone.engine.keptInsertRuns(), 0u);
        EXPECT_GT(failed, 0);                     // the literals reach the errors too
        EXPECT_LT(failed, int(r.bound.size()) / 2);  // and most rows are stored
        bound.engine.close();
        alone.engine.close();
        EXPECT_EQ(differences(bound.path(), alone.path()), 0);
    }
    // every row in one batch: the batch stops where the first alone does
    {
        QStringList good;
        {
            enginecase::Db alone(kFixture);
            for (qsizetype k = 0; k < r.bound.size(); ++k)
                if (errorOf(alone, r.reference[k]) == 0)
                    good << r.bound[k];
        }
        enginecase::Db bound(kFixture), alone(kFixture);
        EXPECT_EQ(errorOf(bound, good.join("\r\n")), 0);
        EXPECT_GT(bound.engine.keptInsertRuns(), quint64(good.size()) / 4);
        for (const QString &g : std::as_const(good))
            errorOf(alone, "/* alone */ " + g);
        bound.engine.close();
        alone.engine.close();
        EXPECT_EQ(differences(bound.path(), alone.path()), 0);
    }
}

// Nothing kept outlives what it was read, adapted or compiled against: a
// column added between two rows of one shape, a column's change rolled back
// (before, the rows after a rollback were still adapted to the column as the
// transaction had changed it).
TEST(ScriptRows, ASchemaChangeBetweenRowsIsRead)
{
    enginecase::Db db("CREATE TABLE U (K int PRIMARY KEY, V varchar(3) COLLATE SQLSRV);");
    for (int k = 1; k <= 3; ++k)
        db.q(QStringLiteral("INSERT INTO U (K, V) VALUES (%1, 'ab ')").arg(k));
    db.q("ALTER TABLE U ADD W int NULL");
    db.q("INSERT INTO U (K, V) VALUES (4, 'abc  ')");
    db.q("BEGIN TRANSACTION");
    db.q("ALTER TABLE U ALTER COLUMN V varchar(6)");
    db.q("INSERT INTO U (K, V) VALUES (5, 'abcdef')");
    db.q("INSERT INTO U (K, V) VALUES (6, 'abc   ')");
    db.q("ROLLBACK TRANSACTION");
    // varchar(3) again: the blanks past it are cut
    db.q("INSERT INTO U (K, V) VALUES (7, 'abc   ')");
    EXPECT_EQ(db.answer("SELECT K, V, W FROM U ORDER BY K").toStdString(),
              "1,ab ,NULL|2,ab ,NULL|3,ab ,NULL|4,abc,NULL|7,abc,NULL");
}

// A row run from its kept compiled form meets SQLite's failures where its
// own compile and steps would: the kept run counts as the compile it stands
// in for, a failure there or at its step ends that row alone with its
// error, once or for good, and the rows after it are stored again.
TEST(ScriptRows, AKeptRowFailsWhereItsCompileOrStepWould)
{
    using ado::fault::Call;
    using ado::fault::Kind;
    enginecase::Db db("CREATE TABLE U (K int PRIMARY KEY, V varchar(5));");
    int k = 10;  // two-digit keys: one shape
    const auto fila = [&] { return QStringLiteral("INSERT INTO U (K, V) VALUES (%1, 'v')").arg(k++); };
    db.q(fila());
    db.q(fila());
    ado::fault::Reset();
    const quint64 antes = db.engine.keptInsertRuns();
    db.q(fila());
    EXPECT_EQ(db.engine.keptInsertRuns(), antes + 1);
    EXPECT_EQ(ado::fault::Calls(Call::Prepare), 1);
    QStringList guardadas{"10", "11", "12"};
    for (const Call c : {Call::Prepare, Call::Step})
        for (const Kind kind : {Kind::Error, Kind::IoErr, Kind::Busy, Kind::Full}) {
            SCOPED_TRACE(testing::Message() << ado::fault::Name(c) << " " << ado::fault::Name(kind));
            ado::fault::Reset();
            ado::fault::FailAt(c, 1, kind);
            EXPECT_TRUE(fails(db, fila()));
            guardadas << QString::number(k);
            EXPECT_FALSE(fails(db, fila()));
        }
    // broken for good: every row fails until the fault is gone
    ado::fault::Reset();
    ado::fault::FailAt(Call::Step, 1, Kind::IoErr, true);
    EXPECT_TRUE(fails(db, fila()));
    EXPECT_TRUE(fails(db, fila()));
    ado::fault::Reset();
    guardadas << QString::number(k);
    EXPECT_FALSE(fails(db, fila()));
    EXPECT_EQ(db.answer("SELECT K FROM U ORDER BY K"), guardadas.join(QLatin1Char('|')));
    EXPECT_GT(db.engine.keptInsertRuns(), antes + 10);
}

} // namespace
