// The embedded engine's opening of the demo's main database (2,000,
// 100,000 and 1,000,000 articles) as a new process opens it (its file
// check included), and what it costs another program's save: a one-row
// save on a connection of its own, timed while a second thread opens the
// same file over and over. The save's longest wait is the "max_ms"
// counter; its bare twin is the same save with nobody opening the file.
// QV_BENCH_DEMOS keeps the demos between runs.
#include "BenchMain.h"
#include "DemoGrilla.h"

#include "platform/engine/run/SqliteEngine.h"
#include "platform/engine/file/SqliteFileCheck.h"
#include "platform/engine/functions/SqliteFunctions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <atomic>
#include <sqlite3.h>
#include <thread>

namespace {

ado::OpenParams Parametros(const bench::DemoGrilla &d)
{
    ado::OpenParams p;
    p.database = QString::fromLatin1(ado::kDemoMainDatabase);
    p.filePath = d.archivo();
    p.dataDir = d.data;
    p.commandTimeout = 30;
    return p;
}

// args: articles
void Apertura(benchmark::State &state)
{
    bench::DemoGrilla &d = bench::DemoDe(int(state.range(0)));
    long long tablas = 0;
    for (auto _ : state) {
        ado::ForgetCheckedDatabaseFiles();
        ado::SqliteEngine e;
        e.open(Parametros(d));
        long n = 0;
        tablas = e.execute(QStringLiteral("SELECT COUNT(*) FROM sysobjects"), &n).rows.at(0).at(0).toLongLong();
    }
    if (tablas <= 0)
        state.SkipWithError("no table read");
}
BENCHMARK(Apertura)->Arg(2000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// One save of another program: a row changed and committed.
struct Grabador {
    sqlite3 *db = nullptr;
    explicit Grabador(const QString &archivo)
    {
        sqlite3_open_v2(archivo.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        ado::RegisterSqliteFunctions(db);
        sqlite3_busy_timeout(db, 30000);
    }
    ~Grabador() { sqlite3_close(db); }
    bool graba()
    {
        return sqlite3_exec(db,
                            "BEGIN IMMEDIATE; UPDATE TA_CONFIGURACION SET VALOR = VALOR WHERE rowid = "
                            "(SELECT MIN(rowid) FROM TA_CONFIGURACION); COMMIT;",
                            nullptr, nullptr, nullptr) == SQLITE_OK &&
               sqlite3_changes(db) == 1;
    }
};

// args: articles, 1 a second thread opens the file meanwhile
void GrabaMientrasAbre(benchmark::State &state)
{
    bench::DemoGrilla &d = bench::DemoDe(int(state.range(0)));
    std::atomic<bool> fin{false};
    std::atomic<long> aperturas{0};
    std::thread abre;
    if (state.range(1))
        abre = std::thread([&] {
            while (!fin) {
                ado::ForgetCheckedDatabaseFiles();
                ado::SqliteEngine e;
                try {
                    e.open(Parametros(d));
                    ++aperturas;
                } catch (...) {
                }
            }
        });
    Grabador g(d.archivo());
    double peor = 0;
    bool bien = true;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        bien = g.graba() && bien;
        peor = std::max(peor, t.nsecsElapsed() / 1e6);
    }
    fin = true;
    if (abre.joinable())
        abre.join();
    if (!bien)
        state.SkipWithError("a save failed");
    else if (state.range(1) && aperturas == 0)
        state.SkipWithError("nobody opened the file meanwhile");
    state.counters["max_ms"] = peor;
    state.counters["openings"] = double(aperturas);
}
BENCHMARK(GrabaMientrasAbre)
    ->ArgsProduct({{2000, 100000, 1000000}, {0, 1}})
    ->Iterations(3000)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return bench::Corre<QCoreApplication>(argc, argv); }
