// The security-view mapping and the Oracle rewrite of a typical statement
// (each should stay under 20 microseconds).
#include "data/DialectoSql.h"
#include "data/VistasSeguridad.h"

#include <benchmark/benchmark.h>

namespace {

// TOP, with(nolock), ISNULL and CHARINDEX are SQL Server forms that Oracle lacks, while the views
// and tables named give the mapping its input.
const QString kSentencia = QStringLiteral(
    "SELECT TOP 50 A.IDARTICULO, A.DESCRIPCION, ISNULL(P.PRECIO1,0) AS PRECIO, C.DESCRIPCION "
    "FROM V_MA_ARTICULOS A with(nolock) LEFT JOIN V_MA_PRECIOS P ON P.IDARTICULO = A.IDARTICULO "
    "LEFT JOIN MA_CUENTAS C ON C.CODIGO = A.PROVEEDOR WHERE A.SUSPENDIDO = 0 AND A.FHALTA >= '01/01/2024' "
    "AND CHARINDEX('e', A.IDARTICULO) = 0 AND P.IDLISTA = '   1' ORDER BY A.DESCRIPCION");

void MapeaVistas(benchmark::State &state)
{
    // Set once before the loop, so only the mapping itself is timed.
    data::OpcionesVistas op;
    op.confidencialidad = true;
    op.programa = QStringLiteral("MaestroArticulos");
    for (auto _ : state)
        benchmark::DoNotOptimize(data::MapeaVistasSeguridad(kSentencia, op));
}
BENCHMARK(MapeaVistas)->Unit(benchmark::kMicrosecond);

void TraduceOracle(benchmark::State &state)
{
    const data::DialectoOracle d;
    for (auto _ : state)
        benchmark::DoNotOptimize(d.Traduce(kSentencia));
}
BENCHMARK(TraduceOracle)->Unit(benchmark::kMicrosecond);

} // namespace

// The library's own main creates no Qt application; a benchmark added here that needs one must go
// through bench::Corre instead.
BENCHMARK_MAIN();
