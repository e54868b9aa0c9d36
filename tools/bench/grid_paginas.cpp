// The grid control on the demo database (100,000 and 1,000,000 articles):
// one page of 50 and of 2,000 rows loaded into the control, first and last
// page, against the bare page query (opened, not shown). Compare last page
// with first page (goal: under 3 times) and the 2,000-row fill with the
// bare query (goal: the control adds less than the query costs).
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "grid/forms/QvDbGrid.h"
#include "platform/ado/EmbeddedDatabase.h"
#include "platform/ado/EngineFactory.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

// The article view with the main window's kind of columns.
const QString kArticulos = QStringLiteral(
    "SELECT ID, IDARTICULO, DESCRIPCION, IDUNIDAD, IDRUBRO, PRECIO1, TALLEDEFAULT FROM V_MA_ARTICULOS ");

struct Demo {
    QTemporaryDir dir;
    explicit Demo(int articulos)
    {
        ado::CreateDemoDatabases(dir.path(), articulos);
    }
    void abre()
    {
        data::LiberaInstancias();
        ado::EngineSettings s;
        s.sqliteDataDir = dir.path();
        ado::SetEngineSettings(s);
        gConexion->gServidor = QStringLiteral("local");
        gConexion->gDBName = QString::fromLatin1(ado::kDemoMainDatabase);
        gConexion->gUsuario = QStringLiteral("sa");
        gConexion->gEsAdmin = true;
        gConexion->OpenServerADODB(false, 3, QString(), true, false);
    }
};

Demo &DemoDe(int articulos)
{
    static std::map<int, std::unique_ptr<Demo>> demos;
    auto &d = demos[articulos];
    if (!d)
        d = std::make_unique<Demo>(articulos);
    d->abre();
    return *d;
}

// args: articles, page size, 0 first page / 1 last page, 1 main window's TOP 2000
void BM_CargaPagina(benchmark::State &state)
{
    DemoDe(int(state.range(0)));
    QvDbGrid g;
    g.setSql(state.range(3) ? QStringLiteral("SELECT TOP 2000 ") + kArticulos.mid(7) : kArticulos);
    g.setPageSize(long(state.range(1)));
    g.setAnchoColFijo(true);
    g.LoadQvDBGrid();
    if (state.range(2))
        g.CargarPagina(int(g.UltimaPagina()));
    for (auto _ : state)
        g.CargarGrid(); // the page shown, loaded again
    state.counters["page"] = double(g.PaginaActual());
    state.counters["rows"] = g.MsFlexGrid->Rows() - 1;
}

void BM_ConsultaPagina(benchmark::State &state)
{
    DemoDe(int(state.range(0)));
    QvDbGrid g;
    g.setSql(state.range(3) ? QStringLiteral("SELECT TOP 2000 ") + kArticulos.mid(7) : kArticulos);
    g.setPageSize(long(state.range(1)));
    g.LoadQvDBGrid();
    if (state.range(2))
        g.CargarPagina(int(g.UltimaPagina()));
    const QString sentencia = g.UltimaSentencia();
    for (auto _ : state) {
        ado::Recordset rs = gConexion->gCnn.Execute(sentencia);
        benchmark::DoNotOptimize(rs.RecordCount());
    }
}

void Args(benchmark::internal::Benchmark *b)
{
    for (long n : {100000L, 1000000L})
        for (long tam : {50L, 2000L})
            for (long ultima : {0L, 1L})
                for (long top : {1L, 0L})
                    b->Args({n, tam, ultima, top});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_CargaPagina)->Apply(Args);
BENCHMARK(BM_ConsultaPagina)->Apply(Args);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
