// One article change replicated at the demo's sizes: the main database of
// 100,000 or 1,000,000 articles (a copy of the demo, so the demo is left as
// it was), its two points of sale and the company group. The description
// alternates, so every run writes an UPDATE at every target.
#include "BenchMain.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "demo/DemoDatabases.h"
#include "platform/ui/Script.h"
#include "platform/util/UtilTexto.h"
#include "replication/ActualizaGEmpresas.h"
#include "startup/InstallationSettings.h"
#include "tests/support/Embebido.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

// Times ActualizaGEmpresas carrying article changes from the main demo database to its targets.
// Each demo size gets one Copia in a temporary home, built once; CopiaDe opens it again for every
// benchmark call, because the connection and the user are globals of the process. One benchmark
// changes a single article off the clock, replicates it and reads the last point of sale back. The
// other sends a whole range of IDs in one pass and reports how many rows the target holds.
QString Codigo()
{
    return util::UtilTexto::AlinearDerecha(QStringLiteral("1"), 25);
}

struct Copia {
    testenv::TempHome home;
    QString datos;
    explicit Copia(int articulos)
    {
        datos = home.file(QStringLiteral("data"));
        const QString raiz = qEnvironmentVariable("QV_BENCH_DEMOS");
        const QString origen = raiz.isEmpty() ? QString() : QDir(raiz).filePath(QStringLiteral("demo_%1/data").arg(articulos));
        // A kept demo is used only if its main database is there: for 100,000 articles,
        // demo_100000/data/TIENDA.db. Otherwise the databases are generated in the temporary home.
        if (!origen.isEmpty() && QFileInfo::exists(QDir(origen).filePath(QStringLiteral("TIENDA.db")))) {
            // Every database file is taken, so the targets come along with the main one.
            for (const QString &f : QDir(origen).entryList({QStringLiteral("*.db")}, QDir::Files))
                QFile::copy(QDir(origen).filePath(f), QDir(datos).filePath(f));
        } else {
            ado::DemoOptions o;
            o.articleCount = articulos;
            ado::EnsureDemoDatabases(datos, o);
        }
        InstallationSettings::Reload();
    }
    // The order counts: old instances are released before the engine is pointed at this copy's
    // folder, and the server, database and user are set before OpenServerADODB uses the
    // connection.
    void abre()
    {
        data::LiberaInstancias();
        testenv::UsaEmbebido(datos);
        data::EstableceNombreEjecutable(QStringLiteral("MaestroArticulos"));
        gUsuarioLogeado = QStringLiteral("ADMIN");
        gConexion->gServidor = QStringLiteral("local");
        gConexion->gDBName = QString::fromLatin1(ado::kDemoMainDatabase);
        gConexion->gUsuario = QStringLiteral("sa");
        gConexion->gEsAdmin = true;
        gConexion->OpenServerADODB(false, 3, QString(), true, false);
    }
};

Copia &CopiaDe(int articulos)
{
    static std::map<int, std::unique_ptr<Copia>> copias;
    auto &c = copias[articulos];
    if (!c)
        c = std::make_unique<Copia>(articulos);
    // Done on each call, not just the first, since a run of another size may have left the globals
    // on its own copy.
    c->abre();
    return *c;
}

void ReplicaUnArticuloEnLaDemo(benchmark::State &state)
{
    Copia &c = CopiaDe(int(state.range(0)));
    ui::Script guion;  // any box would stop the run
    const QString literal = QLatin1Char('\'') + Codigo() + QLatin1Char('\'');
    // An untimed first pass: a target that lacks the article can receive it here, so the loop
    // measures updates and not a first insert.
    ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), 2, literal);
    long vuelta = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The counter grows before use, so the passes write ARTICULO 1, ARTICULO 2 and so on, and
        // vuelta ends on the last text written, which the check after the loop expects.
        gConexion->gCnn.Execute(QStringLiteral("UPDATE V_MA_ARTICULOS SET Descripcion = 'ARTICULO %1' WHERE IdArticulo = '%2'")
                                    .arg(++vuelta)
                                    .arg(Codigo()));
        state.ResumeTiming();
        ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), 2, literal);
    }
    state.counters["destinos"] = 3;
    // The check reads the second point of sale's database through its own connection, not through
    // gConexion.
    ado::Connection grupo;
    grupo.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=local;Database=%1;UId=u;Pwd=p;")
                   .arg(QString::fromLatin1(ado::kDemoPointOfSale2)));
    ado::Recordset rs = grupo.Execute(QStringLiteral("SELECT Descripcion FROM V_MA_ARTICULOS WHERE IdArticulo = '%1'").arg(Codigo()));
    if (rs.Eof() || rs.Fields(0L).Value().toString() != QStringLiteral("ARTICULO %1").arg(vuelta))
        state.SkipWithError("the change did not reach the last point of sale");
    (void)c;
}
BENCHMARK(ReplicaUnArticuloEnLaDemo)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A change of many rows (the first 20,000 articles, most of them new to
// the targets), as no caller makes it today: how long the walk takes.
void ReplicaVeinteMilArticulos(benchmark::State &state)
{
    CopiaDe(int(state.range(0)));
    ui::Script guion;
    // No key is passed; the ID condition alone chooses the rows.
    for (auto _ : state)
        ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), 2, QString(), QString(), QString(), QString(), QString(),
                           QString(), QStringLiteral("ID <= 20000"));
    ado::Connection punto;
    punto.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=local;Database=%1;UId=u;Pwd=p;")
                   .arg(QString::fromLatin1(ado::kDemoPointOfSale2)));
    ado::Recordset rs = punto.Execute(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE ID <= 20000"));
    state.counters["filas_en_destino"] = rs.Fields(0L).Value().toDouble();
}
// A single iteration, because a second pass would find the rows already at the targets and time
// different work.
BENCHMARK(ReplicaVeinteMilArticulos)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return bench::Corre<QCoreApplication>(argc, argv, data::LiberaInstancias);
}
