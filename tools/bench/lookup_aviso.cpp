// The lookup dialogs' long reads (the list, the tree, the older list) on the
// 1,000,000-article demo: a search that reads the whole table for few rows,
// one that sorts most of it, and the tree's whole read, each opened by the
// database-access object bare (Desnuda) and through the read with the
// delayed notice and its Cancelar (ConAviso), to show what the pump and the
// notice cost. Cancelada: the notice's Cancelar pressed 450 ms in (the
// notice shows at 400 ms); timed is how long the window then waits for the
// read to end.
#include "BenchMain.h"
#include "DemoGrilla.h"

#include "platform/ado/Recordset.h"
#include "startup/forms/Dll_Display.h"
#include "startup/forms/LecturaConAviso.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

constexpr int kArticulos = 1000000;

struct Lectura {
    const char *nombre, *sql;
} const kLecturas[] = {
    // Two letters: no trigram narrows it, every article is read.
    {"lista corto raro", "SELECT top 1000 V_MA_ARTICULOS.DESCRIPCION,V_MA_ARTICULOS.IDARTICULO FROM V_MA_Articulos "
                         "with(nolock) WHERE V_MA_ARTICULOS.DESCRIPCION LIKE '%zq%'"},
    // A one-letter search sorted by description: most articles, sorted.
    {"lista ordenada", "SELECT IdArticulo, Descripcion FROM MA_ARTICULOS WHERE Descripcion LIKE '%a%' ORDER BY Descripcion"},
    // The tree's own read of a whole column pair, sorted.
    {"arbol todo", "SELECT IdArticulo, Descripcion FROM MA_ARTICULOS ORDER BY IdArticulo"},
};

void Etiqueta(benchmark::State &state, const Lectura &l, long filas, const char *fin)
{
    state.SetLabel(std::string(l.nombre) + (filas >= 0 ? ", " + std::to_string(filas) + " filas" : std::string()) + fin);
}

void Desnuda(benchmark::State &state)
{
    const Lectura &l = kLecturas[state.range(0)];
    bench::DemoDe(kArticulos);
    long filas = 0;
    for (auto _ : state) {
        ado::Recordset rs;
        gConexion->AbrirRecordset(QString::fromLatin1(l.sql), rs);
        filas = rs.State() == ado::adStateOpen ? rs.RecordCount() : -1;
    }
    Etiqueta(state, l, filas, "");
}

void ConAviso(benchmark::State &state)
{
    const Lectura &l = kLecturas[state.range(0)];
    bench::DemoDe(kArticulos);
    long filas = 0;
    for (auto _ : state) {
        ado::Recordset rs;
        LeeConAviso(*gConexion, QString::fromLatin1(l.sql), rs, QStringLiteral("Consulta"), QStringLiteral("Buscando..."));
        filas = rs.State() == ado::adStateOpen ? rs.RecordCount() : -1;
    }
    Etiqueta(state, l, filas, "");
}

void Cancelada(benchmark::State &state)
{
    const Lectura &l = kLecturas[state.range(0)];
    bench::DemoDe(kArticulos);
    constexpr int kCancelaMs = 450;
    int detenidas = 0, vueltas = 0;
    for (auto _ : state) {
        QElapsedTimer reloj;
        qint64 pulsado = -1;
        QTimer::singleShot(kCancelaMs, [&] {
            if (Lbf_CtrlDisplay *v = gCartel.Ventana()) {
                pulsado = reloj.nsecsElapsed();
                v->CmdDisplayCancelar->click();
            }
        });
        reloj.start();
        ado::Recordset rs;
        const bool leido = LeeConAviso(*gConexion, QString::fromLatin1(l.sql), rs, QStringLiteral("Consulta"),
                            QStringLiteral("Buscando..."));
        const qint64 fin = reloj.nsecsElapsed();
        ++vueltas;
        detenidas += leido ? 0 : 1;
        state.SetIterationTime(double(pulsado < 0 ? 0 : fin - pulsado) / 1e9);
        QCoreApplication::processEvents(); // a timer left over from a read that ended first
    }
    const std::string fin = ", detenidas " + std::to_string(detenidas) + " de " + std::to_string(vueltas);
    Etiqueta(state, l, -1, fin.c_str());
}

BENCHMARK(Desnuda)->DenseRange(0, 2)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(ConAviso)->DenseRange(0, 2)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(Cancelada)->DenseRange(0, 2)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    bench::SinPantalla();
    return bench::Corre<QApplication>(argc, argv, [] { gCartel.CartelCerrar(); });
}
