// One page of the grid turned into cells, on the 2,000-article demo with
// list 2's statement of the main window (TOP 2000, so 2,000 rows):
//   BM_LeePagina: the page statement the grid sends, opened into a
//     recordset (the engine's read of every value);
//   BM_RellenaGrilla: that recordset bound to a FlexGrid (the cells' texts);
//   BM_CargaPagina/<0 widths fitted, 1 fixed>: the grid's whole page load
//     (statement, binding, column fitting, decoration, row numbers);
//   BM_CargaPaginaBare: the page statement stepped through the sqlite3 C
//     API on the same file, every value read as text.
// Set QV_BENCH_DEMOS to a folder to keep the demo between runs.
#include "BenchMain.h"
#include "tools/bench/DemoGrilla.h"
#include "grid/forms/QvDbGrid.h"
#include "platform/ado/Recordset.h"
#include "platform/engine/rewrite/SqlServerDialect.h"
#include "platform/engine/functions/SqliteFunctions.h"
#include "platform/controls/FlexGrid.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

const QString kConLista = QStringLiteral(" SELECT TOP 2000 ID, IDARTICULO,DESCRIPCION,IDUNIDAD, RUBRO, MARCA,   PRECIO1, "
                                         "IDLISTA, DESTINO  FROM VT_PLANILLA_PRECIOS_RESUMIDO WHERE IDLISTA='   2' ");

// The grid loaded on list 2 with pages of 2,000 rows, and the statement
// its first page sent.
struct Pagina {
    QvDbGrid grid;
    QString sentencia;
    explicit Pagina(bool anchoFijo)
    {
        bench::DemoDe(2000);
        grid.setSql(kConLista);
        grid.setPageSize(2000);
        grid.setAnchoColFijo(anchoFijo);
        grid.setFind(2);
        grid.LoadQvDBGrid();
        sentencia = grid.UltimaSentencia();
    }
};

void BM_LeePagina(benchmark::State &state)
{
    Pagina p(true);
    long filas = 0;
    for (auto _ : state) {
        ado::Recordset rs;
        rs.Open(p.sentencia, gConexion->gCnn, 0, 1, -1);
        filas = rs.RecordCount();
        rs.Close();
    }
    state.counters["rows"] = double(filas);
}
BENCHMARK(BM_LeePagina)->Unit(benchmark::kMillisecond);

void BM_RellenaGrilla(benchmark::State &state)
{
    Pagina p(true);
    ctl::FlexGrid g;
    g.setFixedRows(1);
    g.setFixedCols(1);
    for (auto _ : state) {
        state.PauseTiming();
        ado::Recordset rs;
        rs.Open(p.sentencia, gConexion->gCnn, 0, 1, -1);
        state.ResumeTiming();
        g.setDataSource(rs);
        state.PauseTiming();
        rs.Close();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(g.Rows() - 1);
}
BENCHMARK(BM_RellenaGrilla)->Unit(benchmark::kMillisecond);

// args: 1 fixed column widths, 0 fitted to the texts
void BM_CargaPagina(benchmark::State &state)
{
    Pagina p(state.range(0) != 0);
    for (auto _ : state)
        p.grid.CargarGrid();
    state.counters["rows"] = double(p.grid.MsFlexGrid->Rows() - 1);
}
BENCHMARK(BM_CargaPagina)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CargaPaginaBare(benchmark::State &state)
{
    Pagina p(true);
    bench::DemoGrilla &d = bench::DemoDe(2000);
    sqlite3 *db = nullptr;
    sqlite3_open_v2(d.archivo().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    ado::RegisterSqliteFunctions(db);
    ado::SqlServerDialect dialecto;
    const auto a = dialecto.adapt(p.sentencia);
    long filas = 0;
    for (auto _ : state) {
        filas = 0;
        for (const auto &s : a->statements) {
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(db, s.sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
                state.SkipWithError("the page statement does not prepare");
                break;
            }
            while (sqlite3_step(st) == SQLITE_ROW) {
                for (int i = 0; i < sqlite3_column_count(st); ++i)
                    benchmark::DoNotOptimize(sqlite3_column_text(st, i));
                ++filas;
            }
            sqlite3_finalize(st);
        }
    }
    sqlite3_close(db);
    state.counters["rows"] = double(filas);
}
BENCHMARK(BM_CargaPaginaBare)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    bench::SinPantalla();
    return bench::Corre<QApplication>(argc, argv);
}
