// The SQL script runner on a script of 300 batches (one keyed UPDATE of an
// article each, then GO) on the demo of 2,000 and 1,000,000 articles, in
// batch and in line mode. QV_BENCH_DEMOS keeps the demos between runs; the
// articles the script touches get their old values back afterwards, so a
// demo shared with other benches is left as it was found.
#include "BenchMain.h"
#include "DemoGrilla.h"

#include "platform/util/UtilTexto.h"
#include "replication/ControlBase.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QPair>
#include <benchmark/benchmark.h>

namespace {

constexpr int kLotes = 300;

QString Script(const QTemporaryDir &dir)
{
    const QString ruta = dir.filePath(QStringLiteral("LOTES.SQL"));
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    for (int i = 1; i <= kLotes; ++i)
        f.write(QStringLiteral("UPDATE MA_ARTICULOS SET CantidadPropuesta = 7 WHERE IdArticulo = '%1'\r\nGO\r\n")
                    .arg(util::UtilTexto::AlinearDerecha(QString::number(i * 3), 25))
                    .toLatin1());
    return ruta;
}

// The articles the script updates, as "ID = value" pairs to write back.
QList<QPair<long long, QString>> Originales()
{
    QList<QPair<long long, QString>> v;
    ado::Recordset rs;
    rs.Open(QStringLiteral("SELECT ID, CantidadPropuesta FROM MA_ARTICULOS WHERE ID % 3 = 0 AND ID <= %1").arg(3 * kLotes),
            gConexion->gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
    for (; !rs.Eof(); rs.MoveNext()) {
        const QVariant c = rs.Fields(1L).Value();
        v.append({rs.Fields(0L).Value().toLongLong(), c.isNull() ? QStringLiteral("NULL") : c.toString()});
    }
    return v;
}

void Restaura(const QList<QPair<long long, QString>> &v)
{
    gConexion->gCnn.BeginTrans();
    for (const auto &[id, valor] : v)
        gConexion->gCnn.Execute(QStringLiteral("UPDATE MA_ARTICULOS SET CantidadPropuesta = %1 WHERE ID = %2").arg(valor).arg(id));
    gConexion->gCnn.CommitTrans();
}

void CorreScript(benchmark::State &state)
{
    bench::DemoGrilla &demo = bench::DemoDe(int(state.range(0)));
    const auto originales = Originales();
    qputenv("TEMP", demo.tmp.path().toUtf8());
    EstableceAvisoScript([](const QString &, short, const QString &, short) { return true; });
    const QString ruta = Script(demo.tmp);
    for (auto _ : state)
        Ejecutar(ruta, nullptr, QString(), false, state.range(1) != 0);
    state.counters["lotes"] = kLotes;
    ado::Recordset rs;
    rs.Open(QStringLiteral("SELECT COUNT(*) FROM MA_ARTICULOS WHERE CantidadPropuesta = 7 AND ID % 3 = 0 AND ID <= %1")
                .arg(3 * kLotes),
            gConexion->gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
    if (rs.Fields(0L).Value().toInt() != kLotes)
        state.SkipWithError("the script did not reach every article");
    Restaura(originales);
}
BENCHMARK(CorreScript)->ArgsProduct({{2000, 1000000}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::Corre<QCoreApplication>(argc, argv);
}
