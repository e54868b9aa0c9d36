// The embedded engine's costs: adapting a typical statement (target under
// 20 us), reading the grid's 2,000-row article query through the engine
// against the bare sqlite3_step loop over the same adapted statement
// (target within 1.5 times), and one indexed single-row lookup.
#include "platform/engine/rewrite/SqlServerDialect.h"
#include "platform/engine/run/SqliteEngine.h"
#include "platform/engine/functions/SqliteFunctions.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>

namespace {

// Times the dialect and the engine over one small database, built on first use and kept for the
// whole run. Fixture fills the file through a plain SQLite connection, closes it and opens it
// again with the engine, which the grid and lookup benchmarks share through fixture(). The
// adaptation benchmarks use a dialect of their own and read no database. After the registered
// benchmarks, main calls printRatios, which times the main cases again with its own clock and
// prints them beside their targets.
const QString kGridQuery = QStringLiteral(
    " SELECT TOP 2000 ID, IDARTICULO,DESCRIPCION,IDUNIDAD, RUBRO, MARCA,   PRECIO1, IDLISTA, DESTINO  FROM "
    "VT_PLANILLA WHERE IDLISTA='   1' ");
// Padded on the left as the fixture's printf('%25d', i) stores its codes, so it names the article
// made from i = 1234.
const QString kLookup = QStringLiteral(
    "SELECT * FROM MA_ARTICULOS  with(nolock)  WHERE IDARTICULO = '                     1234'");
// Only adapted here, never executed. TOP, the table hint, ISNULL and + between texts are SQL
// Server forms that SQLite does not take with the same meaning.
const QString kTypical = QStringLiteral(
    "SELECT top 1000 DESCRIPCION,IDARTICULO FROM V_MA_ARTICULOS with(nolock)  WHERE DESCRIPCION LIKE '%AGUA%' AND "
    "ISNULL(SUSPENDIDO, 0) = 0 AND IDRUBRO + '-' + IDUNIDAD <> '' ORDER BY DESCRIPCION");

// Members are destroyed in reverse order, so the engine goes before dir removes the folder that
// holds its file.
struct Fixture {
    QTemporaryDir dir;
    ado::SqliteEngine engine;

    Fixture()
    {
        const QString path = dir.filePath("BENCH.db");
        sqlite3 *db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        // Must come before the schema: the key columns use the SQLSRV collation, and their indexes
        // compare through it on every insert.
        ado::RegisterSqliteFunctions(db);
        // n counts from 1 to 2000 and the table starts empty, so ID equals i. Article 1234 gets
        // family '  14' (1234 % 20), brand '   2' (1234 % 7) and price 1542.5. Each article has
        // one price, in list '   1', so the view joins to 2,000 rows, just what the grid query's
        // TOP allows.
        sqlite3_exec(db,
                     "CREATE TABLE MA_ARTICULOS (ID INTEGER PRIMARY KEY, IDARTICULO char(25) COLLATE SQLSRV UNIQUE,"
                     " DESCRIPCION varchar(40) COLLATE SQLSRV, IDUNIDAD char(4) COLLATE SQLSRV, IDRUBRO char(4)"
                     " COLLATE SQLSRV, MARCA char(4) COLLATE SQLSRV, SUSPENDIDO bit, TALLEDEFAULT char(1) COLLATE"
                     " SQLSRV, FHALTA datetime);"
                     "CREATE TABLE MA_PRECIOS (IDLISTA char(4) COLLATE SQLSRV, IDARTICULO char(25) COLLATE SQLSRV,"
                     " PRECIO1 money, PRIMARY KEY (IDLISTA, IDARTICULO));"
                     "CREATE VIEW V_MA_ARTICULOS AS SELECT * FROM MA_ARTICULOS;"
                     "CREATE VIEW VT_PLANILLA AS SELECT a.ID, a.IDARTICULO, a.DESCRIPCION, a.IDUNIDAD, a.IDRUBRO AS"
                     " RUBRO, a.MARCA, p.PRECIO1, p.IDLISTA, a.TALLEDEFAULT AS DESTINO FROM MA_ARTICULOS a JOIN"
                     " MA_PRECIOS p ON p.IDARTICULO = a.IDARTICULO;"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
                     " INSERT INTO MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDUNIDAD, IDRUBRO, MARCA, SUSPENDIDO,"
                     " TALLEDEFAULT, FHALTA) SELECT printf('%25d', i), 'Articulo de prueba ' || i, '   1',"
                     " printf('%4d', i % 20), printf('%4d', i % 7), 0, 'N', '2024-01-01 00:00:00' FROM n;"
                     "INSERT INTO MA_PRECIOS SELECT '   1', IDARTICULO, ID * 1.25 FROM MA_ARTICULOS;",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ado::OpenParams p;
        p.database = "BENCH";
        p.filePath = path;
        p.dataDir = dir.path();
        engine.open(p);
    }
};

Fixture &fixture()
{
    // Callers take the fixture before their timed loop, which keeps the building of the database
    // out of the figures.
    static Fixture f;
    return f;
}

void BM_AdaptTypicalUncached(benchmark::State &state)
{
    ado::SqlServerDialect d;
    for (auto _ : state)
        benchmark::DoNotOptimize(d.adaptUncached(kTypical));
}
BENCHMARK(BM_AdaptTypicalUncached)->Unit(benchmark::kMicrosecond);

void BM_AdaptTypicalCached(benchmark::State &state)
{
    // One dialect serves the whole loop, so a result kept from the first call can serve the later
    // ones.
    ado::SqlServerDialect d;
    for (auto _ : state)
        benchmark::DoNotOptimize(d.adapt(kTypical));
}
BENCHMARK(BM_AdaptTypicalCached)->Unit(benchmark::kMicrosecond);

// The bare loop: prepare the adapted text, step and read every column.
void rawGrid(sqlite3 *db, const QByteArray &sql)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    const int n = sqlite3_column_count(st);
    long long sink = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < n; ++c) {
            // The type is asked first because sqlite3_column_bytes on a number would convert it to
            // text and add that cost. Other values are read as integers: 1542.5 adds 1542 and a
            // NULL adds 0.
            if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                sink += sqlite3_column_bytes(st, c);
            else
                sink += sqlite3_column_int64(st, c);
        }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sink);
}

void BM_GridRaw(benchmark::State &state)
{
    auto &f = fixture();
    // Adapted once, outside the timing; BM_GridEngine hands over the original text on every pass
    // instead.
    const QByteArray sql = f.engine.dialect().adapt(kGridQuery)->statements[0].sql.toUtf8();
    for (auto _ : state)
        rawGrid(f.engine.handle(), sql);
}
BENCHMARK(BM_GridRaw)->Unit(benchmark::kMicrosecond);

void BM_GridEngine(benchmark::State &state)
{
    auto &f = fixture();
    long n = 0;
    for (auto _ : state) {
        // rs lives for one pass, so the time includes building the result and destroying it.
        auto rs = f.engine.execute(kGridQuery, &n);
        benchmark::DoNotOptimize(rs.rows.size());
    }
}
BENCHMARK(BM_GridEngine)->Unit(benchmark::kMicrosecond);

void BM_LookupOneRow(benchmark::State &state)
{
    auto &f = fixture();
    long n = 0;
    for (auto _ : state) {
        auto rs = f.engine.execute(kLookup, &n);
        benchmark::DoNotOptimize(rs.rows.size());
    }
}
BENCHMARK(BM_LookupOneRow)->Unit(benchmark::kMicrosecond);

template <class F>
double meanMicros(F &&f, int rounds)
{
    // The steady clock does not jump when the system time is set. rounds must be above zero; 30
    // rounds in 60 ms give 2,000 us.
    const auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < rounds; ++k)
        f();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(t1 - t0).count() / rounds;
}

void printRatios()
{
    auto &f = fixture();
    ado::SqlServerDialect d;
    const double adapt = meanMicros([&] { benchmark::DoNotOptimize(d.adaptUncached(kTypical)); }, 2000);
    const QByteArray sql = f.engine.dialect().adapt(kGridQuery)->statements[0].sql.toUtf8();
    long n = 0;
    // Both grid readings use the same connection and the same number of rounds, so their ratio
    // compares like with like: 3,000 us against 2,000 us prints 1.50.
    const double raw = meanMicros([&] { rawGrid(f.engine.handle(), sql); }, 30);
    const double eng = meanMicros([&] { benchmark::DoNotOptimize(f.engine.execute(kGridQuery, &n)); }, 30);
    std::printf("adapt typical statement: %.1f us (target < 20 us)\n", adapt);
    std::printf("grid 2000 rows: engine %.0f us, raw loop %.0f us, ratio %.2f (target <= 1.5)\n", eng, raw, eng / raw);
}

} // namespace

// Written out instead of BENCHMARK_MAIN so that the ratios follow the benchmarks. They are printed
// whatever filter was given, and a missed target does not change the exit code.
int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    printRatios();
    benchmark::Shutdown();
    return 0;
}
