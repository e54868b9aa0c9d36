// The SQL script runner's peak memory and time on one-batch scripts of rows
// of about 1, 13 and 50 MB: plain, inside BEGIN TRANSACTION ... COMMIT
// TRANSACTION, and each of the two with a GO line after every INSERT. Each
// run is a fresh process (this program again, with --corre) whose peak RSS
// is read when it ends (wait4); sqlite3, the shell, runs the same rows in
// one transaction on a twin database beside it. After every run the rows
// stored are counted and the first and last are read back. The summary at
// the end gives each run's peak against the 1 MB one of its form and its
// time against sqlite3's on the same rows.
#include "BenchMain.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "demo/DemoDatabases.h"
#include "platform/engine/file/EmbeddedDatabase.h"
#include "platform/ui/Script.h"
#include "replication/ControlBase.h"
#include "startup/InstallationSettings.h"
#include "tests/support/Embebido.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

enum Forma { Lote = 0, Transaccion = 1, ConGo = 2, TransaccionConGo = 3 };
const char *const kFormas[] = {"un lote", "BEGIN TRANSACTION", "GO", "BEGIN TRANSACTION y GO"};

constexpr const char *kTabla = "CREATE TABLE MA_CARGA (Codigo varchar(25) PRIMARY KEY, Descripcion varchar(60), "
                               "Precio float);\nCREATE INDEX IX_MA_CARGA_DESC ON MA_CARGA (Descripcion);\n";

// One row's INSERT: about 130 bytes, so 1 MB holds some 7,700.
QByteArray Fila(long long i, bool sqlite)
{
    return QStringLiteral("INSERT INTO MA_CARGA (Codigo, Descripcion, Precio) VALUES ('%1', 'ARTICULO %1', %2.5)%3\r\n")
        .arg(i, 25)
        .arg(i % 1000)
        .arg(sqlite ? QStringLiteral(";") : QString())
        .toLatin1();
}

long long FilasDe(int mb) { return (long long)mb * 1024 * 1024 / Fila(1, false).size(); }

struct Carpeta {
    QTemporaryDir dir;
    QString datos() const { return dir.filePath(QStringLiteral("data")); }
    QString gemela() const { return dir.filePath(QStringLiteral("gemela.db")); }
    Carpeta()
    {
        testenv::UsaCarpeta(dir.path());
        InstallationSettings::Reload();
        testenv::UsaEmbebido(datos());
        ado::EmbeddedOptions o;
        o.fixtureSql = QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, Administrador) VALUES ('ADMIN', 1);\n")
            + QString::fromLatin1(kTabla);
        ado::CreateEmbeddedDatabase(ado::EmbeddedDatabaseFile(datos(), QStringLiteral("PRINCIPAL")),
                                    ado::EmbeddedKind::Main, o);
        data::EstableceNombreEjecutable(QStringLiteral("MaestroArticulos"));
        testenv::AbreEmbebida(QStringLiteral("PRINCIPAL"));
        sqlite3 *db = nullptr;
        sqlite3_open(gemela().toUtf8().constData(), &db);
        sqlite3_exec(db, kTabla, nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
};

Carpeta &carpeta()
{
    static Carpeta c;
    return c;
}

QString Script(int mb, int forma, bool sqlite)
{
    const QString ruta = carpeta().dir.filePath(QStringLiteral("CARGA_%1_%2%3.SQL").arg(mb).arg(forma).arg(sqlite ? "_sqlite" : ""));
    if (QFile::exists(ruta))
        return ruta;
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    const bool transaccion = forma == Transaccion || forma == TransaccionConGo;
    const bool go = forma == ConGo || forma == TransaccionConGo;
    QByteArray b = sqlite ? "BEGIN;\r\n" : transaccion ? "BEGIN TRANSACTION\r\n" : "";
    const long long filas = FilasDe(mb);
    for (long long i = 1; i <= filas; ++i) {
        b += Fila(i, sqlite);
        if (go && !sqlite)
            b += "GO\r\n";
        if (b.size() > (1 << 20)) {
            f.write(b);
            b.clear();
        }
    }
    b += sqlite ? "COMMIT;\r\n" : transaccion ? "COMMIT TRANSACTION\r\n" : "";
    f.write(b);
    return ruta;
}

struct Medida {
    double segundos = 0;
    double picoMb = 0;
    bool bien = false;
};

// The child's wall time and peak RSS.
Medida Hijo(const std::vector<std::string> &args, const QString &entrada = QString())
{
    Medida m;
    QElapsedTimer t;
    t.start();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!entrada.isEmpty()) {
            FILE *in = std::freopen(entrada.toLocal8Bit().constData(), "rb", stdin);
            if (!in)
                _exit(126);
        }
        std::vector<char *> argv;
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage uso{};
    wait4(pid, &status, 0, &uso);
    m.segundos = double(t.nsecsElapsed()) / 1e9;
    m.picoMb = double(uso.ru_maxrss) / 1024.0;
    m.bien = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return m;
}

// Rows stored, and the first and last as the script wrote them.
bool Revisa(sqlite3 *db, long long filas, std::string &motivo)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT COUNT(*), MIN(CAST(TRIM(Codigo) AS INTEGER)), MAX(CAST(TRIM(Codigo) AS INTEGER)), "
                       "(SELECT Descripcion || '|' || Precio FROM MA_CARGA WHERE TRIM(Codigo) = '1'), "
                       "(SELECT Descripcion || '|' || Precio FROM MA_CARGA WHERE TRIM(Codigo) = ?1) FROM MA_CARGA",
                       -1, &st, nullptr);
    sqlite3_bind_text(st, 1, std::to_string(filas).c_str(), -1, SQLITE_TRANSIENT);
    bool bien = false;
    if (sqlite3_step(st) == SQLITE_ROW) {
        const auto texto = [&](int c) {
            const unsigned char *p = sqlite3_column_text(st, c);
            return p ? std::string(reinterpret_cast<const char *>(p)) : std::string();
        };
        const std::string primera = "ARTICULO " + QStringLiteral("%1").arg(1, 25).toStdString() + "|1.5";
        const std::string ultima = "ARTICULO " + QStringLiteral("%1").arg(filas, 25).toStdString() + "|"
            + std::to_string(filas % 1000) + ".5";
        bien = sqlite3_column_int64(st, 0) == filas && sqlite3_column_int64(st, 1) == 1
            && sqlite3_column_int64(st, 2) == filas && texto(3) == primera && texto(4) == ultima;
        if (!bien)
            motivo = "rows " + std::to_string(sqlite3_column_int64(st, 0)) + " of " + std::to_string(filas)
                + ", first \"" + texto(3) + "\", last \"" + texto(4) + "\"";
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "DELETE FROM MA_CARGA", nullptr, nullptr, nullptr);
    return bien;
}

bool RevisaArchivo(const QString &archivo, long long filas, std::string &motivo)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(archivo.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // The engine's text collation, as the twin's plain one compares these codes.
    sqlite3_create_collation(db, "SQLSRV", SQLITE_UTF8, nullptr,
                             [](void *, int a, const void *x, int b, const void *y) {
                                 const int c = std::memcmp(x, y, size_t(std::min(a, b)));
                                 return c != 0 ? c : a - b;
                             });
    const bool bien = Revisa(db, filas, motivo);
    sqlite3_close(db);
    return bien;
}

std::map<std::pair<int, int>, Medida> &programa()
{
    static std::map<std::pair<int, int>, Medida> m;
    return m;
}
std::map<int, Medida> &sqlite()
{
    static std::map<int, Medida> m;
    return m;
}
std::string &yo()
{
    static std::string s;
    return s;
}

void CorreScript(benchmark::State &state)
{
    const int mb = int(state.range(0));
    const int forma = int(state.range(1));
    const QString ruta = Script(mb, forma, false);
    Medida m;
    for (auto _ : state) {
        m = Hijo({yo(), "--corre", carpeta().dir.path().toStdString(), ruta.toStdString()});
        state.SetIterationTime(m.segundos);
    }
    std::string motivo;
    if (!m.bien)
        state.SkipWithError("the run did not end well");
    else if (!RevisaArchivo(ado::EmbeddedDatabaseFile(carpeta().datos(), QStringLiteral("PRINCIPAL")), FilasDe(mb), motivo))
        state.SkipWithError(motivo.c_str());
    programa()[{mb, forma}] = m;
    state.counters["pico_MB"] = m.picoMb;
    state.counters["filas"] = double(FilasDe(mb));
}

void Sqlite3(benchmark::State &state)
{
    const int mb = int(state.range(0));
    const QString ruta = Script(mb, Lote, true);
    Medida m;
    for (auto _ : state) {
        m = Hijo({"sqlite3", carpeta().gemela().toStdString()}, ruta);
        state.SetIterationTime(m.segundos);
    }
    std::string motivo;
    if (!m.bien)
        state.SkipWithError("sqlite3 did not end well (is it installed?)");
    else if (!RevisaArchivo(carpeta().gemela(), FilasDe(mb), motivo))
        state.SkipWithError(motivo.c_str());
    sqlite()[mb] = m;
    state.counters["pico_MB"] = m.picoMb;
    state.counters["filas"] = double(FilasDe(mb));
}

BENCHMARK(Sqlite3)->Arg(1)->Arg(13)->Arg(50)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(CorreScript)
    ->ArgsProduct({{1, 13, 50}, {Lote, Transaccion, ConGo, TransaccionConGo}})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void Resumen()
{
    std::printf("\n%-24s %5s %10s %9s %8s %10s %9s %10s %8s\n", "script", "MB", "ms", "pico MB", "x 1 MB",
                "sqlite3 ms", "x sqlite3", "sqlite3 MB", "");
    for (const auto &[clave, m] : programa()) {
        const auto &[mb, forma] = clave;
        const auto uno = programa().find({1, forma});
        const auto s = sqlite().find(mb);
        const double pico = uno != programa().end() && uno->second.picoMb > 0 ? m.picoMb / uno->second.picoMb : 0;
        const double veces = s != sqlite().end() && s->second.segundos > 0 ? m.segundos / s->second.segundos : 0;
        std::printf("%-24s %5d %10.0f %9.1f %8.2f %10.0f %9.2f %10.1f\n", kFormas[forma], mb, m.segundos * 1000,
                    m.picoMb, pico, s != sqlite().end() ? s->second.segundos * 1000 : 0.0, veces,
                    s != sqlite().end() ? s->second.picoMb : 0.0);
    }
}

// The child: opens the database of the folder and runs the script in batches.
int Corre(const QString &carpetaHogar, const QString &ruta)
{
    testenv::UsaCarpeta(carpetaHogar);
    InstallationSettings::Reload();
    testenv::UsaEmbebido(QDir(carpetaHogar).filePath(QStringLiteral("data")));
    data::EstableceNombreEjecutable(QStringLiteral("MaestroArticulos"));
    if (!testenv::AbreEmbebida(QStringLiteral("PRINCIPAL")))
        return 2;
    EstableceAvisoScript([](const QString &m, short, const QString &, short) {
        std::fprintf(stderr, "%s\n", qPrintable(m));
        return false;
    });
    ui::Script guion;  // any box would stop the run
    Ejecutar(ruta, nullptr, QString(), false, false);
    data::LiberaInstancias();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::string(argv[1]) == "--corre") {
        QCoreApplication app(argc, argv);
        return Corre(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    yo() = argv[0];
    return bench::Corre<QCoreApplication>(argc, argv, [] {
        Resumen();
        data::LiberaInstancias();
    });
}
