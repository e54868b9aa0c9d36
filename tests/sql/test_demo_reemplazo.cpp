// The demo set replaced whole, and the database files kept from other
// users: a failed or killed run never leaves the set mixed or missing.
#include "demo/DemoDatabases.h"
#include "tests/support/SqlTestDb.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

using sqltest::Db;

namespace {

const char *const kSet[] = {ado::kStatisticsDatabase, ado::kDemoPointOfSale1, ado::kDemoPointOfSale2,
                            ado::kDemoCompanyGroup, ado::kDemoMainDatabase};

// Each database's mark: the articles of the targets and main, the
// statistics file's settings rows.
QString Marcas(const QString &dataDir)
{
    QString m;
    for (const char *name : kSet) {
        const QString f = ado::EmbeddedDatabaseFile(dataDir, QString::fromLatin1(name));
        if (!QFileInfo::exists(f)) {
            m += QStringLiteral("falta ");
            continue;
        }
        Db db(f);
        m += QString::number(db.count(name == ado::kStatisticsDatabase ? "SELECT COUNT(*) FROM TA_CONFIGURACION"
                                                                       : "SELECT COUNT(*) FROM MA_ARTICULOS"))
            + QLatin1Char(' ');
    }
    return m;
}

int Modo(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

ado::DemoOptions Opciones(int articulos)
{
    ado::DemoOptions o;
    o.articleCount = articulos;
    return o;
}

} // namespace

TEST(DemoReemplazo, UnaCreacionQueFallaDejaElJuegoAnterior)
{
    testenv::TempHome home;
    const QString data = home.file("data");
    ado::CreateDemoDatabases(data, Opciones(10));
    const QString antes = Marcas(data);
    // The cipher fails on the third database: the new set never completes.
    ado::DemoOptions o = Opciones(20);
    int llamadas = 0;
    o.encipher = [&](const QString &plain) {
        if (++llamadas == 3)
            throw ado::EmbeddedDatabaseError("cipher failed");
        return plain;
    };
    EXPECT_THROW(ado::CreateDemoDatabases(data, o), ado::EmbeddedDatabaseError);
    EXPECT_EQ(Marcas(data), antes);
    // Nothing half-made is left behind.
    for (const QString &f : QDir(data).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        EXPECT_TRUE(f.endsWith(QStringLiteral(".db"))) << f.toStdString();

    ado::CreateDemoDatabases(data, Opciones(20));
    EXPECT_NE(Marcas(data), antes);
    EXPECT_EQ(QDir(data).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 5);
}

// What a run killed midway leaves: the new set being built beside the old
// one. A complete new set is put in place by the next start; an
// incomplete one is thrown away and the old set stays.
TEST(DemoReemplazo, UnaCorridaInterrumpidaSeTerminaOSeDescarta)
{
    testenv::TempHome home;
    const QString data = home.file("data");
    ado::CreateDemoDatabases(data, Opciones(10));
    const QString viejo = Marcas(data);
    ado::CreateDemoDatabases(home.file("otra"), Opciones(20));
    const QString nuevo = Marcas(home.file("otra"));
    const QString preparada = QDir(data).filePath(QStringLiteral(".demo-nueva"));

    // Killed while building: two databases made, one half-made.
    ASSERT_TRUE(QDir().mkpath(preparada));
    for (const char *name : {ado::kStatisticsDatabase, ado::kDemoPointOfSale1})
        ASSERT_TRUE(QFile::copy(ado::EmbeddedDatabaseFile(home.file("otra"), QString::fromLatin1(name)),
                                ado::EmbeddedDatabaseFile(preparada, QString::fromLatin1(name))));
    QFile(ado::EmbeddedDatabaseFile(preparada, QString::fromLatin1(ado::kDemoPointOfSale2)) + ".creating")
        .open(QIODevice::WriteOnly);
    EXPECT_FALSE(ado::EnsureDemoDatabases(data, Opciones(10)));
    EXPECT_EQ(Marcas(data), viejo);
    EXPECT_FALSE(QFileInfo::exists(preparada));

    // Killed while moving the complete set into place: two files moved.
    ASSERT_TRUE(QDir().mkpath(preparada));
    for (const char *name : kSet)
        ASSERT_TRUE(QFile::copy(ado::EmbeddedDatabaseFile(home.file("otra"), QString::fromLatin1(name)),
                                ado::EmbeddedDatabaseFile(preparada, QString::fromLatin1(name))));
    QFile(QDir(preparada).filePath(QStringLiteral("COMPLETA"))).open(QIODevice::WriteOnly);
    for (const char *name : {ado::kStatisticsDatabase, ado::kDemoPointOfSale1}) {
        const QString destino = ado::EmbeddedDatabaseFile(data, QString::fromLatin1(name));
        ASSERT_TRUE(QFile::remove(destino));
        ASSERT_TRUE(QFile::rename(ado::EmbeddedDatabaseFile(preparada, QString::fromLatin1(name)), destino));
    }
    EXPECT_TRUE(ado::EnsureDemoDatabases(data, Opciones(10)));
    EXPECT_EQ(Marcas(data), nuevo);
    EXPECT_FALSE(QFileInfo::exists(preparada));
}

TEST(DemoReemplazo, LosArchivosSoloLosLeeSuDueno)
{
    testenv::TempHome home;
    const QString data = home.file("nueva/data");
    ado::CreateDemoDatabases(data, Opciones(5));
    for (const char *name : kSet)
        EXPECT_EQ(Modo(ado::EmbeddedDatabaseFile(data, QString::fromLatin1(name))), 0600) << name;
    // Folders made for them are owner-only; a folder that was there is left alone.
    EXPECT_EQ(Modo(data), 0700);
    EXPECT_EQ(Modo(home.file("nueva")), 0700);
    const QString propia = home.file("propia");
    ASSERT_TRUE(QDir().mkpath(propia));
    ASSERT_TRUE(QFile::setPermissions(propia, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                  | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    const QString archivo = ado::EmbeddedDatabaseFile(propia, QStringLiteral("PRUEBA"));
    ado::CreateEmbeddedDatabase(archivo, ado::EmbeddedKind::Main, false);
    EXPECT_EQ(Modo(propia), 0755);
    EXPECT_EQ(Modo(archivo), 0600);
    // Replacing an existing file keeps it owner-only.
    ado::CreateEmbeddedDatabase(archivo, ado::EmbeddedKind::Main, false);
    EXPECT_EQ(Modo(archivo), 0600);
}

// A run really killed at different moments: the next start finds either
// the whole old set or the whole new one, never a mix or a missing file.
TEST(DemoReemplazo, MatadoEnCualquierMomentoDejaUnJuegoEntero)
{
    testenv::TempHome home;
    const QString data = home.file("data");
    ado::CreateDemoDatabases(data, Opciones(10));
    const QString viejo = Marcas(data);
    QElapsedTimer reloj;
    reloj.start();
    ado::CreateDemoDatabases(home.file("otra"), Opciones(20));
    // The moments spread over one whole creation (slower builds included) and past its end.
    const int duracion = int(std::max<qint64>(reloj.elapsed(), 20));
    const QString nuevo = Marcas(home.file("otra"));
    ASSERT_NE(viejo, nuevo);
    int viejos = 0, nuevos = 0;
    // The last run is not killed: it must end with the new set.
    for (int paso = 0; paso <= 21; ++paso) {
        const int ms = paso * duracion * 2 / 20;
        const pid_t hijo = fork();
        ASSERT_GE(hijo, 0);
        if (hijo == 0) {
            try {
                ado::CreateDemoDatabases(data, Opciones(20));
            } catch (...) {
                _exit(2);
            }
            _exit(0);
        }
        const timespec espera{ms / 1000, (ms % 1000) * 1000000L};
        if (paso <= 20) {
            nanosleep(&espera, nullptr);
            kill(hijo, SIGKILL);
        }
        int estado = 0;
        waitpid(hijo, &estado, 0);
        ado::EnsureDemoDatabases(data, Opciones(10));
        const QString ahora = Marcas(data);
        EXPECT_TRUE(ahora == viejo || ahora == nuevo) << ms << " ms: " << ahora.toStdString();
        (ahora == viejo ? viejos : nuevos)++;
        if (paso == 21) {
            EXPECT_EQ(ahora, nuevo);
        }
        for (const QString &f : QDir(data).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            EXPECT_TRUE(f.endsWith(QStringLiteral(".db"))) << ms << " ms: " << f.toStdString();
        // Back to the old set for the next moment.
        if (ahora == nuevo)
            ado::CreateDemoDatabases(data, Opciones(10));
    }
    // A kill at once keeps the old set; the run left alone gives the new one.
    EXPECT_GT(viejos, 0);
    EXPECT_GT(nuevos, 0);
}
