// Reading a 1 MB master-article answer with the lenient JSON reader, and
// the same text with nlohmann-json as the yardstick (goal: within 2x).
#include "platform/net/JSON.h"

#include <benchmark/benchmark.h>

#include <QString>

#ifdef QV_REFERENCIA_NLOHMANN
#include <nlohmann/json.hpp>
#endif

namespace {

QString Respuesta(int bytes)
{
    QString t = QStringLiteral("[");
    int i = 0;
    while (t.size() < bytes) {
        if (i)
            t += QLatin1Char(',');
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
    state.SetBytesProcessed(int64_t(state.iterations()) * texto.size());
}
BENCHMARK(BM_LeerJSON)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

#ifdef QV_REFERENCIA_NLOHMANN
// The same answer as the UTF-8 bytes it came as (ours reads it decoded).
void BM_LeerJSONReferencia(benchmark::State &state)
{
    const QByteArray bytes = Respuesta(int(state.range(0))).toUtf8();
    for (auto _ : state) {
        const auto v = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd());
        benchmark::DoNotOptimize(v.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_LeerJSONReferencia)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
#endif

} // namespace

BENCHMARK_MAIN();
