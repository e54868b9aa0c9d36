// The grid on the demo databases (2,000, 100,000 and 1,000,000 articles)
// with the main window's statement (TOP 2000, list 2 or no list), each
// beside a bare twin: the same statements, adapted by the embedded
// engine's dialect, stepped through the sqlite3 C API on the same file with
// the SQL Server functions and collations registered.
//   BM_BuscaLista/<articles>/<0 no list, 1 list 2>: three searches in
//     "Todos" over all pages, each from the unfiltered list: "VINO", an
//     article's code beyond the first 2,000 rows and a part of one.
//   BM_OrdenaLista/<articles>/<column 2..9>/<1 asc, 2 desc>/<0 first, 1 last,
//     2 the one before the last>: the sort clicked on a grid column of list
//     2 (pages of 50), then, for the last page, the jump there; for 2 only
//     the step back from the last page ("<").
//   BM_BuscaOrdenaLista/<articles>/<column>/<2 desc>/<page>: "VINO" found
//     in list 2, then sorted by MARCA or PRECIO1.
//   BM_BuscaComodin/<articles>: the wildcard search "VI%O" in "Todos" on
//     list 2; BM_BuscaComodinBare: a plain LIKE on the table kept for the
//     view, with the grid's bound and order, finding the same rows.
//   BM_ExportaGrilla/2000: the grid's "Exportar a Excel" on list 2's 2,000
//     rows; BM_ExportaGrillaBare: libxlsxwriter writing the same cells.
// Goals: at 1,000,000 articles a search or a sort within 3 times the same
// at 2,000; the export and the wildcard search within 1.5 times their bare
// twins.
// Set QV_BENCH_DEMOS to a folder to keep the demos between runs.
#include "BenchMain.h"
#include "tools/bench/DemoGrilla.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "demo/DemoDatabases.h"
#include "grid/ConsultaGrilla.h"
#include "grid/forms/QvDbGrid.h"
#include "platform/engine/file/EmbeddedDatabase.h"
#include "platform/ado/EngineFactory.h"
#include "platform/engine/rewrite/SqlServerDialect.h"
#include "platform/engine/functions/SqliteFunctions.h"
#include "platform/controls/FlexGrid.h"
#include "platform/ui/Script.h"
#include "replication/ScriptsPrograma.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <xlsxwriter.h>

#include <map>
#include <memory>

namespace {

const QString kSinLista = QStringLiteral("SELECT TOP 2000 ID, IDARTICULO,DESCRIPCION, IDUNIDAD, RUBRO , MARCA,  PRECIO1, "
                                         "IDLISTA, DESTINO FROM VT_PLANILLA_PRECIOS_RESUMIDOSINLISTA ");
const QString kConLista = QStringLiteral(" SELECT TOP 2000 ID, IDARTICULO,DESCRIPCION,IDUNIDAD, RUBRO, MARCA,   PRECIO1, "
                                         "IDLISTA, DESTINO  FROM VT_PLANILLA_PRECIOS_RESUMIDO WHERE IDLISTA='   2' ");

using bench::DemoDe;
using Demo = bench::DemoGrilla;

// The same file through the C API, with the engine's functions.
struct Bare {
    sqlite3 *db = nullptr;
    ado::SqlServerDialect dialecto;
    explicit Bare(const Demo &d)
    {
        sqlite3_open_v2(d.archivo().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        ado::RegisterSqliteFunctions(db);
    }
    ~Bare() { sqlite3_close(db); }
    // Every row and column of the statement, adapted as the engine adapts
    // it (and then given the SQLite text `mas`).
    long corre(const QString &sentencia, const QString &mas = QString())
    {
        const auto a = dialecto.adapt(sentencia);
        long filas = 0;
        for (const auto &s : a->statements) {
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(db, (s.sql + mas).toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
                return -1;
            while (sqlite3_step(st) == SQLITE_ROW) {
                for (int i = 0; i < sqlite3_column_count(st); ++i)
                    benchmark::DoNotOptimize(sqlite3_column_text(st, i));
                ++filas;
            }
            sqlite3_finalize(st);
        }
        return filas;
    }
};

// An article code beyond the first 2,000 rows of the demo, and part of it.
QStringList Busquedas(int articulos)
{
    const QString codigo = QString::number(qMax(1, articulos - articulos / 16));
    return {QStringLiteral("VINO"), codigo, codigo.mid(1, 4)};
}

void Prepara(QvDbGrid &g, const QString &sql, long tam)
{
    g.setSql(sql);
    g.setPageSize(tam);
    g.setAnchoColFijo(true);
    g.setFind(2);
    g.LoadQvDBGrid();
}

void Busca(QvDbGrid &g, const QString &texto)
{
    g.CboFiltroCampo->setCurrentIndex(0); // Todos
    g.txtBuscar->setText(texto);
    g.Toolbar1_ButtonClick(QStringLiteral("BUSCAR"));
}

// args: articles, list
void BM_BuscaLista(benchmark::State &state)
{
    DemoDe(int(state.range(0)));
    QvDbGrid g;
    Prepara(g, state.range(1) ? kConLista : kSinLista, 4000);
    const QStringList textos = Busquedas(int(state.range(0)));
    double filas = 0;
    for (auto _ : state) {
        filas = 0;
        for (const QString &t : textos) {
            state.PauseTiming();
            g.Toolbar1_ButtonClick(QStringLiteral("ACTUALIZAR"));
            state.ResumeTiming();
            Busca(g, t);
            filas += double(g.TotalRegistros());
        }
    }
    state.counters["rows"] = filas;
}

// The count and the first page of each search, as the grid sent them.
void BM_BuscaListaBare(benchmark::State &state)
{
    Demo &d = DemoDe(int(state.range(0)));
    QvDbGrid g;
    const QString sql = state.range(1) ? kConLista : kSinLista;
    Prepara(g, sql, 4000);
    QStringList sentencias;
    for (const QString &t : Busquedas(int(state.range(0)))) {
        g.Toolbar1_ButtonClick(QStringLiteral("ACTUALIZAR"));
        Busca(g, t);
        sentencias << ConsultaGrilla(g.Sql(), g.PrimaryKey()).SentenciaCuenta(g.FiltroBusqueda()) << g.UltimaSentencia();
    }
    Bare b(d);
    double filas = 0;
    for (auto _ : state) {
        filas = 0;
        for (const QString &s : sentencias)
            filas += double(b.corre(s));
    }
    state.counters["rows"] = filas;
}

// The wildcard search "VI%O" in "Todos" on list 2, from the unfiltered
// list: its count and first page as the grid reads them.
// args: articles
void BM_BuscaComodin(benchmark::State &state)
{
    DemoDe(int(state.range(0)));
    QvDbGrid g;
    Prepara(g, kConLista, 4000);
    for (auto _ : state) {
        state.PauseTiming();
        g.Toolbar1_ButtonClick(QStringLiteral("ACTUALIZAR"));
        state.ResumeTiming();
        Busca(g, QStringLiteral("VI%O"));
    }
    if (g.FiltroBusqueda().isEmpty())
        state.SkipWithError("the search was not made");
    state.counters["rows"] = double(g.TotalRegistros());
}

// BM_BuscaComodin's bare twin: a plain LIKE on every searched column of the
// table kept for the view, with the grid's bound and order; it must find
// the grid's count and first row.
void BM_BuscaComodinBare(benchmark::State &state)
{
    Demo &d = DemoDe(int(state.range(0)));
    QvDbGrid g;
    Prepara(g, kConLista, 4000);
    Busca(g, QStringLiteral("VI%O"));
    const long cuentaGrilla = g.TotalRegistros();
    const QString primeraGrilla = g.MsFlexGrid->Rows() > 1 ? g.MsFlexGrid->TextMatrix(1, 2).trimmed() : QString();
    QStringList como;
    for (const char *c : {"DESCRIPCION", "RUBRO", "MARCA", "DESTINO", "IDARTICULO", "IDUNIDAD", "IDLISTA", "ID", "PRECIO1"})
        como << QString::fromLatin1(c) + QStringLiteral(" LIKE '%VI%O%'");
    const QString donde = QStringLiteral(" FROM TV_PLANILLA_PRECIOS_RESUMIDO WHERE IDLISTA = '   2' AND (") +
                          como.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    const QByteArray cuenta = (QStringLiteral("SELECT COUNT(*) FROM (SELECT ID") + donde + QStringLiteral(" LIMIT 2000)")).toUtf8();
    const QByteArray pagina = (QStringLiteral("SELECT ID, IDARTICULO, DESCRIPCION, IDUNIDAD, RUBRO, MARCA, PRECIO1, IDLISTA, "
                                              "DESTINO") + donde + QStringLiteral(" ORDER BY ID LIMIT 2000")).toUtf8();
    Bare b(d);
    long filas = -1, leidas = 0;
    QString primera;
    for (auto _ : state) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(b.db, cuenta.constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            filas = long(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        st = nullptr;
        leidas = 0;
        if (sqlite3_prepare_v2(b.db, pagina.constData(), -1, &st, nullptr) != SQLITE_OK)
            break;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                benchmark::DoNotOptimize(sqlite3_column_text(st, i));
            if (leidas++ == 0)
                primera = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))).trimmed();
        }
        sqlite3_finalize(st);
    }
    if (filas != cuentaGrilla || leidas != filas || primera != primeraGrilla)
        state.SkipWithError("the plain LIKE did not find the grid's rows");
    state.counters["rows"] = double(filas);
}

void ArgsBusca(benchmark::internal::Benchmark *b)
{
    for (long n : {2000L, 100000L, 1000000L})
        for (long lista : {0L, 1L})
            b->Args({n, lista});
    b->Unit(benchmark::kMillisecond);
}

// The sort clicked on a grid column of list 2 (after a search when one is
// given), then, for the last page, the jump there.
// args: articles, grid column, direction, page
void Ordena(benchmark::State &state, const QString &busqueda)
{
    DemoDe(int(state.range(0)));
    QvDbGrid g;
    Prepara(g, kConLista, 50);
    if (!busqueda.isEmpty())
        Busca(g, busqueda);
    const int col = int(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        g.MsFlexGrid->setCol(col);
        g.ImgOrdenN_Click();
        g.cmdPrimero_Click();
        g.MsFlexGrid->setCol(col);
        if (state.range(3) == 2) {
            state.range(2) == 1 ? g.ImgOrdenAsc_Click() : g.ImgOrdenDesc_Click();
            g.cmdUltimo_Click();
        }
        state.ResumeTiming();
        if (state.range(3) == 2) {
            g.cmdAnterior_Click();
            continue;
        }
        state.range(2) == 1 ? g.ImgOrdenAsc_Click() : g.ImgOrdenDesc_Click();
        if (state.range(3))
            g.cmdUltimo_Click();
    }
    if (!busqueda.isEmpty() && g.FiltroBusqueda().isEmpty())
        state.SkipWithError("the sort lost the search");
    state.counters["page"] = double(g.PaginaActual());
    state.counters["rows"] = g.MsFlexGrid->Rows() - 1;
}

// The page the sort shows read with a plain OFFSET over the same rows: the
// sorted, bounded (and found) list's page.
void OrdenaBare(benchmark::State &state, const QString &busqueda)
{
    Demo &d = DemoDe(int(state.range(0)));
    QvDbGrid g;
    Prepara(g, kConLista, 50);
    if (!busqueda.isEmpty())
        Busca(g, busqueda);
    g.MsFlexGrid->setCol(int(state.range(1)));
    state.range(2) == 1 ? g.ImgOrdenAsc_Click() : g.ImgOrdenDesc_Click();
    const long pagina = state.range(3) ? g.UltimaPagina() - (state.range(3) == 2 ? 1 : 0) : 1;
    const ConsultaGrilla q(g.Sql(), g.PrimaryKey());
    const QString lista = QStringLiteral("ID, IDARTICULO, DESCRIPCION, IDUNIDAD, RUBRO, MARCA, PRECIO1, IDLISTA, DESTINO");
    const QString sentencia = QStringLiteral("SELECT ") + lista + QStringLiteral(" FROM ") + q.Desde() +
                              QStringLiteral(" WHERE ") + q.Condiciones(g.FiltroBusqueda()) + QStringLiteral(" ORDER BY ") +
                              q.OrdenPagina(g.OrderBy());
    const QString offset = QStringLiteral(" LIMIT 50 OFFSET %1").arg((pagina - 1) * 50);
    Bare b(d);
    long filas = 0;
    for (auto _ : state)
        filas = b.corre(sentencia, offset);
    if (filas < 0)
        state.SkipWithError("the bare statement did not prepare");
    state.counters["rows"] = double(filas);
}

void BM_OrdenaLista(benchmark::State &state) { Ordena(state, QString()); }
void BM_OrdenaListaBare(benchmark::State &state) { OrdenaBare(state, QString()); }

void ArgsOrdena(benchmark::internal::Benchmark *b)
{
    for (long n : {2000L, 100000L, 1000000L})
        for (long col = 2; col <= 9; ++col)
            for (long dir : {1L, 2L})
                for (long pag : {0L, 1L, 2L})
                    b->Args({n, col, dir, pag});
    b->Unit(benchmark::kMillisecond);
}

// A search and then a sort of what it found: "VINO" in list 2, then the
// column clicked in the direction given, first or last page.
void BM_BuscaOrdenaLista(benchmark::State &state) { Ordena(state, QStringLiteral("VINO")); }
void BM_BuscaOrdenaListaBare(benchmark::State &state) { OrdenaBare(state, QStringLiteral("VINO")); }

void ArgsBuscaOrdena(benchmark::internal::Benchmark *b)
{
    for (long n : {2000L, 100000L, 1000000L})
        for (long col : {6L, 7L})
            for (long pag : {0L, 1L})
                b->Args({n, col, 2, pag});
    b->Unit(benchmark::kMillisecond);
}

// args: articles
void BM_ExportaGrilla(benchmark::State &state)
{
    DemoDe(int(state.range(0)));
    QvDbGrid g;
    Prepara(g, kConLista, 4000);
    // Each export opens a new workbook in the temporary folder: keep them
    // in one of the benchmark's own.
    QTemporaryDir temporal;
    const QByteArray antes = qgetenv("QV_TEMP_DIR");
    qputenv("QV_TEMP_DIR", temporal.path().toUtf8());
    ui::Script s;
    for (auto _ : state) {
        s.expectOpenDocument(QStringLiteral(".xlsx"));
        g.Toolbar1_ButtonClick(QStringLiteral("Excel"));
    }
    qputenv("QV_TEMP_DIR", antes);
    if (!s.verify().isEmpty())
        state.SkipWithError("the export did not open its workbook");
    state.counters["rows"] = g.TotalRegistros();
}

// The same rows read through the C API and written as the same cells (a
// bold header, numbers as numbers) by libxlsxwriter.
void BM_ExportaGrillaBare(benchmark::State &state)
{
    Demo &d = DemoDe(int(state.range(0)));
    Bare b(d);
    const auto a = b.dialecto.adapt(kConLista);
    const QByteArray sql = a->statements[0].sql.toUtf8();
    QTemporaryDir dir;
    const QByteArray archivo = dir.filePath(QStringLiteral("bare.xlsx")).toUtf8();
    long filas = 0;
    for (auto _ : state) {
        lxw_workbook *wb = workbook_new(archivo.constData());
        lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
        lxw_format *negrita = workbook_add_format(wb);
        format_set_bold(negrita);
        lxw_format *numero = workbook_add_format(wb);
        format_set_num_format(numero, "#,##0.00");
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(b.db, sql.constData(), -1, &st, nullptr);
        const int n = sqlite3_column_count(st);
        for (int c = 0; c < n; ++c)
            worksheet_write_string(ws, 0, lxw_col_t(c), sqlite3_column_name(st, c), negrita);
        filas = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++filas;
            for (int c = 0; c < n; ++c) {
                const int t = sqlite3_column_type(st, c);
                if (t == SQLITE_INTEGER || t == SQLITE_FLOAT)
                    worksheet_write_number(ws, lxw_row_t(filas), lxw_col_t(c), sqlite3_column_double(st, c), numero);
                else if (t == SQLITE_TEXT)
                    worksheet_write_string(ws, lxw_row_t(filas), lxw_col_t(c),
                                           reinterpret_cast<const char *>(sqlite3_column_text(st, c)), nullptr);
            }
        }
        sqlite3_finalize(st);
        workbook_close(wb);
    }
    state.counters["rows"] = double(filas);
}

BENCHMARK(BM_BuscaLista)->Apply(ArgsBusca);
BENCHMARK(BM_BuscaListaBare)->Apply(ArgsBusca);
BENCHMARK(BM_BuscaComodin)->Arg(2000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuscaComodinBare)->Arg(2000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrdenaLista)->Apply(ArgsOrdena);
BENCHMARK(BM_OrdenaListaBare)->Apply(ArgsOrdena);
BENCHMARK(BM_BuscaOrdenaLista)->Apply(ArgsBuscaOrdena);
BENCHMARK(BM_BuscaOrdenaListaBare)->Apply(ArgsBuscaOrdena);
BENCHMARK(BM_ExportaGrilla)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportaGrillaBare)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    bench::SinPantalla();
    return bench::Corre<QApplication>(argc, argv);
}
