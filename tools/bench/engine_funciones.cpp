// The embedded engine's own functions and collation at the cost of a row:
// CONVERT(decimal(14,2), money) over a 2,000-row column against reading the
// bare column, the SQLSRV collation on right-aligned codes (index seeks and a
// sort), and the date collation on a sort of datetime values.
#include "BaseFunciones.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// Most benchmarks here are one SELECT over a shared table that db() builds on first use. runQuery
// prepares the statement once, and stepAll runs it to the end and rewinds it on each iteration.
// What a function costs is its time less that of BM_MoneyBare, which reads the same column. The
// last benchmark calls the text comparison directly, without a database.
bench::BaseFunciones &db()
{
    // 7919 shares no factor with 100000, so the 2,000 codes are distinct, as UNIQUE demands, yet
    // stored out of order: i = 1 gives 7919 and i = 13 gives 2947. Days stop at 28, so every
    // month's dates are valid.
    static bench::BaseFunciones d(
        "CREATE TABLE A (ID INTEGER PRIMARY KEY, CODIGO char(25) COLLATE SQLSRV UNIQUE,"
        " NOMBRE varchar(40) COLLATE SQLSRV, PRECIO money, FECHA datetime COLLATE SQLDATE);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
        " INSERT INTO A (CODIGO, NOMBRE, PRECIO, FECHA) SELECT printf('%25d', (i * 7919) % 100000),"
        " 'Artículo ' || i, i * 1.255, printf('2024-%02d-%02d 10:%02d:00', i % 12 + 1, i % 28 + 1,"
        " i % 60) FROM n;");
    return d;
}

long long stepAll(sqlite3_stmt *st)
{
    long long sink = 0;
    // Reads column 0 only; each query here selects a single column.
    while (sqlite3_step(st) == SQLITE_ROW)
        sink += sqlite3_column_type(st, 0) == SQLITE_TEXT ? sqlite3_column_bytes(st, 0)
                                                          : sqlite3_column_int64(st, 0);
    // Leaves the statement prepared and ready for the next iteration.
    sqlite3_reset(st);
    return sink;
}

void runQuery(benchmark::State &state, const char *sql)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db().db, sql, -1, &st, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(stepAll(st));
    sqlite3_finalize(st);
    // Each query returns one row per row of A, so the rate shown is rows per second.
    state.SetItemsProcessed(state.iterations() * 2000);
}

void BM_MoneyBare(benchmark::State &state) { runQuery(state, "SELECT PRECIO FROM A"); }
BENCHMARK(BM_MoneyBare)->Unit(benchmark::kMicrosecond);

void BM_ConvertDecimalMoney(benchmark::State &state)
{
    runQuery(state, "SELECT QV_CONVERT('decimal(14,2)', PRECIO) FROM A");
}
BENCHMARK(BM_ConvertDecimalMoney)->Unit(benchmark::kMicrosecond);

void BM_ConvertVarcharMoney(benchmark::State &state) { runQuery(state, "SELECT QV_CONVERT('varchar', PRECIO) FROM A"); }
BENCHMARK(BM_ConvertVarcharMoney)->Unit(benchmark::kMicrosecond);

void BM_RoundMoney(benchmark::State &state) { runQuery(state, "SELECT ROUND(PRECIO, 2) FROM A"); }
BENCHMARK(BM_RoundMoney)->Unit(benchmark::kMicrosecond);

// A sort through the collation: right-aligned codes share about 20 blanks.
void BM_SortRightAligned(benchmark::State &state)
{
    // Joining '' makes the key an expression, so the index on CODIGO cannot supply the order and
    // SQLite has to sort.
    runQuery(state, "SELECT CODIGO FROM A ORDER BY CODIGO || '' COLLATE SQLSRV");
}
BENCHMARK(BM_SortRightAligned)->Unit(benchmark::kMicrosecond);

void BM_SortAccentedNames(benchmark::State &state)
{
    runQuery(state, "SELECT NOMBRE FROM A ORDER BY NOMBRE || '' COLLATE SQLSRV");
}
BENCHMARK(BM_SortAccentedNames)->Unit(benchmark::kMicrosecond);

// 2,000 index seeks, one per code.
void BM_SeekRightAligned(benchmark::State &state)
{
    runQuery(state, "SELECT (SELECT ID FROM A b WHERE b.CODIGO = a.CODIGO) FROM A a");
}
BENCHMARK(BM_SeekRightAligned)->Unit(benchmark::kMicrosecond);

// FECHA has no index, so this sorts too, by the SQLDATE collation declared on the column.
void BM_SortDates(benchmark::State &state) { runQuery(state, "SELECT FECHA FROM A ORDER BY FECHA"); }
BENCHMARK(BM_SortDates)->Unit(benchmark::kMicrosecond);

void BM_CompareSqlText(benchmark::State &state)
{
    // The codes differ only in their last character, so the comparison cannot be settled earlier.
    const QString a = QStringLiteral("                     1234"), b = QStringLiteral("                     1235");
    for (auto _ : state)
        benchmark::DoNotOptimize(ado::CompareSqlText(a, b));
}
BENCHMARK(BM_CompareSqlText);

} // namespace

BENCHMARK_MAIN();
