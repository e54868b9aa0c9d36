// The article edit form on the large demo database: opening an article as
// the main window does (load, code resolution, list price, fill) and
// saving a changed price of a list, and Nuevo's code proposal. QV_BENCH_ARTICLES sets the demo size
// (1,000,000 by default).
#include "BenchMain.h"
#include "articles/GuardarArticulo.h"
#include "articles/forms/FrmEditArt.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "demo/DemoDatabases.h"
#include "platform/util/UtilControles.h"
#include "startup/InstallationSettings.h"
#include "tests/support/Embebido.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QLineEdit>
#include <benchmark/benchmark.h>

namespace {

struct Base {
    testenv::TempHome home;
    QString codigo;
    QString lista;

    Base()
    {
        InstallationSettings::Reload();
        const QString datos = home.file(QStringLiteral("data"));
        testenv::UsaEmbebido(datos);
        const int n = qEnvironmentVariableIsSet("QV_BENCH_ARTICLES") ? qEnvironmentVariableIntValue("QV_BENCH_ARTICLES") : 1000000;
        ado::EmbeddedOptions o;
        o.demoData = true;
        o.articleCount = n;
        ado::CreateEmbeddedDatabase(ado::EmbeddedDatabaseFile(datos, QStringLiteral("BENCH")), ado::EmbeddedKind::Main, o);
        testenv::AbreEmbebida(QStringLiteral("BENCH"));
        // An article from the middle of the demo with a row in a sale list.
        ado::Recordset rs = gConexion->gCnn.Execute(
            QStringLiteral("SELECT IDARTICULO, IDLISTA FROM V_MA_PRECIOS WHERE TIPOLISTA = 'V' AND IDARTICULO = "
                           "(SELECT IdArticulo FROM V_MA_ARTICULOS WHERE ID = %1)")
                .arg(n / 2 + 1));
        if (!rs.Eof()) {
            codigo = rs.Fields(0L).Value().toString().trimmed();
            lista = rs.Fields(1L).Value().toString().trimmed();
        }
    }
};

Base &base()
{
    static Base b;
    return b;
}

FrmEditArt &Abre(const Base &b)
{
    FrmEditArt &f = FrmEditArt::Instancia();
    f.ClasePRdef = QStringLiteral("1");
    f.ListaDef = b.lista;
    f.pIdArticulo = b.codigo;
    const int i = util::UtilControles::IndiceCampo(QStringLiteral("IDArticulo"), f.txtFieldsArray());
    f.txtFields(i)->setText(b.codigo);
    f.CampoValida(f.txtFields(i));
    return f;
}

void Cierra()
{
    if (FrmEditArt::Existe())
        FrmEditArt::Instancia().Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A new form each time: its load, the article's resolution, its list price
// and the fill of every field.
void AbrirArticulo(benchmark::State &state)
{
    const Base &b = base();
    if (b.codigo.isEmpty()) {
        state.SkipWithError("no article with a list row in the demo");
        return;
    }
    for (auto _ : state) {
        FrmEditArt &f = Abre(b);
        benchmark::DoNotOptimize(f.txtFields(2)->text());
        state.PauseTiming();
        Cierra();
        state.ResumeTiming();
    }
}
BENCHMARK(AbrirArticulo)->Unit(benchmark::kMillisecond);

// The save of a changed list price: both statements in one script and the
// picture and barcode write-back.
void GuardarPrecio(benchmark::State &state)
{
    const Base &b = base();
    if (b.codigo.isEmpty()) {
        state.SkipWithError("no article with a list row in the demo");
        return;
    }
    FrmEditArt &f = Abre(b);
    int vuelta = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!FrmEditArt::Existe() || f.txtFields(0)->isEnabled())
            Abre(b);
        FrmEditArt &g = FrmEditArt::Instancia();
        g.txtFields(2)->setText(QString::number(100 + (vuelta++ % 50)));
        state.ResumeTiming();
        g.Brixel1_Click(QStringLiteral("GRABAR"));
        benchmark::DoNotOptimize(g.HayError());
    }
    Cierra();
}
BENCHMARK(GuardarPrecio)->Unit(benchmark::kMillisecond);

// Nuevo on an open form: the reset and the proposal of the next code, one
// more than the largest code of digits only.
void NuevoCodigo(benchmark::State &state)
{
    const Base &b = base();
    if (b.codigo.isEmpty()) {
        state.SkipWithError("no article with a list row in the demo");
        return;
    }
    FrmEditArt &f = Abre(b);
    for (auto _ : state) {
        f.Brixel1_Click(QStringLiteral("NUEVO"));
        benchmark::DoNotOptimize(f.txtFields(0)->text());
    }
    state.SetLabel(f.txtFields(0)->text().trimmed().toStdString());
    Cierra();
}
BENCHMARK(NuevoCodigo)->Unit(benchmark::kMillisecond);

// The same with 200,000 codes with letters that sort above every number
// ("X000000001", wider than the demo's codes). Run last: it adds them.
void NuevoCodigoConLetras(benchmark::State &state)
{
    const Base &b = base();
    if (b.codigo.isEmpty()) {
        state.SkipWithError("no article with a list row in the demo");
        return;
    }
    static bool agregados = false;
    if (!agregados) {
        agregados = true;
        gConexion->gCnn.Execute(QStringLiteral(
            "INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) "
            "SELECT RIGHT(SPACE(25) + 'X' + RIGHT('000000000' + CAST(ID AS varchar(9)), 9), 25), 'Con letras', '  UD' "
            "FROM MA_ARTICULOS WHERE ID <= 200000"));
    }
    NuevoCodigo(state);
}
BENCHMARK(NuevoCodigoConLetras)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    bench::SinPantalla();
    return bench::Corre<QApplication>(argc, argv);
}
