// The SQL script runner on scripts of 100,000 and 500,000 INSERTs into a
// keyed table of an embedded main database: one INSERT per batch (GO after
// each), line by line, and every INSERT in one batch. The table is emptied
// after each run, outside the timing. InsertsBare is their bare twin.
#include "BenchMain.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "demo/DemoDatabases.h"
#include "platform/engine/file/EmbeddedDatabase.h"
#include "platform/engine/functions/SqliteFunctions.h"
#include "platform/ui/Script.h"
#include "replication/ControlBase.h"
#include "startup/InstallationSettings.h"
#include "tests/support/Embebido.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// Times Ejecutar on generated files of INSERTs, and the same INSERTs given straight to
// sqlite3_exec. Both benchmarks share one Base, which creates the database with its MA_CARGA table
// in a temporary home and opens gConexion on it. Script writes each file into that home once,
// before the timing starts. Codigo is a primary key and the rows are the same every time, so each
// pass must leave the table empty for the next: with the clock paused, Filas checks the count and
// a DELETE follows.
struct Base {
    testenv::TempHome home;
    Base()
    {
        qputenv("TEMP", home.file(QStringLiteral("temp")).toUtf8());
        InstallationSettings::Reload();
        const QString datos = home.file(QStringLiteral("data"));
        testenv::UsaEmbebido(datos);
        ado::EmbeddedOptions o;
        // The table has a key and a second index, so each INSERT pays for the upkeep of both.
        o.fixtureSql = QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, Administrador) VALUES ('ADMIN', 1);\n"
                                      "CREATE TABLE MA_CARGA (Codigo varchar(25) PRIMARY KEY, Descripcion varchar(60), "
                                      "Precio float);\n"
                                      "CREATE INDEX IX_MA_CARGA_DESC ON MA_CARGA (Descripcion);\n");
        ado::CreateEmbeddedDatabase(ado::EmbeddedDatabaseFile(datos, QStringLiteral("PRINCIPAL")),
                                    ado::EmbeddedKind::Main, o);
        data::EstableceNombreEjecutable(QStringLiteral("MaestroArticulos"));
        testenv::AbreEmbebida(QStringLiteral("PRINCIPAL"));
    }
};

Base &base()
{
    // Built on the first call, so the database is not created while the program loads.
    static Base b;
    return b;
}

// PorLote and PorLinea produce the same text; they differ in the last argument given to Ejecutar.
// UnLote leaves out the GO lines.
enum Forma { PorLote = 0, PorLinea = 1, UnLote = 2 };

QString Script(int filas, Forma forma)
{
    // The name carries both arguments, so the forms never share a file: 100,000 rows with PorLinea
    // give CARGA_100000_1.SQL.
    const QString ruta = base().home.file(QStringLiteral("CARGA_%1_%2.SQL").arg(filas).arg(int(forma)));
    if (QFile::exists(ruta))
        return ruta;
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    QByteArray b;
    for (int i = 1; i <= filas; ++i) {
        // The number is padded with spaces on the left to 25 characters in both the code and the
        // description. The price comes from the remainder: row 1234 gets 234.5.
        b += QStringLiteral("INSERT INTO MA_CARGA (Codigo, Descripcion, Precio) VALUES ('%1', 'ARTICULO %1', %2.5)\r\n")
                 .arg(i, 25)
                 .arg(i % 1000)
                 .toLatin1();
        if (forma != UnLote)
            b += "GO\r\n";
        // Written out in pieces of about 1 MB, so the whole script is never held in memory.
        if (b.size() > (1 << 20)) {
            f.write(b);
            b.clear();
        }
    }
    // The last piece, which stayed under the limit.
    f.write(b);
    return ruta;
}

long long Filas()
{
    ado::Recordset rs = gConexion->gCnn.Execute(QStringLiteral("SELECT COUNT(*) FROM MA_CARGA"));
    return rs.Fields(0L).Value().toLongLong();
}

void CorreScriptDeInserts(benchmark::State &state)
{
    base();
    const int filas = int(state.range(0));
    const auto forma = Forma(state.range(1));
    const QString ruta = Script(filas, forma);
    EstableceAvisoScript([](const QString &, short, const QString &, short) { return true; });
    ui::Script guion;  // any box would stop the run
    for (auto _ : state) {
        Ejecutar(ruta, nullptr, QString(), false, forma == PorLinea);
        state.PauseTiming();
        if (Filas() != filas)
            state.SkipWithError("the script did not insert every row");
        gConexion->gCnn.Execute(QStringLiteral("DELETE FROM MA_CARGA"));
        state.ResumeTiming();
    }
    state.counters["sentencias"] = filas;
    // Rows times iterations, which kIsRate divides by the measured time: 100,000 rows in 2 seconds
    // show as 50,000.
    state.counters["por_segundo"] = benchmark::Counter(double(filas) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(CorreScriptDeInserts)
    ->ArgsProduct({{100000, 500000}, {PorLote, PorLinea, UnLote}})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

// The bare twin: the same INSERTs run by SQLite itself on the same file, in
// one transaction, as the sqlite3 shell runs a file between BEGIN and
// COMMIT (the collation and functions of the engine registered).
void InsertsBare(benchmark::State &state)
{
    base();
    const int filas = int(state.range(0));
    // The text is built before the loop, so the timing covers opening the file, running the
    // statements and closing it, but not formatting them.
    QByteArray texto = "BEGIN;\n";
    for (int i = 1; i <= filas; ++i)
        texto += QStringLiteral("INSERT INTO MA_CARGA (Codigo, Descripcion, Precio) VALUES ('%1', 'ARTICULO %1', %2.5);\n")
                     .arg(i, 25)
                     .arg(i % 1000)
                     .toLatin1();
    texto += "COMMIT;\n";
    const QByteArray archivo = ado::EmbeddedDatabaseFile(base().home.file(QStringLiteral("data")), QStringLiteral("PRINCIPAL")).toUtf8();
    for (auto _ : state) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(archivo.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        ado::RegisterSqliteFunctions(db);
        // gConexion stays open on this same file, so a lock is waited for up to 30 seconds before
        // the statement fails.
        sqlite3_busy_timeout(db, 30000);
        if (sqlite3_exec(db, texto.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            state.SkipWithError(sqlite3_errmsg(db));
        // Closed before Filas and the DELETE go through gConexion; closing also rolls back a
        // transaction that a failed INSERT left open.
        sqlite3_close(db);
        state.PauseTiming();
        if (Filas() != filas)
            state.SkipWithError("the statements did not insert every row");
        gConexion->gCnn.Execute(QStringLiteral("DELETE FROM MA_CARGA"));
        state.ResumeTiming();
    }
}
BENCHMARK(InsertsBare)->Arg(100000)->Arg(500000)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return bench::Corre<QCoreApplication>(argc, argv, data::LiberaInstancias);
}
