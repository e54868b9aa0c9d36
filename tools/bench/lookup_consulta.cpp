// The article lookup's LIKE search on the demo databases, as the list dialog
// sends it on the embedded engine (TOP 1000, every row read), with and
// without the trigram tables' narrowing, beside a bare twin: the same
// statement in SQLite's own form through the sqlite3 C API.
// Sizes 2,000 and 1,000,000 (QV_BENCH_DEMOS holds ready demos). Detenida:
// the list dialog's road for a search that reads the whole table, stopped
// by the operator 50 ms in; timed is how long the window then
// waits for the statement to end.
#include "BenchMain.h"
#include "DemoGrilla.h"

#include "data/DialectoSql.h"
#include "lookup/ArmaConsulta.h"
#include "lookup/PrefiltroConsulta.h"
#include "platform/engine/functions/SqliteFunctions.h"
#include "platform/ado/StatementPump.h"
#include "platform/vb/ErrorTail.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

const int kTamanos[] = {2000, 1000000};

struct Busqueda {
    const char *nombre, *columna, *patron, *condicion;
} const kBusquedas[] = {
    {"ninguno", "V_MA_ARTICULOS.DESCRIPCION", "%zzqx%", ""},
    {"palabras", "V_MA_ARTICULOS.DESCRIPCION", "%yogur%frutilla%campi%", ""},
    {"muchos", "V_MA_ARTICULOS.DESCRIPCION", "%girasol%", ""},
    {"comienza", "V_MA_ARTICULOS.DESCRIPCION", "zzqx%", ""},
    {"codigo", "IdArticulo", "%99999%", "SUSPENDIDO = 0"},
    // A common word: the trigram keys run to tens of thousands.
    {"vino", "V_MA_ARTICULOS.DESCRIPCION", "%VINO%", ""},
    // Two letters have no trigram: every article is read when few match.
    {"corto raro", "V_MA_ARTICULOS.DESCRIPCION", "%zq%", ""},
    {"corto comun", "V_MA_ARTICULOS.DESCRIPCION", "%vi%", ""},
};

// The statement the lookup lists; with limite, in SQLite's own form.
QString Sentencia(const Busqueda &b, bool prefiltro, bool sqlite)
{
    const QString cabeza = sqlite ? QStringLiteral("SELECT V_MA_ARTICULOS.DESCRIPCION,V_MA_ARTICULOS.IDARTICULO FROM V_MA_Articulos ")
                                  : QStringLiteral("SELECT top 1000 V_MA_ARTICULOS.DESCRIPCION,V_MA_ARTICULOS.IDARTICULO FROM "
                                                   "V_MA_Articulos with(nolock) ");
    const QString patron = QString::fromUtf8(b.patron);
    QString sql = cabeza + QStringLiteral(" WHERE ") + QString::fromLatin1(b.columna) + QStringLiteral(" LIKE ") +
                  data::DialectoSql::LiteralTexto(patron) + QLatin1Char(' ');
    if (*b.condicion)
        sql += QStringLiteral(" AND ") + QString::fromLatin1(b.condicion);
    if (prefiltro) {
        const QString previo = lookup::PrefiltroBusquedaArticulos(QStringLiteral("V_MA_Articulos"), QString::fromLatin1(b.columna), patron);
        if (!previo.isEmpty())
            sql += QStringLiteral(" AND ") + previo;
    }
    if (sqlite)
        sql += QStringLiteral(" LIMIT 1000");
    return lookup::ReemplazaIdentificador(sql, QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("VT_MA_ARTICULOS"));
}

void Etiqueta(benchmark::State &state, const Busqueda &b, bool prefiltro, long filas)
{
    state.SetLabel(std::string(b.nombre) + (prefiltro ? " con prefiltro" : " sin prefiltro") + ", " + std::to_string(filas) +
                   " filas");
}

void Programa(benchmark::State &state)
{
    const int n = kTamanos[state.range(0)];
    const Busqueda &b = kBusquedas[state.range(1)];
    const bool prefiltro = state.range(2) != 0;
    bench::DemoDe(n);
    const QString sql = Sentencia(b, prefiltro, false);
    long filas = 0;
    for (auto _ : state) {
        filas = 0;
        ado::Recordset rs = gConexion->gCnn.Execute(sql);
        for (; !rs.Eof(); rs.MoveNext()) {
            benchmark::DoNotOptimize(rs.Fields(0L).Value());
            ++filas;
        }
    }
    Etiqueta(state, b, prefiltro, filas);
}

void Desnudo(benchmark::State &state)
{
    const int n = kTamanos[state.range(0)];
    const Busqueda &b = kBusquedas[state.range(1)];
    const bool prefiltro = state.range(2) != 0;
    bench::DemoGrilla &d = bench::DemoDe(n);
    const QByteArray sql = Sentencia(b, prefiltro, true).toUtf8();
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(d.archivo().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("no database");
        sqlite3_close(db);
        return;
    }
    ado::RegisterSqliteFunctions(db);
    long filas = 0;
    for (auto _ : state) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
        filas = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(st, 0));
            ++filas;
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    Etiqueta(state, b, prefiltro, filas);
}

void Detenida(benchmark::State &state)
{
    const int n = kTamanos[state.range(0)];
    const Busqueda &b = kBusquedas[state.range(1)];
    bench::DemoDe(n);
    const QString sql = Sentencia(b, true, false);
    constexpr qint64 kDetenerMs = 50;
    long numero = 0;
    for (auto _ : state) {
        QElapsedTimer reloj;
        reloj.start();
        qint64 pedida = -1;
        {
            ado::StatementPump pump([&] {
                if (pedida < 0 && reloj.elapsed() >= kDetenerMs)
                    pedida = reloj.nsecsElapsed();
                return pedida >= 0;
            });
            auto salta = vb::Tail::Skipping();
            salta.step([&] {
                ado::Recordset rs = gConexion->gCnn.Execute(sql);
                benchmark::DoNotOptimize(rs.RecordCount());
            });
            numero = salta.errNumber();
        }
        const qint64 fin = reloj.nsecsElapsed();
        state.SetIterationTime(double(pedida < 0 ? 0 : fin - pedida) / 1e9);
    }
    state.SetLabel(std::string(b.nombre) + ", " + std::to_string(n) + " articulos" +
                   (numero == ado::kOperationCanceled ? ", detenida" : ", termino antes"));
}

void Casos(benchmark::internal::Benchmark *b)
{
    for (int t = 0; t < int(std::size(kTamanos)); ++t)
        for (int k = 0; k < int(std::size(kBusquedas)); ++k)
            for (int p : {0, 1})
                b->Args({t, k, p});
}

BENCHMARK(Programa)->Apply(Casos)->Unit(benchmark::kMillisecond);
BENCHMARK(Desnudo)->Apply(Casos)->Unit(benchmark::kMillisecond);
BENCHMARK(Detenida)->Args({1, 6})->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::Corre<QCoreApplication>(argc, argv);
}
