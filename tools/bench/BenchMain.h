#pragma once
// The benchmark programs' main: the registered benchmarks run inside the Qt
// application the program's code needs (App: QCoreApplication, or
// QApplication after SinPantalla()).
#include <QByteArray>
#include <QtGlobal>
#include <benchmark/benchmark.h>

#include <functional>

namespace bench {

// Widgets on the offscreen platform, unless the caller asked for another.
inline void SinPantalla()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// `despues` runs once the benchmarks have run (closing what they opened).
template <class App>
int Corre(int argc, char **argv, const std::function<void()> &despues = {})
{
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (despues)
        despues();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
