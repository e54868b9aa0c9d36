// Resolving a scanned barcode on the large demo database (goal: under 2 ms,
// with the barcode index in the plan), resolving one that no article has,
// and opening the article lookup list (the definition-file statement loaded
// into the list dialog).
// QV_BENCH_ARTICLES sets the demo size (1,000,000 by default).
#include "BenchMain.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "demo/DemoDatabases.h"
#include "lookup/ExisteArticulo.h"
#include "lookup/Lib_ClsCons3.h"
#include "lookup/MascarasConsulta.h"
#include "lookup/forms/Lib_FrmCons3.h"
#include "platform/engine/functions/SqliteFunctions.h"
#include "startup/InstallationSettings.h"
#include "tests/support/Embebido.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

struct Base {
    testenv::TempHome home;
    QString archivo;
    QString barra;
    QString plan;

    Base()
    {
        InstallationSettings::Reload();
        const QString datos = home.file(QStringLiteral("data"));
        testenv::UsaEmbebido(datos);
        const int n = qEnvironmentVariableIsSet("QV_BENCH_ARTICLES") ? qEnvironmentVariableIntValue("QV_BENCH_ARTICLES") : 1000000;
        ado::EmbeddedOptions o;
        o.demoData = true;
        o.articleCount = n;
        archivo = ado::EmbeddedDatabaseFile(datos, QStringLiteral("BENCH"));
        ado::CreateEmbeddedDatabase(archivo, ado::EmbeddedKind::Main, o);
        testenv::AbreEmbebida(QStringLiteral("BENCH"));
        ado::Recordset rs = gConexion->gCnn.Execute(
            QStringLiteral("SELECT CodigoBarra FROM V_MA_ARTICULOS WHERE ID = %1").arg(n / 2 + 1));
        barra = rs.Eof() ? QString() : rs.Fields(0L).Value().toString().trimmed();
        plan = Plan();
        gClsCons3->gRutaMascaraConsultas = consultas::RutaMascarasDefault();
        gClsCons3->gUsarMascarasConsultas = true;
        CreaConsultasDefault();
    }

    // The engine's plan for the barcode attempt's condition.
    QString Plan() const
    {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(archivo.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        ado::RegisterSqliteFunctions(db);
        sqlite3_stmt *st = nullptr;
        QString out;
        if (sqlite3_prepare_v2(db, "EXPLAIN QUERY PLAN SELECT * FROM V_MA_ARTICULOS WHERE CodigoBarra = 'x'", -1, &st,
                               nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                out += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 3))) + QLatin1Char(';');
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }
};

Base &base()
{
    static Base b;
    return b;
}

void ResolverCodigoDeBarras(benchmark::State &state)
{
    Base &b = base();
    state.SetLabel((b.plan.contains(QStringLiteral("USING INDEX")) ? "indice: " : "SIN indice: ") + b.plan.toStdString());
    for (auto _ : state) {
        QString codigo = b.barra;
        ado::Recordset rs;
        const bool ok = ExisteArticulo(codigo, rs, true);
        if (!ok)
            state.SkipWithError("barcode not found");
        benchmark::DoNotOptimize(codigo);
    }
}
BENCHMARK(ResolverCodigoDeBarras)->Unit(benchmark::kMillisecond);

// A barcode no article has: every attempt of the chain (code, barcode, the
// package and the four alternative barcodes, code again) is asked.
void CodigoDeBarrasInexistente(benchmark::State &state)
{
    base();
    for (auto _ : state) {
        QString codigo = QStringLiteral("7790099999990");
        ado::Recordset rs;
        if (ExisteArticulo(codigo, rs, true))
            state.SkipWithError("the barcode was found");
        benchmark::DoNotOptimize(codigo);
    }
}
BENCHMARK(CodigoDeBarrasInexistente)->Unit(benchmark::kMillisecond);

void AbrirListaDeArticulos(benchmark::State &state)
{
    base();
    const QString sql = gClsCons3->SentenciaDeConsulta(QStringLiteral("V_MA_ARTICULOS"));
    for (auto _ : state) {
        Lib_FrmCons3 f;
        f.Sql = sql;
        f.Form_Load();
        benchmark::DoNotOptimize(f.ListView1->ListItemCount());
    }
}
BENCHMARK(AbrirListaDeArticulos)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    bench::SinPantalla();
    return bench::Corre<QApplication>(argc, argv);
}
