// The inherited-equivalence read of a new article's save, through the
// embedded engine, on the unit equivalences of a demo of 2,000 and of
// 1,000,000 articles: with the schema's indexes, and without the partial
// index on the rows meant for every article (as in a database made before
// it). The rows are copied from QV_BENCH_DEMOS/demo_<articles>/data (read
// only) into a temporary database; without QV_BENCH_DEMOS the demo is
// generated in a temporary folder first.
#include "demo/DemoDatabases.h"
#include "platform/engine/file/EmbeddedDatabase.h"
#include "platform/engine/run/SqliteEngine.h"
#include "platform/engine/functions/SqliteFunctions.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

namespace {

// The statement as the save sends it for a new article of unit UD.
const QString kHeredadas = QStringLiteral(
    "SELECT IDUNIDAD,IDUNIDAD_EQUIV,COEFICIENTE FROM S_TA_EQUIV WHERE (IDARTICULO <> '                  9999999' "
    "AND IDUNIDAD='  UD' AND PARATODOS=1) OR (IDARTICULO <> '                  9999999' AND IDUNIDAD_EQUIV='  UD' "
    "AND PARATODOS=1) GROUP BY IDUNIDAD,IDUNIDAD_EQUIV,COEFICIENTE");
const char *const kIndiceNuevo = "IX_S_TA_EQUIV_PARATODOS";

void ejecuta(sqlite3 *db, const QString &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string m = error ? error : "sqlite error";
        sqlite3_free(error);
        throw std::runtime_error(m + ": " + sql.toStdString());
    }
}

// The table and its indexes as the main schema declares them.
QStringList definicionTabla()
{
    const QString schema = ado::EmbeddedSqlText(QStringLiteral("schema_main.sql"));
    QStringList d;
    const QRegularExpression tabla(QStringLiteral("CREATE TABLE S_TA_EQUIV \\(.*?\\n\\);"),
                                   QRegularExpression::DotMatchesEverythingOption);
    d << tabla.match(schema).captured(0);
    const QRegularExpression indice(QStringLiteral("CREATE INDEX \\w+ ON S_TA_EQUIV [^;]*;"));
    for (auto it = indice.globalMatch(schema); it.hasNext();)
        d << it.next().captured(0);
    if (d.first().isEmpty())
        throw std::runtime_error("S_TA_EQUIV is not in the main schema");
    return d;
}

struct Equivalencias {
    QTemporaryDir tmp;
    ado::SqliteEngine engine;

    Equivalencias(int articulos, bool conIndice)
    {
        const QString raiz = qEnvironmentVariable("QV_BENCH_DEMOS");
        QString data = QDir(raiz).filePath(QStringLiteral("demo_%1/data").arg(articulos));
        if (raiz.isEmpty()) {
            data = tmp.filePath(QStringLiteral("demo"));
            ado::DemoOptions o;
            o.articleCount = articulos;
            ado::EnsureDemoDatabases(data, o);
        }
        const QString demo = ado::EmbeddedDatabaseFile(data, QString::fromLatin1(ado::kDemoMainDatabase));
        const QString path = tmp.filePath(QStringLiteral("EQUIV.db"));
        sqlite3 *db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        ado::RegisterSqliteFunctions(db);
        for (const QString &s : definicionTabla())
            ejecuta(db, s);
        if (!conIndice)
            ejecuta(db, QStringLiteral("DROP INDEX IF EXISTS ") + QLatin1String(kIndiceNuevo));
        ejecuta(db, QStringLiteral("ATTACH 'file:") + demo + QStringLiteral("?mode=ro' AS d"));
        ejecuta(db, QStringLiteral("INSERT INTO S_TA_EQUIV SELECT IDARTICULO, IDUNIDAD, IDUNIDAD_EQUIV, COEFICIENTE, "
                                   "PARATODOS FROM d.S_TA_EQUIV"));
        ejecuta(db, QStringLiteral("DETACH d"));
        ejecuta(db, QStringLiteral("ANALYZE"));
        sqlite3_close(db);
        ado::OpenParams p;
        p.database = QStringLiteral("EQUIV");
        p.filePath = path;
        p.dataDir = tmp.path();
        engine.open(p);
    }
};

Equivalencias &de(int articulos, bool conIndice)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<Equivalencias>> todas;
    auto &e = todas[{articulos, conIndice}];
    if (!e)
        e = std::make_unique<Equivalencias>(articulos, conIndice);
    return *e;
}

void BM_EquivalenciasHeredadas(benchmark::State &state)
{
    Equivalencias &e = de(int(state.range(0)), state.range(1) != 0);
    long n = 0;
    size_t filas = 0;
    for (auto _ : state) {
        auto rs = e.engine.execute(kHeredadas, &n);
        filas = rs.rows.size();
        benchmark::DoNotOptimize(filas);
    }
    state.counters["filas"] = double(filas);
}
BENCHMARK(BM_EquivalenciasHeredadas)
    ->ArgNames({"articulos", "indice"})
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond);

// The plan of the statement as the engine adapts it, for each variant.
void imprimePlanes()
{
    for (const bool conIndice : {false, true}) {
        Equivalencias &e = de(2000, conIndice);
        const QByteArray sql =
            QByteArrayLiteral("EXPLAIN QUERY PLAN ") + e.engine.dialect().adapt(kHeredadas)->statements[0].sql.toUtf8();
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(e.engine.handle(), sql.constData(), -1, &st, nullptr);
        std::printf("plan %s the partial index:", conIndice ? "with" : "without");
        while (sqlite3_step(st) == SQLITE_ROW)
            std::printf(" | %s", reinterpret_cast<const char *>(sqlite3_column_text(st, 3)));
        std::printf("\n");
        sqlite3_finalize(st);
    }
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    imprimePlanes();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
