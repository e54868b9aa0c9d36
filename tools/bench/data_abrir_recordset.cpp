// AbrirRecordset of a 2,000-row query against the engine layer's own open of
// the same query (the data layer should stay within 1.2 times of it).
#include "BenchMain.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "demo/DemoDatabases.h"
#include "tests/support/Embebido.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Both benchmarks open this same text, so their times differ only by the layer that opens it.
const QString kConsulta = QStringLiteral("SELECT * FROM V_MA_ARTICULOS");

struct Base {
    QTemporaryDir dir;
    Base()
    {
        testenv::UsaEmbebido(dir.path());
        ado::EmbeddedOptions o;
        o.demoData = true;
        o.articleCount = 2000;
        // The file has to exist under the name BENCH before AbreEmbebida opens it by that name.
        ado::CreateEmbeddedDatabase(ado::EmbeddedDatabaseFile(dir.path(), QStringLiteral("BENCH")),
                                    ado::EmbeddedKind::Main, o);
        testenv::AbreEmbebida(QStringLiteral("BENCH"));
    }
};

Base &base()
{
    // Built on the first call, which comes from a benchmark body and so after Corre has made the
    // application. Each benchmark calls base() before its loop, keeping the creation of the demo
    // out of the measured time.
    static Base b;
    return b;
}

void MotorAbre(benchmark::State &state)
{
    base();
    for (auto _ : state) {
        ado::Recordset rs;
        rs.Open(kConsulta, gConexion->gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly);
        benchmark::DoNotOptimize(rs.RecordCount());
    }
}
BENCHMARK(MotorAbre)->Unit(benchmark::kMillisecond);

void AbrirRecordset(benchmark::State &state)
{
    base();
    for (auto _ : state) {
        ado::Recordset rs;
        // A new copy each turn, so every open starts from the same text whatever the call does to
        // its argument.
        QString sql = kConsulta;
        gConexion->AbrirRecordset(sql, rs);
        benchmark::DoNotOptimize(rs.RecordCount());
    }
}
BENCHMARK(AbrirRecordset)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::Corre<QCoreApplication>(argc, argv);
}
