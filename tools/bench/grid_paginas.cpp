// The grid control on the demo databases (2,000, 100,000 and 1,000,000
// articles): one page of 50 and of 2,000 rows loaded into the control, at
// the first, the middle and the last page, over the whole view or the main
// window's TOP 2000 bound, without a list or with the sale list 2, against
// the bare page statement (opened, not shown).
//   BM_CargaPagina/<articles>/<page size>/<0 first, 1 middle, 2 last>/
//                  <0 whole view, 1 TOP 2000>/<0 no list, 1 list 2>
// The page is reached once and then loaded again in the loop (what the
// next, previous and refresh commands cost there). BM_SaltoPagina is the
// first jump after a load, from the first page to the middle or the last
// one, and BM_SaltoPaginaBare its bare twin (the page by OFFSET, checked
// against the grid's first row); BM_SaltoConocido the first page and a jump again once a walk went
// to the middle (position 1: the middle; 2: a quarter further, a walk from
// the middle on).
// BM_ReuneInicios is the gathering of every page's start the grid does
// while it waits after its first page; BM_SaltoPrimeroConInicios the first
// far jump with that gathering included, BM_SaltoConInicios later far
// jumps once the starts are there (each checked against the OFFSET page);
// BM_PrimeraPagina the count and first page of a load, against
// BM_PrimeraPaginaBare (the count and the OFFSET page, opened);
// BM_PrimeraPaginaTrasCambio the same load when it must count again, and
// BM_PrimeraPaginaBareTrasCambio its bare twin after the same write;
// BM_PrimeraPaginaPar both loads side by side in every run (last argument:
// 0 the count kept, 1 after the write), their ratio as a counter.
// Goals: at 1,000,000 articles the middle and last pages within 3 times
// the first; a 2,000-row page within 2 times BM_ConsultaPagina.
// Set QV_BENCH_DEMOS to a folder to keep the demos between runs.
#include "BenchMain.h"
#include "tools/bench/DemoGrilla.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "demo/DemoDatabases.h"
#include "grid/forms/QvDbGrid.h"
#include "platform/ado/EngineFactory.h"
#include "replication/ScriptsPrograma.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>

namespace {

// The main window's statements (its grid views, price class 1).
const QString kSinLista = QStringLiteral("SELECT ID, IDARTICULO,DESCRIPCION, IDUNIDAD, RUBRO , MARCA,  PRECIO1, IDLISTA, "
                                         "DESTINO FROM VT_PLANILLA_PRECIOS_RESUMIDOSINLISTA ");
const QString kConLista = QStringLiteral("SELECT ID, IDARTICULO,DESCRIPCION,IDUNIDAD, RUBRO, MARCA,   PRECIO1, IDLISTA, "
                                         "DESTINO  FROM VT_PLANILLA_PRECIOS_RESUMIDO WHERE IDLISTA='   2' ");

using bench::DemoDe;
using Demo = bench::DemoGrilla;

QString Sentencia(const benchmark::State &state)
{
    const QString s = state.range(4) ? kConLista : kSinLista;
    return state.range(3) ? QStringLiteral("SELECT TOP 2000 ") + s.mid(7) : s;
}

long Destino(const QvDbGrid &g, long posicion)
{
    return posicion == 0 ? 1 : posicion == 1 ? (g.UltimaPagina() + 1) / 2 : g.UltimaPagina();
}

void Prepara(QvDbGrid &g, const benchmark::State &state)
{
    DemoDe(int(state.range(0)));
    g.setSql(Sentencia(state));
    g.setPageSize(long(state.range(1)));
    g.setAnchoColFijo(true);
    g.LoadQvDBGrid();
}

// args: articles, page size, position, bound, list
void BM_CargaPagina(benchmark::State &state)
{
    QvDbGrid g;
    Prepara(g, state);
    g.CargarPagina(int(Destino(g, state.range(2))));
    for (auto _ : state)
        g.CargarGrid(); // the page shown, loaded again
    state.counters["page"] = double(g.PaginaActual());
    state.counters["rows"] = g.MsFlexGrid->Rows() - 1;
}

// The same page as its bare statement (opened, not shown).
void BM_ConsultaPagina(benchmark::State &state)
{
    QvDbGrid g;
    Prepara(g, state);
    g.CargarPagina(int(Destino(g, state.range(2))));
    g.CargarGrid();
    const QString sentencia = g.UltimaSentencia();
    for (auto _ : state) {
        ado::Recordset rs = gConexion->gCnn.Execute(sentencia);
        benchmark::DoNotOptimize(rs.RecordCount());
    }
}

// The first jump after the grid is loaded, from the first page to the
// middle or the last one.
void BM_SaltoPagina(benchmark::State &state)
{
    QvDbGrid g;
    Prepara(g, state);
    const int destino = int(Destino(g, state.range(2)));
    for (auto _ : state) {
        state.PauseTiming();
        g.LoadQvDBGrid(); // nothing known of the pages but page 1
        state.ResumeTiming();
        g.CargarPagina(destino);
    }
    state.counters["page"] = double(g.PaginaActual());
}

// The first ID shown on the grid's page, "" when none.
QString PrimerId(QvDbGrid &g)
{
    for (int c = 0; c < g.MsFlexGrid->Cols(); ++c)
        if (g.MsFlexGrid->TextMatrix(0, c).trimmed().compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            return g.MsFlexGrid->Rows() > 1 ? g.MsFlexGrid->TextMatrix(1, c).trimmed() : QString();
    return QString();
}

// BM_SaltoPagina's bare twin: the page reached by its depth in the order,
// OFFSET over the same statement, opened. Its first ID is the one the grid
// shows after the jump.
void BM_SaltoPaginaBare(benchmark::State &state)
{
    QvDbGrid g;
    Prepara(g, state);
    const long destino = Destino(g, state.range(2));
    const QString sentencia = Sentencia(state) + QStringLiteral(" ORDER BY ID OFFSET ") +
                              QString::number((destino - 1) * state.range(1)) + QStringLiteral(" ROWS FETCH NEXT ") +
                              QString::number(state.range(1)) + QStringLiteral(" ROWS ONLY");
    QString primero;
    for (auto _ : state) {
        ado::Recordset rs = gConexion->gCnn.Execute(sentencia);
        primero = rs.Bof() ? QString() : rs.Fields(0).Value().toString();
    }
    g.CargarPagina(int(destino));
    const QString mostrado = PrimerId(g);
    if (primero.isEmpty() || mostrado != primero)
        state.SkipWithError(QStringLiteral("the grid shows %1 first, the bare page %2").arg(mostrado, primero).toUtf8().constData());
    state.counters["page"] = double(destino);
}

// The same jump once a walk has passed the page: from the first page to
// the middle one, and to a page a quarter further than the walk went.
void BM_SaltoConocido(benchmark::State &state)
{
    QvDbGrid g;
    Prepara(g, state);
    const long medio = Destino(g, 1);
    const int destino = int(state.range(2) == 1 ? medio : medio + medio / 2);
    g.CargarPagina(int(medio));
    for (auto _ : state) {
        state.PauseTiming();
        g.CargarPagina(1);
        g.CargarPagina(int(medio));
        state.ResumeTiming();
        g.CargarPagina(1);
        g.CargarPagina(destino);
    }
    state.counters["page"] = double(g.PaginaActual());
}

// The OFFSET page of the same statement, opened: its first ID ("" when none).
QString PrimerIdBare(const benchmark::State &state, long pagina)
{
    const QString sentencia = Sentencia(state) + QStringLiteral(" ORDER BY ID OFFSET ") +
                              QString::number((pagina - 1) * state.range(1)) + QStringLiteral(" ROWS FETCH NEXT ") +
                              QString::number(state.range(1)) + QStringLiteral(" ROWS ONLY");
    ado::Recordset rs = gConexion->gCnn.Execute(sentencia);
    return rs.Bof() ? QString() : rs.Fields(0).Value().toString();
}

void CompruebaPrimerId(benchmark::State &state, QvDbGrid &g, long pagina)
{
    const QString bare = PrimerIdBare(state, pagina);
    const QString mostrado = PrimerId(g);
    if (bare.isEmpty() || mostrado != bare)
        state.SkipWithError(QStringLiteral("the grid shows %1 first, the bare page %2").arg(mostrado, bare).toUtf8().constData());
}

// The starts of every page gathered, as the grid does while it waits
// after its first page (here at once, every stretch in a row).
void BM_ReuneInicios(benchmark::State &state)
{
    QvDbGrid g;
    Prepara(g, state);
    for (auto _ : state) {
        state.PauseTiming();
        g.LoadQvDBGrid();
        state.ResumeTiming();
        g.Cargador().CompletaInicios();
    }
    state.counters["pages"] = double(g.UltimaPagina());
}

// The first far jump after a load, the gathering of the starts included
// (what a jump costs when the operator asks for it before the grid's wait
// gathered them: see BM_SaltoPagina for the jump without them).
void BM_SaltoPrimeroConInicios(benchmark::State &state)
{
    QvDbGrid g;
    Prepara(g, state);
    const int destino = int(Destino(g, state.range(2)));
    for (auto _ : state) {
        state.PauseTiming();
        g.LoadQvDBGrid();
        state.ResumeTiming();
        g.Cargador().CompletaInicios();
        g.CargarPagina(destino);
    }
    CompruebaPrimerId(state, g, destino);
    state.counters["page"] = double(g.PaginaActual());
}

// Later far jumps, the starts gathered: from the first page to the middle
// or the last one.
void BM_SaltoConInicios(benchmark::State &state)
{
    QvDbGrid g;
    Prepara(g, state);
    g.Cargador().CompletaInicios();
    const int destino = int(Destino(g, state.range(2)));
    for (auto _ : state) {
        state.PauseTiming();
        g.CargarPagina(1);
        state.ResumeTiming();
        g.CargarPagina(destino);
    }
    CompruebaPrimerId(state, g, destino);
    state.counters["page"] = double(g.PaginaActual());
    state.counters["gathered"] = g.Cargador().ReuniendoInicios() ? 0 : 1;
}

// The first page of a load: the count and the page (LoadQvDBGrid), and
// its bare twin, the count and the first page by OFFSET over the same
// statement, opened; the count and the first ID are the grid's.
void BM_PrimeraPagina(benchmark::State &state)
{
    QvDbGrid g;
    Prepara(g, state);
    for (auto _ : state)
        g.LoadQvDBGrid();
    CompruebaPrimerId(state, g, 1);
    state.counters["rows"] = double(g.TotalRegistros());
}

// The same load after a write of the connection's between loads (a row of
// a temporary table, outside the timing): the grid cannot keep its count
// and counts again, as at a grid's first load or after a save.
void BM_PrimeraPaginaTrasCambio(benchmark::State &state)
{
    QvDbGrid g;
    Prepara(g, state);
    gConexion->gCnn.Execute(QStringLiteral("CREATE TABLE #toque (n int)"));
    for (auto _ : state) {
        state.PauseTiming();
        gConexion->gCnn.Execute(QStringLiteral("INSERT INTO #toque (n) VALUES (1)"));
        state.ResumeTiming();
        g.LoadQvDBGrid();
    }
    gConexion->gCnn.Execute(QStringLiteral("DROP TABLE #toque"));
    CompruebaPrimerId(state, g, 1);
    state.counters["rows"] = double(g.TotalRegistros());
}

void BM_PrimeraPaginaBare(benchmark::State &state)
{
    QvDbGrid g;
    Prepara(g, state);
    const QString s = Sentencia(state);
    const QString cuenta = QStringLiteral("SELECT COUNT(*) FROM ") + s.mid(s.indexOf(QStringLiteral("FROM ")) + 5);
    long long filas = 0;
    for (auto _ : state) {
        ado::Recordset rs = gConexion->gCnn.Execute(cuenta);
        filas = rs.Fields(0).Value().toLongLong();
        benchmark::DoNotOptimize(PrimerIdBare(state, 1));
    }
    if (filas != g.TotalRegistros())
        state.SkipWithError("the bare count is not the grid's");
    CompruebaPrimerId(state, g, 1);
    state.counters["rows"] = double(filas);
}

// BM_PrimeraPaginaBare after the same write before each run (outside the
// timing): the bare count and page in the state a load that must count
// meets them.
void BM_PrimeraPaginaBareTrasCambio(benchmark::State &state)
{
    QvDbGrid g;
    Prepara(g, state);
    const QString s = Sentencia(state);
    const QString cuenta = QStringLiteral("SELECT COUNT(*) FROM ") + s.mid(s.indexOf(QStringLiteral("FROM ")) + 5);
    gConexion->gCnn.Execute(QStringLiteral("CREATE TABLE #toque (n int)"));
    long long filas = 0;
    for (auto _ : state) {
        state.PauseTiming();
        gConexion->gCnn.Execute(QStringLiteral("INSERT INTO #toque (n) VALUES (1)"));
        state.ResumeTiming();
        ado::Recordset rs = gConexion->gCnn.Execute(cuenta);
        filas = rs.Fields(0).Value().toLongLong();
        benchmark::DoNotOptimize(PrimerIdBare(state, 1));
    }
    gConexion->gCnn.Execute(QStringLiteral("DROP TABLE #toque"));
    if (filas != g.TotalRegistros())
        state.SkipWithError("the bare count is not the grid's");
    CompruebaPrimerId(state, g, 1);
    state.counters["rows"] = double(filas);
}

// The grid's first page and its bare twin, one after the other in every
// run (in turns, each first every other run), so that whatever else the
// machine does weighs on both alike: "grid_ms" and "bare_ms" are each
// one's mean, "ratio" the grid's time over the bare one's. The time shown
// is both together. Last argument: 1 when the same write as in
// BM_PrimeraPaginaTrasCambio comes before each load and each bare read.
void BM_PrimeraPaginaPar(benchmark::State &state)
{
    using Reloj = std::chrono::steady_clock;
    QvDbGrid g;
    Prepara(g, state);
    const bool cambio = state.range(5) != 0;
    const QString s = Sentencia(state);
    const QString cuenta = QStringLiteral("SELECT COUNT(*) FROM ") + s.mid(s.indexOf(QStringLiteral("FROM ")) + 5);
    if (cambio)
        gConexion->gCnn.Execute(QStringLiteral("CREATE TABLE #toque (n int)"));
    const auto toca = [&] {
        if (cambio)
            gConexion->gCnn.Execute(QStringLiteral("INSERT INTO #toque (n) VALUES (1)"));
    };
    long long filas = 0;
    QString primero;
    double grilla = 0, bare = 0;
    long vuelta = 0;
    for (auto _ : state) {
        double tg = 0, tb = 0;
        const auto cargaGrilla = [&] {
            toca();
            const auto t0 = Reloj::now();
            g.LoadQvDBGrid();
            tg = std::chrono::duration<double>(Reloj::now() - t0).count();
        };
        const auto cargaBare = [&] {
            toca();
            const auto t0 = Reloj::now();
            ado::Recordset rs = gConexion->gCnn.Execute(cuenta);
            filas = rs.Fields(0).Value().toLongLong();
            primero = PrimerIdBare(state, 1);
            tb = std::chrono::duration<double>(Reloj::now() - t0).count();
        };
        if (vuelta++ % 2 == 0) {
            cargaGrilla();
            cargaBare();
        } else {
            cargaBare();
            cargaGrilla();
        }
        grilla += tg;
        bare += tb;
        state.SetIterationTime(tg + tb);
    }
    if (cambio)
        gConexion->gCnn.Execute(QStringLiteral("DROP TABLE #toque"));
    if (filas != g.TotalRegistros())
        state.SkipWithError("the bare count is not the grid's");
    else if (primero.isEmpty() || primero != PrimerId(g))
        state.SkipWithError(QStringLiteral("the grid shows %1 first, the bare page %2").arg(PrimerId(g), primero).toUtf8().constData());
    const double n = double(qMax(1L, vuelta));
    state.counters["grid_ms"] = grilla / n * 1e3;
    state.counters["bare_ms"] = bare / n * 1e3;
    state.counters["ratio"] = bare > 0 ? grilla / bare : 0;
    state.counters["rows"] = double(filas);
}

// The file's version as the grid reads it before a page (and after one
// read from a row found before it).
void BM_VersionArchivo(benchmark::State &state)
{
    DemoDe(int(state.range(0)));
    QvDbGrid g;
    Prepara(g, state);
    const LectorVersion version = PaseoPaginas::VersionDe([](const QString &sql, const std::function<bool(const QVariantList &)> &fila) {
        ado::Recordset rs = gConexion->gCnn.Execute(sql);
        QVariantList v;
        for (long i = 0; i < rs.Fields().Count(); ++i)
            v << rs.Fields(i).Value();
        fila(v);
        return true;
    });
    bool leida = true;
    for (auto _ : state)
        leida = leida && version().has_value();
    if (!leida)
        state.SkipWithError("no version read");
}

void ArgsPar(benchmark::internal::Benchmark *b)
{
    for (long n : {2000L, 100000L, 1000000L})
        for (long lista : {0L, 1L})
            for (long cambio : {0L, 1L})
                b->Args({n, 50, 0, 0, lista, cambio});
    b->Unit(benchmark::kMillisecond);
}

void Args(benchmark::internal::Benchmark *b)
{
    for (long n : {2000L, 100000L, 1000000L})
        for (long tam : {50L, 2000L})
            for (long pos : {0L, 1L, 2L})
                for (long top : {0L, 1L})
                    for (long lista : {0L, 1L})
                        b->Args({n, tam, pos, top, lista});
    b->Unit(benchmark::kMillisecond);
}

void ArgsSalto(benchmark::internal::Benchmark *b)
{
    for (long n : {2000L, 100000L, 1000000L})
        for (long pos : {1L, 2L})
            for (long lista : {0L, 1L})
                b->Args({n, 50, pos, 0, lista});
    b->Unit(benchmark::kMillisecond);
}

// The first page (position 0) of the whole view, without a list and with list 2.
void ArgsPrimera(benchmark::internal::Benchmark *b)
{
    for (long n : {2000L, 100000L, 1000000L})
        for (long lista : {0L, 1L})
            b->Args({n, 50, 0, 0, lista});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_CargaPagina)->Apply(Args);
BENCHMARK(BM_ConsultaPagina)->Apply(Args);
// Each run loads the grid again first (the count, seconds at 1,000,000):
// a few runs, whatever the jump costs.
BENCHMARK(BM_SaltoPagina)->Apply(ArgsSalto)->Iterations(3);
BENCHMARK(BM_SaltoPaginaBare)->Apply(ArgsSalto)->Iterations(3);
BENCHMARK(BM_SaltoConocido)->Apply(ArgsSalto);
BENCHMARK(BM_ReuneInicios)->Apply(ArgsPrimera)->Iterations(3);
BENCHMARK(BM_SaltoPrimeroConInicios)->Apply(ArgsSalto)->Iterations(3);
BENCHMARK(BM_SaltoConInicios)->Apply(ArgsSalto);
BENCHMARK(BM_PrimeraPagina)->Apply(ArgsPrimera);
BENCHMARK(BM_PrimeraPaginaTrasCambio)->Apply(ArgsPrimera);
BENCHMARK(BM_VersionArchivo)->Args({2000, 50, 0, 0, 0})->Args({1000000, 50, 0, 0, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrimeraPaginaBare)->Apply(ArgsPrimera);
BENCHMARK(BM_PrimeraPaginaBareTrasCambio)->Apply(ArgsPrimera);
BENCHMARK(BM_PrimeraPaginaPar)->Apply(ArgsPar)->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    bench::SinPantalla();
    return bench::Corre<QApplication>(argc, argv);
}
