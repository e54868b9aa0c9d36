// Damaged database files: a root page found broken at the opening (the
// main file or one attached later) is refused, and damage met by a read
// further down stops every later commit to the connection's files, so a
// damaged file is never written. The files are left byte for byte as they
// were.
#include "platform/engine/run/SqliteEngine.h"
#include "platform/engine/file/SqliteFileCheck.h"
#include "platform/engine/functions/SqliteFunctions.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Enough rows that the table and its indexes have interior root pages; with
// the planner's statistics, as the program's files have them (an opening
// gathers missing ones, a write that comes before any read).
const char *const kEsquema = R"SQL(
CREATE TABLE TA_RUBROS (IDRUBRO char(4) COLLATE SQLSRV PRIMARY KEY, DESCRIPCION varchar(40) COLLATE SQLSRV);
CREATE TABLE MA_ARTICULOS (ID INTEGER PRIMARY KEY, IDARTICULO char(25) COLLATE SQLSRV NOT NULL,
  DESCRIPCION varchar(40) COLLATE SQLSRV, PRECIO1 money);
CREATE INDEX IX_DESC ON MA_ARTICULOS (DESCRIPCION);
CREATE TABLE AUDITORIA (ID INTEGER PRIMARY KEY, TEXTO varchar(100) COLLATE SQLSRV);
CREATE TABLE RESUMEN (CLAVE varchar(10) PRIMARY KEY, VALOR int) WITHOUT ROWID;
INSERT INTO TA_RUBROS VALUES ('   1', 'Bebidas'), ('   2', 'Almacén');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000)
INSERT INTO MA_ARTICULOS (IDARTICULO, DESCRIPCION, PRECIO1) SELECT printf('%25d', i), 'Artículo número ' || i, i * 1.5 FROM n;
INSERT INTO AUDITORIA (TEXTO) VALUES ('alta');
INSERT INTO RESUMEN VALUES ('A', 1), ('B', 2);
ANALYZE;
)SQL";

QByteArray lee(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void escribe(const QString &ruta, const QByteArray &datos)
{
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(datos), datos.size());
}

class ArchivosDanados : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString tienda, centro;
    long pagina = 0;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        tienda = dir.filePath("TIENDA.db");
        centro = dir.filePath("TPV_CENTRO.db");
        for (const QString &ruta : {tienda, centro}) {
            sqlite3 *db = nullptr;
            ASSERT_EQ(sqlite3_open(ruta.toUtf8().constData(), &db), SQLITE_OK);
            ado::RegisterSqliteFunctions(db);
            char *err = nullptr;
            ASSERT_EQ(sqlite3_exec(db, kEsquema, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
            sqlite3_close(db);
        }
        pagina = paginaDe(tienda, "SELECT page_size FROM pragma_page_size");
        ado::ForgetCheckedDatabaseFiles();
    }
    void TearDown() override { ado::ForgetCheckedDatabaseFiles(); }

    static long paginaDe(const QString &ruta, const char *sql)
    {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(ruta.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        ado::RegisterSqliteFunctions(db);
        sqlite3_stmt *st = nullptr;
        long r = -1;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            r = long(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        sqlite3_close(db);
        return r;
    }

    // The file with one page's bytes replaced by `relleno`, keeping the
    // header of page 1 when that is the page.
    QByteArray conPaginaDanada(const QByteArray &sana, long n, char relleno = '\x5a') const
    {
        QByteArray d = sana;
        const qsizetype desde = (n - 1) * pagina + (n == 1 ? 100 : 0);
        d.replace(desde, (n * pagina) - desde, QByteArray((n * pagina) - desde, relleno));
        return d;
    }

    ado::OpenParams parametros() const
    {
        ado::OpenParams p;
        p.database = "TIENDA";
        p.filePath = tienda;
        p.dataDir = dir.path();
        return p;
    }

    static ado::EngineError falla(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const ado::EngineFailure &e) {
            return e.errors().front();
        }
        return ado::EngineError{};
    }
};

TEST_F(ArchivosDanados, UnaRaizDanadaSeRehusaAlAbrir)
{
    const QByteArray sana = lee(tienda);
    struct Caso {
        const char *objeto;
        long raiz;
    };
    std::vector<Caso> casos{{"page 1", 1}};
    for (const char *o : {"MA_ARTICULOS", "IX_DESC", "sqlite_autoindex_TA_RUBROS_1", "AUDITORIA", "RESUMEN"})
        casos.push_back({o, paginaDe(tienda, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = '%1'")
                                                  .arg(QLatin1String(o))
                                                  .toUtf8()
                                                  .constData())});
    for (const Caso &c : casos) {
        ASSERT_GT(c.raiz, 0) << c.objeto;
        for (char relleno : {'\x5a', '\0'}) {
            const QByteArray danada = conPaginaDanada(sana, c.raiz, relleno);
            escribe(tienda, danada);
            ado::ForgetCheckedDatabaseFiles();
            ado::SqliteEngine engine;
            const ado::EngineError e = falla([&] {
                engine.open(parametros());
                long n = 0;
                engine.execute("INSERT INTO AUDITORIA (TEXTO) VALUES ('no')", &n);
            });
            engine.close();
            EXPECT_EQ(e.nativeError, 824) << c.objeto << " " << int(relleno) << ": " << e.description.toStdString();
            EXPECT_TRUE(e.description.contains(QFileInfo(tienda).absoluteFilePath())) << e.description.toStdString();
            EXPECT_TRUE(lee(tienda) == danada) << c.objeto << ": the damaged file was written";
        }
    }
    // The sound file, written back, opens and takes a write.
    escribe(tienda, sana);
    ado::SqliteEngine engine;
    EXPECT_NO_THROW({
        engine.open(parametros());
        long n = 0;
        engine.execute("INSERT INTO AUDITORIA (TEXTO) VALUES ('sí')", &n);
    });
}

TEST_F(ArchivosDanados, UnArchivoAdjuntoDanadoSeRehusa)
{
    const QByteArray sana = lee(centro);
    const long raiz = paginaDe(centro, "SELECT rootpage FROM sqlite_master WHERE name = 'TA_RUBROS'");
    const QByteArray danada = conPaginaDanada(sana, raiz);
    escribe(centro, danada);
    ado::SqliteEngine engine;
    engine.open(parametros());
    for (int vez = 0; vez < 2; ++vez) {
        const ado::EngineError e = falla([&] {
            long n = 0;
            engine.execute("INSERT INTO TPV_CENTRO.dbo.TA_RUBROS (IDRUBRO, DESCRIPCION) VALUES ('   9', 'Nuevo')", &n);
        });
        EXPECT_EQ(e.nativeError, 824) << vez << ": " << e.description.toStdString();
        EXPECT_TRUE(e.description.contains(QFileInfo(centro).absoluteFilePath())) << e.description.toStdString();
    }
    // Also inside a transaction of the main file, which goes on.
    long n = 0;
    engine.execute("BEGIN TRANSACTION", &n);
    engine.execute("INSERT INTO AUDITORIA (TEXTO) VALUES ('antes')", &n);
    const ado::EngineError e = falla([&] {
        long m = 0;
        engine.execute("SELECT COUNT(*) FROM TPV_CENTRO.dbo.TA_RUBROS", &m);
    });
    EXPECT_EQ(e.nativeError, 824) << e.description.toStdString();
    engine.execute("COMMIT TRANSACTION", &n);
    engine.close();
    EXPECT_TRUE(lee(centro) == danada) << "the damaged file was written";
    EXPECT_EQ(paginaDe(tienda, "SELECT COUNT(*) FROM AUDITORIA WHERE TEXTO = 'antes'"), 1);
}

// A leaf page below the roots: the opening does not see it, the read that
// meets it does, and from then on nothing is committed, alone or in a
// transaction, until the file changes on disk.
TEST_F(ArchivosDanados, UnDanoEncontradoAlLeerImpideEscribir)
{
    long hoja = -1;
    {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(tienda.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE name = 'MA_ARTICULOS' AND pagetype = 'leaf' "
                                         "ORDER BY pageno DESC LIMIT 1", -1, &st, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        hoja = long(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    const QByteArray sana = lee(tienda);
    const QByteArray danada = conPaginaDanada(sana, hoja);
    escribe(tienda, danada);

    ado::SqliteEngine engine;
    ASSERT_NO_THROW(engine.open(parametros()));
    long n = 0;
    const ado::EngineError lectura = falla([&] { engine.execute("SELECT SUM(PRECIO1) FROM MA_ARTICULOS", &n); });
    EXPECT_EQ(lectura.nativeError, 824) << lectura.description.toStdString();

    const ado::EngineError sola = falla([&] { engine.execute("INSERT INTO AUDITORIA (TEXTO) VALUES ('sola')", &n); });
    EXPECT_EQ(sola.nativeError, 824) << sola.description.toStdString();
    EXPECT_TRUE(sola.description.contains(QStringLiteral("no se escribe"))) << sola.description.toStdString();

    engine.execute("BEGIN TRANSACTION", &n);
    engine.execute("UPDATE TA_RUBROS SET DESCRIPCION = 'Otra' WHERE IDRUBRO = '   1'", &n);
    const ado::EngineError confirma = falla([&] { engine.execute("COMMIT TRANSACTION", &n); });
    EXPECT_EQ(confirma.nativeError, 824) << confirma.description.toStdString();
    EXPECT_EQ(engine.execute("SELECT @@TRANCOUNT", &n).rows.at(0).at(0).toInt(), 0);
    EXPECT_TRUE(lee(tienda) == danada) << "the damaged file was written before the close";
    engine.close();
    EXPECT_TRUE(lee(tienda) == danada) << "the damaged file was written";

    // The same file opened again in this process: it opens, and still
    // takes no write.
    ado::SqliteEngine otra;
    ASSERT_NO_THROW(otra.open(parametros()));
    EXPECT_EQ(falla([&] { otra.execute("INSERT INTO AUDITORIA (TEXTO) VALUES ('otra')", &n); }).nativeError, 824);
    otra.close();
    EXPECT_TRUE(lee(tienda) == danada) << "the damaged file was written";

    // Written back sound (a new modification time): it opens and takes a write.
    escribe(tienda, sana);
    QFile f(tienda);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
    f.close();
    ado::SqliteEngine sana2;
    EXPECT_NO_THROW({
        sana2.open(parametros());
        sana2.execute("INSERT INTO AUDITORIA (TEXTO) VALUES ('sana')", &n);
    });
    sana2.close();
    EXPECT_EQ(paginaDe(tienda, "SELECT COUNT(*) FROM AUDITORIA WHERE TEXTO = 'sana'"), 1);
}

// Damage in one file of a connection is charged to that file alone: the
// main file, a point of sale or the group reached by a three-part name,
// each with a damaged table leaf, overflow page or index leaf, met by a
// read and by a save. The damaged file is refused and named, never
// written; the sound ones keep taking saves, also after a reopening; the
// damaged one, written back sound by the operator, takes a save again on
// the same connection.
class DanoDeUnArchivo : public ArchivosDanados {
protected:
    QString grupo;

    void SetUp() override
    {
        ArchivosDanados::SetUp();
        grupo = dir.filePath("GRUPO.db");
        ASSERT_TRUE(QFile::copy(centro, grupo));
        // Long notes, kept on overflow pages.
        for (const QString &ruta : {tienda, centro, grupo}) {
            sqlite3 *db = nullptr;
            ASSERT_EQ(sqlite3_open(ruta.toUtf8().constData(), &db), SQLITE_OK);
            ado::RegisterSqliteFunctions(db);
            ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE NOTAS (ID INTEGER PRIMARY KEY, TEXTO varchar(8000));"
                                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6) "
                                       "INSERT INTO NOTAS (TEXTO) SELECT printf('%.*c', 20000, 'n') FROM n;",
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK);
            sqlite3_close(db);
        }
        ado::ForgetCheckedDatabaseFiles();
    }

    // The last page of one kind of an object of the file; for an overflow
    // page, the first one of a chain, whose link to the next one is read.
    static long paginaDeTipo(const QString &ruta, const char *objeto, const char *tipo)
    {
        const bool overflow = QLatin1String(tipo) == QLatin1String("overflow");
        return paginaDe(ruta, QStringLiteral("SELECT pageno FROM dbstat WHERE name = '%1' AND pagetype = '%2' "
                                             "ORDER BY pageno %3 LIMIT 1")
                                  .arg(QLatin1String(objeto), QLatin1String(tipo),
                                       overflow ? QLatin1String("ASC") : QLatin1String("DESC"))
                                  .toUtf8()
                                  .constData());
    }

    // Damage written over the file as another program would write it: the
    // header's change counter moves, so a connection holding it reads the
    // pages again.
    QByteArray danaEnSuSitio(const QString &ruta, long pagina) const
    {
        QByteArray d = conPaginaDanada(lee(ruta), pagina);
        d[27] = char(d[27] + 1);
        return d;
    }

    static void escribeEnSuSitio(const QString &ruta, const QByteArray &datos)
    {
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(f.write(datos), datos.size());
        f.close();
        // A later time than any write of this second.
        QFile t(ruta);
        ASSERT_TRUE(t.open(QIODevice::ReadWrite));
        t.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
    }

    static QString nombreDe(const QString &ruta) { return QFileInfo(ruta).completeBaseName(); }

    // The table name as the program writes it for that file.
    QString tabla(const QString &ruta, const char *t) const
    {
        return ruta == tienda ? QString::fromLatin1(t) : nombreDe(ruta) + ".dbo." + QString::fromLatin1(t);
    }

    ado::EngineError grabaAuditoria(ado::SqliteEngine &e, const QString &ruta, const char *texto) const
    {
        return falla([&] {
            long n = 0;
            e.execute(QStringLiteral("INSERT INTO %1 (TEXTO) VALUES ('%2')")
                          .arg(tabla(ruta, "AUDITORIA"), QLatin1String(texto)),
                      &n);
        });
    }

    static long auditorias(const QString &ruta, const char *texto)
    {
        return paginaDe(ruta, QStringLiteral("SELECT COUNT(*) FROM AUDITORIA WHERE TEXTO = '%1'")
                                  .arg(QLatin1String(texto))
                                  .toUtf8()
                                  .constData());
    }
};

TEST_F(DanoDeUnArchivo, SoloElArchivoDanadoSeRehusa)
{
    struct Dano {
        const char *tipo, *objeto, *pagina;
        const char *lectura, *grabacion; // %1: the table's name as written for the file
    };
    const Dano danos[] = {
        {"table leaf", "MA_ARTICULOS", "leaf", "SELECT SUM(PRECIO1) FROM %1", "UPDATE %1 SET PRECIO1 = PRECIO1 + 1"},
        {"overflow page", "NOTAS", "overflow", "SELECT SUM(LEN(TEXTO)) FROM %1", "UPDATE %1 SET TEXTO = TEXTO + 'x'"},
        {"index leaf", "IX_DESC", "leaf", "SELECT COUNT(*) FROM %1 WHERE DESCRIPCION >= 'A'",
         "UPDATE %1 SET DESCRIPCION = DESCRIPCION + '.' WHERE DESCRIPCION >= 'A'"},
    };
    const QString archivos[] = {tienda, centro, grupo};
    for (const Dano &d : danos) {
        for (const QString &danado : archivos) {
            for (const char *camino : {"read", "save"}) {
                SCOPED_TRACE(std::string(d.tipo) + " of " + nombreDe(danado).toStdString() + ", met by a " + camino);
                const QByteArray sana = lee(danado);
                const long pagina = paginaDeTipo(danado, d.objeto, d.pagina);
                ASSERT_GT(pagina, 1);
                const QByteArray rota = conPaginaDanada(sana, pagina);
                escribe(danado, rota);
                ado::ForgetCheckedDatabaseFiles();

                ado::SqliteEngine engine;
                ASSERT_NO_THROW(engine.open(parametros()));
                const QString tablaDano = tabla(danado, d.objeto == std::string("NOTAS") ? "NOTAS" : "MA_ARTICULOS");
                const ado::EngineError met = falla([&] {
                    long n = 0;
                    engine.execute(QString::fromLatin1(camino == std::string("read") ? d.lectura : d.grabacion)
                                       .arg(tablaDano),
                                   &n);
                });
                EXPECT_EQ(met.nativeError, 824) << met.description.toStdString();
                EXPECT_TRUE(met.description.contains(danado)) << met.description.toStdString();

                for (int vez = 0; vez < 2; ++vez) {
                    for (const QString &ruta : archivos) {
                        const ado::EngineError e = grabaAuditoria(engine, ruta, vez ? "reabierta" : "sana");
                        if (ruta == danado) {
                            EXPECT_EQ(e.nativeError, 824) << vez << ": " << e.description.toStdString();
                            EXPECT_TRUE(e.description.contains(danado)) << e.description.toStdString();
                        } else {
                            EXPECT_EQ(e.nativeError, 0) << nombreDe(ruta).toStdString() << " " << vez << ": "
                                                        << e.description.toStdString();
                        }
                    }
                    // Closed and opened again in the same process.
                    engine.close();
                    ASSERT_NO_THROW(engine.open(parametros()));
                }
                EXPECT_TRUE(lee(danado) == rota) << "the damaged file was written";

                // Written back sound while the connection holds it.
                escribeEnSuSitio(danado, sana);
                const ado::EngineError repuesta = grabaAuditoria(engine, danado, "repuesta");
                EXPECT_EQ(repuesta.nativeError, 0) << repuesta.description.toStdString();
                engine.close();
                EXPECT_EQ(auditorias(danado, "repuesta"), 1);
                for (const QString &ruta : archivos)
                    EXPECT_EQ(auditorias(ruta, "sana"), ruta == danado ? 0 : 1) << nombreDe(ruta).toStdString();
                // Every file sound again for the next case.
                for (const QString &ruta : archivos) {
                    sqlite3 *db = nullptr;
                    sqlite3_open(ruta.toUtf8().constData(), &db);
                    ado::RegisterSqliteFunctions(db);
                    ASSERT_EQ(sqlite3_exec(db, "DELETE FROM AUDITORIA WHERE TEXTO <> 'alta'", nullptr, nullptr, nullptr),
                              SQLITE_OK);
                    sqlite3_close(db);
                }
            }
        }
    }
}

// A point of sale found sound at its attach and damaged afterwards by
// another program: the read through its three-part name that meets the
// damage charges it to the point of sale, and the main file, which the
// read never reached, keeps taking saves.
TEST_F(DanoDeUnArchivo, UnDanoDelPuntoDeVentaNoDetieneLaPrincipal)
{
    ado::SqliteEngine engine;
    engine.open(parametros());
    long n = 0;
    engine.execute("SELECT COUNT(*) FROM TPV_CENTRO.dbo.MA_ARTICULOS", &n);
    const QByteArray rota = danaEnSuSitio(centro, paginaDeTipo(centro, "MA_ARTICULOS", "leaf"));
    escribeEnSuSitio(centro, rota);

    const ado::EngineError met = falla([&] { engine.execute("SELECT SUM(PRECIO1) FROM TPV_CENTRO.dbo.MA_ARTICULOS", &n); });
    EXPECT_EQ(met.nativeError, 824) << met.description.toStdString();
    EXPECT_TRUE(met.description.contains(centro)) << met.description.toStdString();
    EXPECT_FALSE(met.description.contains(tienda)) << met.description.toStdString();

    for (int vez = 0; vez < 2; ++vez) {
        EXPECT_EQ(grabaAuditoria(engine, tienda, "principal").nativeError, 0) << vez;
        const ado::EngineError e = grabaAuditoria(engine, centro, "centro");
        EXPECT_EQ(e.nativeError, 824) << vez << ": " << e.description.toStdString();
        EXPECT_TRUE(e.description.contains(centro)) << e.description.toStdString();
        engine.close();
        engine.open(parametros());
    }
    // A transaction that reads the main file and writes it is committed.
    engine.execute("BEGIN TRANSACTION", &n);
    engine.execute("UPDATE TA_RUBROS SET DESCRIPCION = 'Otra' WHERE IDRUBRO = '   1'", &n);
    EXPECT_NO_THROW(engine.execute("COMMIT TRANSACTION", &n));
    engine.close();
    EXPECT_EQ(auditorias(tienda, "principal"), 2);
    EXPECT_TRUE(lee(centro) == rota) << "the damaged file was written";
}

// The operator puts a sound copy in the place of a damaged point of sale
// the connection holds attached, as a new file under its name: the next
// statement that names it attaches the new file and saves there.
TEST_F(DanoDeUnArchivo, UnPuntoDeVentaReemplazadoSeTomaSinReiniciar)
{
    const QByteArray sana = lee(centro);
    ado::SqliteEngine engine;
    engine.open(parametros());
    long n = 0;
    engine.execute("SELECT COUNT(*) FROM TPV_CENTRO.dbo.MA_ARTICULOS", &n);
    escribeEnSuSitio(centro, danaEnSuSitio(centro, paginaDeTipo(centro, "MA_ARTICULOS", "leaf")));
    EXPECT_EQ(falla([&] { engine.execute("SELECT SUM(PRECIO1) FROM TPV_CENTRO.dbo.MA_ARTICULOS", &n); }).nativeError,
              824);
    EXPECT_EQ(grabaAuditoria(engine, centro, "nueva").nativeError, 824);

    ASSERT_TRUE(QFile::remove(centro));
    escribe(centro, sana);
    const ado::EngineError e = grabaAuditoria(engine, centro, "nueva");
    EXPECT_EQ(e.nativeError, 0) << e.description.toStdString();
    engine.close();
    EXPECT_EQ(auditorias(centro, "nueva"), 1);
}

// A small file opened as the target of a copy is walked whole: a damaged
// leaf below the roots is refused at the opening, also when the file took
// a copy of this process's since its last walk, and the file is left as it
// was. The main file's opening stays the check of its roots.
TEST_F(DanoDeUnArchivo, UnDestinoPequenoSeRecorreEnteroAlAbrir)
{
    {
        ado::OpenParams p = parametros();
        p.wholeFileCheck = true;
        ado::SqliteEngine engine;
        ASSERT_NO_THROW(engine.open(p));
        EXPECT_EQ(grabaAuditoria(engine, tienda, "copia").nativeError, 0);
        engine.close();
    }
    const QByteArray rota = conPaginaDanada(lee(tienda), paginaDeTipo(tienda, "IX_DESC", "leaf"));
    escribe(tienda, rota);
    for (bool entero : {true, false}) {
        SCOPED_TRACE(entero ? "a copy's target" : "the main file");
        ado::OpenParams p = parametros();
        p.wholeFileCheck = entero;
        ado::SqliteEngine engine;
        const ado::EngineError e = falla([&] { engine.open(p); });
        EXPECT_EQ(e.nativeError, entero ? 824 : 0) << e.description.toStdString();
        if (entero)
            EXPECT_TRUE(e.description.contains(tienda)) << e.description.toStdString();
        engine.close();
    }
    EXPECT_TRUE(lee(tienda) == rota) << "the damaged file was written";
}

} // namespace
