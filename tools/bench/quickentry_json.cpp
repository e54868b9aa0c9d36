// Reading a 1 MB master-article answer with the lenient JSON reader.
#include "quickentry/JSON.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {

// Builds a JSON array of numbered article objects in memory and times json::LeerJSON over the
// whole text, asking the parsed array for its count so that the result is used.
QString Respuesta(int bytes)
{
    QString t = QStringLiteral("[");
    int i = 0;
    while (t.size() < bytes) {
        if (i)
            t += QLatin1Char(',');
        // One i fills both %1: object 3 reads COLA 3 and price 3.25.
        t += QStringLiteral("{\"descripcion\":\"GASEOSA COLA %1 2,25 L \\u00d1\",\"descRubro\":\"BEBIDAS SIN ALCOHOL\","
                            "\"descMarca\":\"COLANDIA\",\"descUnidad\":\"UNIDAD\",\"precio\":%1.25,\"activo\":true,"
                            "\"notas\":null}")
                 .arg(i++);
    }
    return t + QLatin1Char(']');
}

void BM_LeerJSON(benchmark::State &state)
{
    const QString texto = Respuesta(int(state.range(0)));
    for (auto _ : state) {
        const ValorJSON v = json::LeerJSON(texto);
        benchmark::DoNotOptimize(v.arreglo()->Count());
    }
    // The text is pure ASCII, so its character count is also its byte count.
    state.SetBytesProcessed(int64_t(state.iterations()) * texto.size());
}
BENCHMARK(BM_LeerJSON)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
