// The sqlsrv extension in a plain SQLite connection, as the sqlite3 shell
// and other tools load it, and tools/sql around the shell.
#include "demo/DemoDatabases.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <gtest/gtest.h>

namespace {

const QString kCodigo1 = QStringLiteral("1").rightJustified(25);  // IdArticulo char(25), right-aligned

class Extension : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        ado::EmbeddedOptions o;
        o.demoData = true;
        o.articleCount = 20;
        ado::CreateEmbeddedDatabase(File(), ado::EmbeddedKind::Main, o);
    }
    static void TearDownTestSuite() { delete dir_; }
    static QString File() { return ado::EmbeddedDatabaseFile(dir_->path(), QStringLiteral("TIENDA")); }

    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(File()).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    }
    void TearDown() override { sqlite3_close(db_); }

    QString Load()
    {
        sqlite3_enable_load_extension(db_, 1);
        char *err = nullptr;
        const int rc = sqlite3_load_extension(db_, QV_SQLSRV_EXTENSION, nullptr, &err);
        const QString msg = rc == SQLITE_OK ? QString() : QString::fromUtf8(err ? err : "failed");
        sqlite3_free(err);
        return msg;
    }

    // The first column of every row, or "error: ..." as the only row.
    QStringList Column(const QString &sql, const QString &param = QString())
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            return {QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db_))};
        if (!param.isNull())
            sqlite3_bind_text(st, 1, param.toUtf8().constData(), -1, SQLITE_TRANSIENT);
        QStringList out;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        if (rc != SQLITE_DONE)
            out = QStringList{QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db_))};
        sqlite3_finalize(st);
        return out;
    }

    static QTemporaryDir *dir_;
    sqlite3 *db_ = nullptr;
};

QTemporaryDir *Extension::dir_ = nullptr;

TEST_F(Extension, WithoutItTheCollatedSchemaDoesNotRead)
{
    const QString r = Column(QStringLiteral("SELECT COUNT(*) FROM VT_MA_ARTICULOS WHERE IdArticulo = ?"), kCodigo1).join(';');
    EXPECT_TRUE(r.startsWith(QStringLiteral("error: no such collation sequence: SQL"))) << r.toStdString();
}

TEST_F(Extension, GridViewCodesFunctionsTriggersAndCheck)
{
    ASSERT_EQ(Load(), QString());

    // The lookups' article view, ordered by the collation: right-aligned
    // codes sort as numbers.
    const QStringList codigos = Column(QStringLiteral("SELECT IdArticulo FROM VT_MA_ARTICULOS ORDER BY IdArticulo"));
    ASSERT_EQ(codigos.size(), 20);
    EXPECT_EQ(codigos.first(), kCodigo1);
    EXPECT_EQ(codigos.at(9), QStringLiteral("10").rightJustified(25));

    const QString descripcion = Column(QStringLiteral("SELECT Descripcion FROM MA_ARTICULOS WHERE trim(IdArticulo) = '1'")).value(0);
    ASSERT_FALSE(descripcion.isEmpty());
    struct Caso {
        const char *que;
        QString sql, valor, cuenta;
    } casos[] = {
        {"trailing blanks ignored", QStringLiteral("IdArticulo = ?"), kCodigo1 + QStringLiteral("   "), QStringLiteral("1")},
        {"leading blanks count", QStringLiteral("IdArticulo = ?"), QStringLiteral("1"), QStringLiteral("0")},
        {"trimmed code", QStringLiteral("trim(IdArticulo) = ?"), QStringLiteral("1"), QStringLiteral("1")},
        {"case ignored, on accented letters too", QStringLiteral("Descripcion = ?"), descripcion.toLower(), QStringLiteral("1")},
        {"a range of codes", QStringLiteral("IdArticulo < ?"), QStringLiteral("3").rightJustified(25), QStringLiteral("2")},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM VT_MA_ARTICULOS WHERE ") + c.sql, c.valor),
                  QStringList{c.cuenta})
            << c.que;

    // SQL Server functions: LEN counts the leading blanks, not the trailing.
    EXPECT_EQ(Column(QStringLiteral("SELECT LEN(IdArticulo || '  ') FROM MA_ARTICULOS WHERE IdArticulo = ?"), kCodigo1),
              QStringList{QStringLiteral("25")});
    EXPECT_EQ(Column(QStringLiteral("SELECT DATEADD('month', 1, '2024-01-31')")),
              QStringList{QStringLiteral("2024-02-29 00:00:00")});

    // A view's trigger writes through, and the collated key finds the row.
    EXPECT_EQ(Column(QStringLiteral("INSERT INTO V_TA_RUBROS (IdRubro, Descripcion) VALUES ('  99', 'Prueba')")),
              QStringList());
    EXPECT_EQ(Column(QStringLiteral("SELECT Descripcion FROM V_TA_RUBROS WHERE IdRubro = ?"), QStringLiteral("  99 ")),
              QStringList{QStringLiteral("Prueba")});

    // Dates compare as instants, whatever form each side is written in.
    EXPECT_EQ(Column(QStringLiteral("INSERT INTO V_MV_FALTANTES (FechaHora, IdArticulo, Descripcion, Usuario) "
                                    "VALUES ('2024-03-05 10:00:00', ?, 'x', 'ADMIN')"),
                     kCodigo1),
              QStringList());
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM MV_FALTANTES WHERE FechaHora = ?"), QStringLiteral("05/03/2024 10:00")),
              QStringList{QStringLiteral("1")});

    // Checks and backs up as the shell's ".backup" does.
    EXPECT_EQ(Column(QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
    const QString copia = QDir(dir_->path()).filePath(QStringLiteral("copia.db"));
    EXPECT_EQ(Column(QStringLiteral("VACUUM INTO ?"), copia), QStringList());
    EXPECT_TRUE(QFile::exists(copia));
}

// tools/sql over the Debian sqlite3 shell.
struct Salida {
    int codigo;
    QString out, err;
};

Salida ToolsSql(const QString &dataDir, const QStringList &args, const QByteArray &entrada)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QV_DATA_DIR"), dataDir);
    env.insert(QStringLiteral("QV_SQL_EXTENSION"), QStringLiteral(QV_SQLSRV_EXTENSION));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("bash"), QStringList{qEnvironmentVariable("QV_SOURCE_DIR") + QStringLiteral("/tools/sql")} + args);
    p.write(entrada);
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

TEST_F(Extension, ToolsSqlOpensTheMainDatabaseAndReadsStandardInput)
{
    const QByteArray consulta = "SELECT COUNT(*) FROM MA_ARTICULOS WHERE trim(IdArticulo) = '1';\n"
                                "SELECT COUNT(*) FROM VT_MA_ARTICULOS WHERE IdArticulo = '                        2  ';\n";
    Salida s = ToolsSql(dir_->path(), {}, consulta);
    EXPECT_EQ(s.codigo, 0) << s.err.toStdString();
    EXPECT_EQ(s.out, QStringLiteral("1\n1\n")) << s.err.toStdString();

    s = ToolsSql(dir_->path(), {QStringLiteral("tienda"), QStringLiteral("SELECT LEN(' 7 ')")}, QByteArray());
    EXPECT_EQ(s.out, QStringLiteral("2\n")) << s.err.toStdString();

    // A failing statement is an exit code, as the shell gives it.
    s = ToolsSql(dir_->path(), {}, "SELECT * FROM NO_EXISTE;\n");
    EXPECT_NE(s.codigo, 0);
    EXPECT_TRUE(s.err.contains(QStringLiteral("no such table: NO_EXISTE"))) << s.err.toStdString();

    s = ToolsSql(dir_->path(), {QStringLiteral("TPV_SUR")}, QByteArray());
    EXPECT_EQ(s.codigo, 1);
    EXPECT_TRUE(s.err.contains(QStringLiteral("no database TPV_SUR"))) << s.err.toStdString();
    EXPECT_TRUE(s.err.contains(QStringLiteral("TIENDA"))) << "lists the databases there";
}

} // namespace
