// The main window on the demo databases (2,000, 100,000 and 1,000,000
// articles; QV_BENCH_DEMOS keeps them between runs),
// offscreen with a scripted interaction service:
//  - Arranque: the program's start, wired as its entry wires it, from the
//    demo's command line to the window shown with its grid filled (the
//    start-up road, the files' check, the view check, the price lists, the
//    grid's TOP 2000).
//    Second arg 1: the views are dropped first, so the view scripts run
//    through the script runner as on a first start.
//  - AccionMasiva: the destination action "C" on a range of 500 grid rows
//    (one question for all of them, one batch in one transaction), and
//    AccionMasivaBare, its per-row statements run by SQLite itself.
// The demos are made once per size and kept for the process.
#include "BenchMain.h"
#include "app/Servicios.h"
#include "articles/AccionesMasivas.h"
#include "articles/forms/FrmEditArticulos.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "demo/DemoDatabases.h"
#include "grid/forms/QvDbGrid.h"
#include "platform/engine/file/SqliteFileCheck.h"
#include "platform/engine/functions/SqliteFunctions.h"
#include "platform/controls/FlexGrid.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Script.h"
#include "platform/util/Cipher.h"
#include "platform/vb/Constants.h"
#include "replication/ControlBase.h"
#include "replication/ScriptsPrograma.h"
#include "startup/InstallationSettings.h"
#include "tests/support/Embebido.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>
#include <sqlite3.h>
#include <memory>

namespace {

const QString kParametros = QStringLiteral(" ; @server=local; @dbname=TIENDA; @usuario=ADMIN; @Password=demo; "
                                           "@ParametroAdicional=; QVKT5 ; @UsuarioLogeado = ADMIN; @Caja=1;");

// The demos' folder: QV_BENCH_DEMOS when set (kept between runs, one
// installation per size, so a large demo is generated once), else a
// temporary folder for this process.
QString CarpetaDemo(QTemporaryDir &tmp, int articulos)
{
    const QString raiz = qEnvironmentVariable("QV_BENCH_DEMOS");
    if (raiz.isEmpty())
        return tmp.path();
    // Not the grid benchmarks' demo_<articles>: theirs has no installation
    // and so no users' passwords, and the window logs in.
    const QString carpeta = QDir(raiz).filePath(QStringLiteral("ventana_%1").arg(articulos));
    QDir().mkpath(carpeta);
    return carpeta;
}

// One installation (folders, settings, demo databases) per demo size.
struct Demo {
    QTemporaryDir tmp;
    QDir dir;
    explicit Demo(int articulos) : dir(CarpetaDemo(tmp, articulos))
    {
        usa();
        InstallationSettings &inst = InstallationSettings::Current();
        ado::DemoOptions o;
        o.articleCount = articulos;
        o.programDir = inst.programFolder();
        o.encipher = [](const QString &plain) { return util::EncryptText(plain); };
        ado::EnsureDemoDatabases(inst.dataFolder(), o);
    }
    // Points the installation settings and the engine at this demo.
    void usa()
    {
        testenv::UsaCarpeta(dir.path());
        InstallationSettings &inst = InstallationSettings::Reload();
        testenv::UsaEmbebido(inst.dataFolder());
    }
};

Demo *actual = nullptr;
long scriptsCorridos = 0;

// The window closed and every global of the road back to a fresh start.
void Cierra()
{
    servicios::Reinicia();
    data::LiberaInstancias();
}

Demo &DemoDe(int articulos)
{
    static std::map<int, std::unique_ptr<Demo>> demos;
    auto &d = demos[articulos];
    if (actual != d.get() || !d)
        Cierra();
    if (!d)
        d = std::make_unique<Demo>(articulos);
    d->usa();
    actual = d.get();
    return *d;
}

// What the program's entry hands the layers before the window opens, the
// script runner counted.
void Cablea()
{
    servicios::Cableado c;
    c.lineaDeComandos = kParametros;
    servicios::Instala(c);
    FrmEditArticulos::EstableceEjecutorScript([](const QString &ruta) {
        ++scriptsCorridos;
        ScriptsPrograma::Asegura(QFileInfo(ruta).fileName());
        Ejecutar(ruta, nullptr, QString(), true, false);
    });
}

FrmEditArticulos &Abre()
{
    FrmEditArticulos &w = FrmEditArticulos::Instancia();
    w.show();
    QCoreApplication::processEvents();
    return w;
}

void BorraVistas()
{
    for (const char *v : {"VT_PLANILLA_PRECIOS_RESUMIDOSINLISTA", "VT_PLANILLA_PRECIOS_RESUMIDO", "VT_PLANILLA_PRECIOS"})
        if (gConexion->ExisteTablaDB(QString::fromLatin1(v)))
            gConexion->gCnn.Execute(QStringLiteral("DROP VIEW ") + QString::fromLatin1(v));
}

// args: articles, 1 the views dropped before each start
void Arranque(benchmark::State &state)
{
    DemoDe(int(state.range(0)));
    Cablea();
    ui::Script s;
    long filas = 0;
    scriptsCorridos = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (FrmEditArticulos::Existe() && state.range(1))
            BorraVistas();
        Cierra();
        Cablea();
        // Each start checks its files as a new process does.
        ado::ForgetCheckedDatabaseFiles();
        state.ResumeTiming();
        FrmEditArticulos &w = Abre();
        filas = w.QvDbGrid1->MsFlexGrid->Rows() - 1;
    }
    if (!s.verify().isEmpty() || s.pending() != 0)
        state.SkipWithError("the start showed a box");
    else if (filas <= 0 || !gConexion->ExisteTablaDB(QStringLiteral("VT_PLANILLA_PRECIOS_RESUMIDOSINLISTA")))
        state.SkipWithError("the grid stayed empty");
    state.counters["rows"] = double(filas);
    state.counters["scripts"] = benchmark::Counter(double(scriptsCorridos), benchmark::Counter::kAvgIterations);
}
BENCHMARK(Arranque)
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond);

// args: articles; the sale list 2 chosen in the window, its sheet loaded
// into the grid (what the operator waits for after picking a list)
void EligeLista(benchmark::State &state)
{
    DemoDe(int(state.range(0)));
    if (!FrmEditArticulos::Existe()) {
        Cablea();
        ui::Script s;
        Abre();
    }
    FrmEditArticulos &w = FrmEditArticulos::Instancia();
    ui::Script s;
    long filas = 0;
    for (auto _ : state) {
        w.CargarDatos(QStringLiteral("   2"));
        QCoreApplication::processEvents(); // until the grid is painted
        filas = w.QvDbGrid1->MsFlexGrid->Rows() - 1;
    }
    if (!s.verify().isEmpty() || s.pending() != 0)
        state.SkipWithError("loading the list showed a box");
    state.counters["rows"] = double(filas);
}
BENCHMARK(EligeLista)->Arg(2000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// args: articles; the rows EligeLista shows, read with the SQLite C API on
// the same file: the list's count under the TOP 2000 bound and its first
// page by keyset (the page after key 0).
void EligeListaBare(benchmark::State &state)
{
    DemoDe(int(state.range(0)));
    if (!FrmEditArticulos::Existe()) {
        Cablea();
        ui::Script s;
        Abre(); // the start makes the grid views
    }
    sqlite3 *db = nullptr;
    const QByteArray ruta =
        ado::EmbeddedDatabaseFile(InstallationSettings::Current().dataFolder(), QString::fromLatin1(ado::kDemoMainDatabase))
            .toUtf8();
    if (sqlite3_open_v2(ruta.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the demo");
        sqlite3_close(db);
        return;
    }
    ado::RegisterSqliteFunctions(db);
    const char *cuenta = "SELECT COUNT(*) FROM (SELECT ID FROM VT_PLANILLA_PRECIOS_RESUMIDO WHERE IDLISTA = '   2' "
                         "ORDER BY ID LIMIT 2000)";
    const char *pagina = "SELECT ID, IDARTICULO, DESCRIPCION, IDUNIDAD, RUBRO, MARCA, PRECIO1, IDLISTA, DESTINO "
                         "FROM VT_PLANILLA_PRECIOS_RESUMIDO WHERE IDLISTA = '   2' AND ID > ?1 ORDER BY ID LIMIT 2000";
    sqlite3_stmt *c = nullptr, *p = nullptr;
    sqlite3_prepare_v2(db, cuenta, -1, &c, nullptr);
    sqlite3_prepare_v2(db, pagina, -1, &p, nullptr);
    long filas = 0;
    for (auto _ : state) {
        sqlite3_reset(c);
        sqlite3_step(c);
        benchmark::DoNotOptimize(sqlite3_column_int64(c, 0));
        sqlite3_reset(p);
        sqlite3_bind_int64(p, 1, 0);
        filas = 0;
        while (sqlite3_step(p) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(p); ++i)
                benchmark::DoNotOptimize(sqlite3_column_text(p, i));
            ++filas;
        }
    }
    sqlite3_finalize(c);
    sqlite3_finalize(p);
    sqlite3_close(db);
    state.counters["rows"] = double(filas);
}
BENCHMARK(EligeListaBare)->Arg(2000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The window of the demo of state.range(0) articles, opened once; null
// (the run skipped) when its grid has fewer than state.range(1) rows.
FrmEditArticulos *VentanaConFilas(benchmark::State &state)
{
    DemoDe(int(state.range(0)));
    if (!FrmEditArticulos::Existe()) {
        Cablea();
        ui::Script s;
        Abre();
    }
    FrmEditArticulos &w = FrmEditArticulos::Instancia();
    if (w.QvDbGrid1->MsFlexGrid->Rows() - 1 < state.range(1)) {
        state.SkipWithError("the grid has fewer rows than asked for");
        return nullptr;
    }
    return &w;
}

// args: articles, rows
void AccionMasiva(benchmark::State &state)
{
    FrmEditArticulos *ventana = VentanaConFilas(state);
    if (!ventana)
        return;
    FrmEditArticulos &w = *ventana;
    ctl::FlexGrid &g = *w.QvDbGrid1->MsFlexGrid;
    const int n = int(state.range(1));
    // A range from row 1 to row n, as a Shift-extended selection. The walk
    // leaves the current row at the range's far end: it is made again
    // before each run.
    auto rango = [&] {
        short shift = 1, tecla = 16;
        w.QvDbGrid1_MSFlexGridKeyDown(tecla, shift);
        g.setRow(1);
        g.setRowSel(n);
        w.QvDbGrid1_MSFlexGridKeyUp(tecla, shift);
        return w.FilasSeleccionadas(g).size() == size_t(n);
    };
    ui::Script s;
    int vuelta = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A different letter each time, so every update changes the rows.
        s.expectInputBox(vuelta++ % 2 ? QStringLiteral("C") : QStringLiteral("B"), QStringLiteral("destino"))
            .expectMsgBox(vb::vbYes, QStringLiteral("Esta seguro de poner la marca"))
            .expectMsgBox(vb::vbOK, QStringLiteral("Proceso Finalizado!."));
        if (!rango()) {
            state.SkipWithError("the range is not what the action would walk");
            break;
        }
        state.ResumeTiming();
        w.RealizaAccion(g, nullptr, QStringLiteral("C"));
    }
    if (!s.verify().isEmpty())
        state.SkipWithError("the action did not end as scripted");
    ado::Recordset rs = gConexion->gCnn.Execute(QStringLiteral(
        "SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE TALLEDEFAULT = 'B' OR TALLEDEFAULT = 'C'"));
    state.counters["marked"] = rs.Eof() ? 0.0 : rs.Fields(0L).Value().toDouble();
}
BENCHMARK(AccionMasiva)->Args({2000, 500})->Args({100000, 500})->Args({100000, 2000})->Args({1000000, 500})->Unit(benchmark::kMillisecond);

// AccionMasiva's bare twin: the action's own per-row statements for the
// same rows, run by SQLite on the same file in one transaction (the
// engine's functions registered, the view's triggers SQLite's own).
void AccionMasivaBare(benchmark::State &state)
{
    FrmEditArticulos *ventana = VentanaConFilas(state);
    if (!ventana)
        return;
    ctl::FlexGrid &g = *ventana->QvDbGrid1->MsFlexGrid;
    const int n = int(state.range(1));
    QStringList codigos;
    for (int fila = 1; fila <= n; ++fila)
        codigos << g.TextMatrix(fila, 2).trimmed(); // the grid's article code column
    const QByteArray archivo = QDir(InstallationSettings::Current().dataFolder()).filePath(QStringLiteral("TIENDA.db")).toUtf8();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(archivo.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    ado::RegisterSqliteFunctions(db);
    sqlite3_busy_timeout(db, 30000);
    int vuelta = 0;
    long cambiadas = 0;
    for (auto _ : state) {
        const QString letra = vuelta++ % 2 ? QStringLiteral("C") : QStringLiteral("B");
        QByteArray lote = "BEGIN IMMEDIATE;";
        for (const QString &c : codigos)
            lote += acciones::SentenciaDestino(c, letra).toUtf8() + ';';
        lote += "COMMIT;";
        const long antes = long(sqlite3_total_changes64(db));
        if (sqlite3_exec(db, lote.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
        cambiadas = long(sqlite3_total_changes64(db)) - antes;
    }
    sqlite3_close(db);
    if (cambiadas < n)
        state.SkipWithError("the statements changed fewer rows than were marked");
    state.counters["changed"] = double(cambiadas);
}
BENCHMARK(AccionMasivaBare)->Args({2000, 500})->Args({100000, 500})->Args({100000, 2000})->Args({1000000, 500})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    bench::SinPantalla();
    return bench::Corre<QApplication>(argc, argv, Cierra);
}
