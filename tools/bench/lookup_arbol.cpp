// The tree lookup dialog on the 1,000,000-article demo: the whole load as the
// dialog does it (Completo), then its steps one by one: the read with its
// notice and the rows taken out of the recordset (Filas), the nodes worked
// out from the rows (Armado) and the nodes put into the tree view one by one
// (Vista) and all at once (VistaDeUnaVez).
#include "BenchMain.h"
#include "DemoGrilla.h"

#include "lookup/ArbolConsulta.h"
#include "lookup/forms/Lib_FrmCons3Tree.h"
#include "platform/ado/Recordset.h"
#include "platform/controls/TreeView.h"
#include "startup/forms/Dll_Display.h"
#include "startup/forms/LecturaConAviso.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

constexpr int kArticulos = 1000000;
const char *const kSql = "SELECT IdArticulo, Descripcion FROM MA_ARTICULOS ORDER BY IdArticulo";

// Runs the statement and returns the rows in a vector of their own, so the recordset is closed
// before anyone uses them. It works on the global gConexion, and each benchmark calls DemoDe
// before coming here.
std::vector<lookup::FilaArbol> Lee()
{
    ado::Recordset rs;
    LeeConAviso(*gConexion, QString::fromLatin1(kSql), rs, QStringLiteral("Consulta"), QStringLiteral("Buscando..."));
    std::vector<lookup::FilaArbol> filas;
    lookup::FilasArbol(rs, false, filas);
    gConexion->CierraRecordset(rs);
    return filas;
}

// The clock starts once the dialog object exists, so building it is left out of the time as well
// as closing it.
void Completo(benchmark::State &state)
{
    bench::DemoDe(kArticulos);
    int nodos = 0;
    for (auto _ : state) {
        Lib_FrmCons3Tree f;
        QElapsedTimer reloj;
        reloj.start();
        f.Sql = QString::fromLatin1(kSql);
        f.Form_Load();
        // SetIterationTime takes seconds: 2,500,000,000 ns become 2.5, shown as 2500 ms because of
        // the unit set at registration.
        state.SetIterationTime(double(reloj.nsecsElapsed()) / 1e9); // closing the dialog is not the load
        nodos = f.TreeV->NodeCount();
    }
    state.SetLabel(std::to_string(nodos) + " nodos");
}

void Filas(benchmark::State &state)
{
    bench::DemoDe(kArticulos);
    size_t filas = 0;
    // The returned vector is a temporary that dies within the loop, so freeing the rows is timed
    // along with reading them.
    for (auto _ : state)
        filas = Lee().size();
    state.SetLabel(std::to_string(filas) + " filas");
}

void Armado(benchmark::State &state)
{
    bench::DemoDe(kArticulos);
    // Read once ahead of the loop, which leaves the database out of the time and gives both
    // iterations the same input.
    const std::vector<lookup::FilaArbol> filas = Lee();
    size_t nodos = 0;
    for (auto _ : state)
        nodos = lookup::ArmaArbol(filas, false).nodos.size();
    state.SetLabel(std::to_string(nodos) + " nodos");
}

void Vista(benchmark::State &state)
{
    bench::DemoDe(kArticulos);
    const lookup::ArbolArmado arbol = lookup::ArmaArbol(Lee(), false);
    for (auto _ : state) {
        // A new view each time, so no iteration meets the keys of the one before; its construction
        // and destruction fall outside the clock.
        ctl::TreeView tv;
        QElapsedTimer reloj;
        reloj.start();
        // The root is added by hand ahead of the others and is not counted in the label, which
        // gives arbol.nodos.size().
        tv.AddNode(QString(), ctl::TreeView::tvwFirst, lookup::kClaveRaiz, lookup::kTextoRaiz).setExpanded(true);
        for (const lookup::NodoArbol &n : arbol.nodos)
            tv.AddNode(n.padre, ctl::TreeView::tvwChild, n.clave, n.texto);
        state.SetIterationTime(double(reloj.nsecsElapsed()) / 1e9);
    }
    state.SetLabel(std::to_string(arbol.nodos.size()) + " nodos");
}

void VistaDeUnaVez(benchmark::State &state)
{
    bench::DemoDe(kArticulos);
    const lookup::ArbolArmado arbol = lookup::ArmaArbol(Lee(), false);
    // Converted before the loop, so the time compared with Vista holds only the insertion.
    std::vector<ctl::NewChildNode> nodos;
    for (const lookup::NodoArbol &n : arbol.nodos)
        nodos.push_back({n.padre, n.clave, n.texto});
    for (auto _ : state) {
        ctl::TreeView tv;
        QElapsedTimer reloj;
        reloj.start();
        tv.AddNode(QString(), ctl::TreeView::tvwFirst, lookup::kClaveRaiz, lookup::kTextoRaiz).setExpanded(true);
        tv.AddChildNodes(nodos);
        state.SetIterationTime(double(reloj.nsecsElapsed()) / 1e9);
    }
    state.SetLabel(std::to_string(nodos.size()) + " nodos");
}

// UseManualTime makes the library report what SetIterationTime was given; the fixed count keeps it
// from repeating a long load to fill its minimum time.
BENCHMARK(Completo)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Filas)->Iterations(1)->Unit(benchmark::kMillisecond);
// The time shown is the mean of the two passes.
BENCHMARK(Armado)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(Vista)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(VistaDeUnaVez)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while the application object is built, so display settings must
    // be in place before Corre.
    bench::SinPantalla();
    return bench::Corre<QApplication>(argc, argv, [] { gCartel.CartelCerrar(); });
}
