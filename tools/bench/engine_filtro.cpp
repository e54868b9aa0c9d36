// The grid's search filter at the cost of a row: every shown column made
// text and matched with LIKE '%text%', as "Todos" asks, over 2,000 rows of
// codes, accented names, units, families and prices. BM_FiltroSinHallazgo
// finds nothing (every column of every row evaluated), BM_FiltroHallazgo
// finds the text in the names; BM_FiltroBare reads the same columns bare.
#include "BaseFunciones.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

bench::BaseFunciones &db()
{
    static bench::BaseFunciones d(
        "CREATE TABLE A (ID INTEGER PRIMARY KEY, IDARTICULO char(25) COLLATE SQLSRV,"
        " DESCRIPCION varchar(60) COLLATE SQLSRV, IDUNIDAD char(4) COLLATE SQLSRV,"
        " RUBRO varchar(40) COLLATE SQLSRV, PRECIO1 money);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
        " INSERT INTO A (IDARTICULO, DESCRIPCION, IDUNIDAD, RUBRO, PRECIO1) SELECT"
        " printf('%d', 100000 + i * 37), CASE i % 3 WHEN 0 THEN 'VINO TINTO CRIANZA ' || i"
        " WHEN 1 THEN 'Jamón ibérico de bellota ' || i ELSE 'ACEITE DE OLIVA VIRGEN ' || i END,"
        " 'UN', CASE i % 4 WHEN 0 THEN 'BEBIDAS' WHEN 1 THEN 'CHARCUTERÍA' ELSE 'ALMACÉN' END,"
        " i * 1.255 FROM n;");
    return d;
}

std::string filtro(const char *texto)
{
    std::string w;
    for (const char *col : {"QV_CONVERT('NVARCHAR(4000)',[ID])", "QV_CONVERT('NVARCHAR(4000)',QV_PAD([IDARTICULO], 25))",
                            "QV_CONVERT('NVARCHAR(4000)',[DESCRIPCION])", "QV_CONVERT('NVARCHAR(4000)',QV_PAD([IDUNIDAD], 4))",
                            "QV_CONVERT('NVARCHAR(4000)',[RUBRO])", "QV_CONVERT('NVARCHAR(4000)', [PRECIO1], NULL,'money')"})
        w += std::string(w.empty() ? "" : " or ") + col + " LIKE '%" + texto + "%'";
    return "SELECT COUNT(*) FROM A WHERE " + w;
}

void run(benchmark::State &state, const std::string &sql)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db().db, sql.c_str(), -1, &st, nullptr);
    long long n = 0;
    for (auto _ : state) {
        while (sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    state.counters["rows"] = double(n);
    state.SetItemsProcessed(state.iterations() * 2000);
}

void BM_FiltroSinHallazgo(benchmark::State &state) { run(state, filtro("XQZ")); }
BENCHMARK(BM_FiltroSinHallazgo)->Unit(benchmark::kMicrosecond);

void BM_FiltroHallazgo(benchmark::State &state) { run(state, filtro("VINO")); }
BENCHMARK(BM_FiltroHallazgo)->Unit(benchmark::kMicrosecond);

void BM_FiltroBare(benchmark::State &state)
{
    run(state, "SELECT COUNT(*) FROM A WHERE ID || IDARTICULO || DESCRIPCION || IDUNIDAD || RUBRO || PRECIO1 = ''");
}
BENCHMARK(BM_FiltroBare)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
