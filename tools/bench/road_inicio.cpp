// The start-up road on the demo databases (connections, statistics
// time-out, settings load, login and entry row) and a per-user layout saved
// and restored. QV_BENCH_ARTICLES sets the demo size (2,000 by default).
#include "BenchMain.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "demo/DemoDatabases.h"
#include "platform/util/Cipher.h"
#include "platform/util/UtilControles.h"
#include "startup/InicioAplicacion.h"
#include "startup/InstallationSettings.h"
#include "startup/ValoresInicio.h"
#include "startup/forms/ConfigFormWidgets.h"
#include "startup/forms/InicioFormularios.h"
#include "tests/support/Embebido.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <benchmark/benchmark.h>

namespace {

const QString kParametros = QStringLiteral(" ; @server=local; @dbname=TIENDA; @usuario=ADMIN; @Password=demo; "
                                           "@ParametroAdicional=; QVKT5 ; @UsuarioLogeado = ADMIN; @Caja=1;");

struct Demo {
    testenv::TempHome home;
    Demo()
    {
        InstallationSettings &inst = InstallationSettings::Reload();
        testenv::UsaEmbebido(inst.dataFolder());
        ado::DemoOptions o;
        o.articleCount = qEnvironmentVariableIsSet("QV_BENCH_ARTICLES") ? qEnvironmentVariableIntValue("QV_BENCH_ARTICLES")
                                                                          : ado::kDemoArticleCount;
        o.programDir = inst.programFolder();
        o.encipher = [](const QString &plain) { return util::EncryptText(plain); };
        ado::CreateDemoDatabases(inst.dataFolder(), o);
        startup::InstalaInicioFormularios();
    }
};

Demo &demo()
{
    static Demo d;
    return d;
}

void Arranque(benchmark::State &state)
{
    demo();
    for (auto _ : state) {
        state.PauseTiming();
        data::LiberaInstancias();
        state.ResumeTiming();
        QString cs;
        InicioAplicacion(kParametros, cs, 3);
        benchmark::DoNotOptimize(gConexion->gOpenFlag);
    }
}
BENCHMARK(Arranque)->Unit(benchmark::kMillisecond);

// A form of 40 text boxes and 20 check boxes: one save (one transaction) and
// one load.
void Disposicion(benchmark::State &state)
{
    demo();
    if (!gConexion->gOpenFlag) {
        QString cs;
        InicioAplicacion(kParametros, cs, 3);
    }
    QWidget form;
    form.setObjectName(QStringLiteral("FrmBench"));
    for (int i = 0; i < 40; ++i) {
        auto *t = new QLineEdit(QStringLiteral("valor %1").arg(i), &form);
        t->setObjectName(QStringLiteral("txtCampo%1").arg(i));
        util::SetDataField(t, QStringLiteral("Campo%1").arg(i));
    }
    for (int i = 0; i < 20; ++i) {
        auto *c = new QCheckBox(&form);
        c->setObjectName(QStringLiteral("chkOpcion"));
        util::SetIndex(c, i);
    }
    for (auto _ : state) {
        GrabaConfigForm(&form);
        CargaConfigForm(&form);
    }
}
BENCHMARK(Disposicion)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    bench::SinPantalla();
    return bench::Corre<QApplication>(argc, argv);
}
