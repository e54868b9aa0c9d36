// The trimmed existence check of a code (quick entry on a barcode, code
// checks on typing) on the demo of 2,000 and 1,000,000 articles, for a
// barcode found (the last article) and one that no article has, beside its
// bare twin: the same trimmed statement without the index anchor, which
// reads every row. QV_BENCH_DEMOS keeps the demos between runs.
#include "BenchMain.h"
#include "DemoGrilla.h"

#include "data/DialectoSql.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

// Demo article n has the barcode 779, n in nine digits and a check digit.
QString Barra(int n)
{
    QString b = QStringLiteral("779") + QString::number(n).rightJustified(9, QLatin1Char('0'));
    int suma = 0;
    for (int i = 0; i < 12; ++i)
        suma += (b[i].unicode() - '0') * (i % 2 ? 3 : 1);
    return b + QString::number((10 - suma % 10) % 10);
}

QString Buscado(const benchmark::State &state)
{
    return state.range(1) ? Barra(int(state.range(0))) : QStringLiteral("7799999999994");
}

void ExisteRecortado(benchmark::State &state)
{
    bench::DemoDe(int(state.range(0)));
    const QString barra = Buscado(state);
    bool hallado = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(hallado = gConexion->ExisteEnTabla(QStringLiteral("V_MA_ARTICULOS"), barra,
                                                                     QStringLiteral("codigobarra"), nullptr, 8));
    if (hallado != bool(state.range(1)))
        state.SkipWithError("wrong answer");
}
BENCHMARK(ExisteRecortado)->ArgsProduct({{2000, 1000000}, {0, 1}})->Unit(benchmark::kMillisecond);

void ExisteRecortadoSinAncla(benchmark::State &state)
{
    bench::DemoDe(int(state.range(0)));
    const QString sql = QStringLiteral("SELECT TOP 1  * FROM V_MA_ARTICULOS with(nolock)  WHERE LTRIM(RTRIM(codigobarra)) =")
        + data::DialectoSql::LiteralTexto(Buscado(state));
    bool hallado = false;
    for (auto _ : state) {
        ado::Recordset rs;
        rs.Open(sql, gConexion->gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
        benchmark::DoNotOptimize(hallado = !rs.Bof());
        rs.Close();
    }
    if (hallado != bool(state.range(1)))
        state.SkipWithError("wrong answer");
}
BENCHMARK(ExisteRecortadoSinAncla)->ArgsProduct({{2000, 1000000}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::Corre<QCoreApplication>(argc, argv);
}
