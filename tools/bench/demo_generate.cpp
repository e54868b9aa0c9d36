// Time to create a main database with the demo data at benchmark sizes
// (100,000 articles by default; pass --benchmark_filter=.*/1000000 after
// adding that size to measure the million).
#include "demo/DemoDatabases.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

static void BM_CreateDemoMainDatabase(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("BENCH.db");
    ado::EmbeddedOptions o;
    o.demoData = true;
    o.articleCount = int(state.range(0));
    for (auto _ : state)
        ado::CreateEmbeddedDatabase(path, ado::EmbeddedKind::Main, o);
    state.counters["articles/s"] =
        benchmark::Counter(double(state.range(0)) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CreateDemoMainDatabase)->Arg(2000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_CreateEmptySchema(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("EMPTY.db");
    for (auto _ : state)
        ado::CreateEmbeddedDatabase(path, ado::EmbeddedKind::Main, false);
}
BENCHMARK(BM_CreateEmptySchema)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
