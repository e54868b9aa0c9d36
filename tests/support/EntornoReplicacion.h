/*
 * Gives each test its own set of database files and the two global connections open on them.
 * Plantillas turns the seed SQL into template files, and Entorno's SetUp copies these into the
 * data folder before it connects, because the connections need the files in place. Tests then
 * prepare and inspect the databases in two ways: through the ADO layer, with a new connection per
 * call, or through SQLite itself for schema changes and raw stored values. TearDown puts back the
 * clock, the start-up values and the installation settings, which are global and would otherwise
 * reach the next test.
 */
#pragma once
// Several embedded databases standing in for the replication's world: the
// main database PRINCIPAL (open as gConexion) with two points of sale in
// V_TA_TPV, TPV_A and TPV_B, the company-group database GRUPO and the
// statistics database (open as gConexionQV). The files are made once per
// test program and copied for every test.
#include "platform/engine/functions/SqliteFunctions.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Clock.h"
#include "startup/InstallationSettings.h"
#include "startup/ValoresInicio.h"
#include "tests/support/BaseDeDatos.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace entorno {

// Article code n as stored: right-aligned to 25.
inline QString Codigo(int n)
{
    // Codigo(1) is 24 blanks and "1". The stored codes are compared as text, so a query with a
    // bare "1" would not find the article.
    return util::UtilTexto::AlinearDerecha(QString::number(n), 25);
}
// The same as the quoted literal callers hand the replication.
inline QString LiteralCodigo(int n)
{
    // The result goes into SQL as it is; digits and blanks need no escaping.
    return QLatin1Char('\'') + Codigo(n) + QLatin1Char('\'');
}

// Single quotes in the description are doubled, so D'Angelo is written as D''Angelo. The three
// values go in by one arg call, which replaces in a single pass, so a "%1" inside a description
// stays as text. The rubro is not escaped and has to come padded, like the default.
inline QString InsertArticulo(int n, const QString &descripcion, const QString &rubro = QStringLiteral("   1"))
{
    return QStringLiteral("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad, IdRubro, IdFamilia, PRECIO1, "
                          "Costo, TasaIVA, Pesable, fhalta, Dto4) VALUES ('%1', '%2', '   1', '%3', '01', 12.5, 7.25, "
                          "21, 1, '2024-03-05 10:20:30', 0.125);\n")
        .arg(Codigo(n), QString(descripcion).replace(QLatin1Char('\''), QLatin1String("''")), rubro);
}

// Goes into the main and the point-of-sale templates; the main connection is opened with the
// administrator check for this user.
inline const char *kUsuarios = "INSERT INTO TA_USUARIOS (NOMBRE, Administrador) VALUES ('ADMIN', 1);\n";

// The two points of sale spell their server differently, one with a protocol prefix and a port and
// the other as a bare name. GRP_TABLAS keeps its list in ValorAux, each name between bars.
// Articles 1 and 2 are in rubro 1 and article 3 in rubro 2, so a filter by rubro has something to
// leave out.
inline QString FixturePrincipal()
{
    return QString::fromLatin1(kUsuarios)
        + QStringLiteral(
              "INSERT INTO V_TA_TPV (CODIGO, Descripcion, Server, Dbname, Usuario, Password, INTERNET, BAJA) VALUES\n"
              " ('   1', 'SUCURSAL A', 'tcp/servidor-a:1433', 'TPV_A', 'usr_a', 'clave-a', 0, 0),\n"
              " ('   2', 'SUCURSAL B', 'servidor-b', 'TPV_B', 'usr_b', 'clave-b', 0, 0);\n"
              "INSERT INTO TA_CONFIGURACION (Clave, Valor, ValorAux) VALUES\n"
              " ('GRP_DESHABILITADO', '0', NULL), ('GRP_TABLAS', '', '|V_MA_ARTICULOS|TA_CONFIGURACION|'),\n"
              " ('GRP_TIPOS', '111', NULL), ('GRP_SERVER', 'grupo:1433', NULL), ('GRP_BASE', 'GRUPO', NULL),\n"
              " ('GRP_USER', 'usr_grupo', NULL), ('GRP_PASSWORD', 'clave-grupo', NULL);\n")
        + InsertArticulo(1, QStringLiteral("D'Angelo Coca")) + InsertArticulo(2, QStringLiteral("Agua"))
        + InsertArticulo(3, QStringLiteral("Soda"), QStringLiteral("   2"));
}

// The template files, made once per test program.
class Plantillas {
public:
    // The object stores no paths: each getter asks testenv::PlantillaEmbebida again with the same
    // kind and the same SQL.
    static Plantillas &Una()
    {
        static Plantillas p;
        return p;
    }
    QString principal() const { return testenv::PlantillaEmbebida(ado::EmbeddedKind::Main, Con(FixturePrincipal())); }
    // Seeded with a user but no articles, so the articles a test later finds in a target were put
    // there during that test.
    QString destino() const
    {
        return testenv::PlantillaEmbebida(ado::EmbeddedKind::PointOfSale, Con(QString::fromLatin1(kUsuarios)));
    }
    QString estadisticas() const { return testenv::PlantillaEmbebida(ado::EmbeddedKind::Statistics, {}); }

private:
    static ado::EmbeddedOptions Con(const QString &fixture)
    {
        ado::EmbeddedOptions o;
        o.fixtureSql = fixture;
        return o;
    }
};

class Entorno : public BaseDeDatos {
protected:
    // The base SetUp comes before the copies because it resets the data layer and points the
    // engine at the data folder. The user is set before connecting, as the main connection is
    // checked for that user. A failed copy leaves SetUp at once, and googletest then skips the
    // test body but still runs TearDown.
    void SetUp() override
    {
        InstallationSettings::Reload();
        BaseDeDatos::SetUp();
        startup::ReiniciaValoresInicio();
        datos_ = CarpetaDatos();
        Plantillas &p = Plantillas::Una();
        // QFile::copy refuses to overwrite, so a file already there fails the test instead of
        // being mixed with old data.
        ASSERT_TRUE(QFile::copy(p.principal(), Archivo("PRINCIPAL")));
        ASSERT_TRUE(QFile::copy(p.estadisticas(), Archivo(ado::kStatisticsDatabase)));
        // GRUPO is made from the point-of-sale template too, so all three targets start out the
        // same.
        for (const char *n : {"TPV_A", "TPV_B", "GRUPO"})
            ASSERT_TRUE(QFile::copy(p.destino(), Archivo(n)));
        gUsuarioLogeado = QStringLiteral("ADMIN");
        AbreConexiones();
    }

    // The main and statistics connections open, as the program has them.
    void AbreConexiones()
    {
        AbreConexion(*gConexion, QStringLiteral("PRINCIPAL"), true, false, QString());
        // An ASSERT inside AbreConexion leaves only that function; without this check the
        // statistics connection would be opened after a failed main one.
        if (HasFatalFailure())
            return;
        gConexionQV->gServidor = QStringLiteral("local");
        gConexionQV->gDBName = QString::fromLatin1(ado::kStatisticsDatabase);
        // Opened without the administrator check: no user rows are seeded into the statistics
        // template.
        gConexionQV->OpenServerADODB(false, 3, QString(), false, false);
        ASSERT_TRUE(gConexionQV->gOpenFlag);
    }

    void TearDown() override
    {
        vb::clock::Reset();
        BaseDeDatos::TearDown();
        startup::ReiniciaValoresInicio();
        InstallationSettings::Reload();
    }

    QString Archivo(const char *base) const
    {
        return ado::EmbeddedDatabaseFile(datos_, QString::fromLatin1(base));
    }
    // A target that does not answer: its database file is gone.
    void Apaga(const char *base) { ASSERT_TRUE(QFile::remove(Archivo(base))); }

    // A connection of the test's own to one of the databases.
    ado::Connection Base(const QString &nombre)
    {
        // The name selects the file in the data folder. The caller owns the connection, which is
        // separate from gConexion.
        ado::Connection c;
        c.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=local;Database=") + nombre + QStringLiteral(";UId=sa;Pwd=;"));
        return c;
    }
    void Ejecuta(const QString &base, const QString &sql) { Base(base).Execute(sql); }
    // Schema changes of a fixture (triggers, altered tables) straight on the file.
    void Directo(const char *base, const QString &sql)
    {
        sqlite3 *db = nullptr;
        // Opened without the create flag, so after Apaga a missing file is an error and not a new
        // empty database.
        ASSERT_EQ(sqlite3_open_v2(Archivo(base).toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        // The script may use SQL functions that SQLite does not have by itself; they exist per
        // connection and must be registered on this one as well.
        ado::RegisterSqliteFunctions(db);
        try {
            ado::ExecuteSqlScript(db, sql);
        } catch (const std::exception &e) {
            // The exception is turned into a test failure here so that the handle is still closed
            // below.
            ADD_FAILURE() << e.what();
        }
        sqlite3_close(db);
    }
    // A value as the file stores it.
    QString Guardado(const char *base, const QString &sql)
    {
        sqlite3 *db = nullptr;
        // Stays null when the file does not open, the SQL does not compile, no row comes back or
        // the value is Null; a test cannot tell these apart from the result.
        QString v;
        if (sqlite3_open_v2(Archivo(base).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            ado::RegisterSqliteFunctions(db);
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK
                && sqlite3_step(st) == SQLITE_ROW)
                v = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            // Comes after the text has been copied into v, because the column's memory belongs to
            // the statement. Finalizing a null statement does nothing, so a failed prepare may
            // pass here too.
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return v;
    }
    // Hides both Valor overloads of BaseDeDatos; a derived test has to qualify those with the
    // class name.
    QVariant Valor(const QString &base, const QString &sql)
    {
        ado::Recordset rs = Base(base).Execute(sql);
        return rs.Eof() ? QVariant() : rs.Fields(0L).Value();
    }
    long long Cuenta(const QString &base, const QString &desde)
    {
        // desde is all that follows FROM, so it can carry a WHERE.
        return Valor(base, QStringLiteral("SELECT COUNT(*) FROM ") + desde).toLongLong();
    }
    // Every row of a query, each as its columns' texts joined by "|" (Null as "<null>").
    QStringList Filas(const QString &base, const QString &sql)
    {
        QStringList filas;
        // The connection is a temporary that ends with this statement, so the loop below relies on
        // the recordset alone.
        ado::Recordset rs = Base(base).Execute(sql);
        for (; !rs.Eof(); rs.MoveNext()) {
            QStringList c;
            for (long i = 0; i < rs.Fields().Count(); ++i) {
                const QVariant v = rs.Fields(i).Value();
                // Null gets a mark of its own because it would otherwise look like an empty text
                // when rows are compared.
                c << (v.isNull() || !v.isValid() ? QStringLiteral("<null>") : data::TextoCampo(v));
            }
            filas << c.join(QLatin1Char('|'));
        }
        return filas;
    }
    // The article columns the replication copies, in a fixed order.
    QStringList Articulos(const QString &base)
    {
        return Filas(base, QStringLiteral("SELECT IdArticulo, Descripcion, IdUnidad, IdRubro, IdFamilia, PRECIO1, "
                                          "Costo, TasaIVA, Pesable, fhalta, Dto4, Exento FROM V_MA_ARTICULOS "
                                          "ORDER BY IdArticulo"));
    }
    QStringList Articulo(const QString &base, int n)
    {
        // Keeps the same columns in the same order as Articulos, so a row from one can be compared
        // with a row from the other. An article that is not there gives an empty list.
        return Filas(base, QStringLiteral("SELECT IdArticulo, Descripcion, IdUnidad, IdRubro, IdFamilia, PRECIO1, "
                                          "Costo, TasaIVA, Pesable, fhalta, Dto4, Exento FROM V_MA_ARTICULOS "
                                          "WHERE IdArticulo = '%1'")
                                .arg(Codigo(n)));
    }
    QVariant Tpv(const QString &codigo, const char *columna)
    {
        return Valor(QStringLiteral("PRINCIPAL"), QStringLiteral("SELECT %1 FROM V_TA_TPV WHERE CODIGO = '%2'")
                                                      .arg(QLatin1String(columna), codigo));
    }
    void Cfg(const QString &clave, const QString &valor, const QString &aux = QString())
    {
        // Deleting first leaves one row for the key, whether or not the fixture already had it.
        Ejecuta(QStringLiteral("PRINCIPAL"), QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE Clave = '%1'").arg(clave));
        // A null aux is stored as NULL and an empty but non-null one as ''. Quotes in the values
        // are not doubled, so the caller has to do it.
        Ejecuta(QStringLiteral("PRINCIPAL"),
                QStringLiteral("INSERT INTO TA_CONFIGURACION (Clave, Valor, ValorAux) VALUES ('%1', '%2', %3)")
                    .arg(clave, valor, aux.isNull() ? QStringLiteral("NULL") : QLatin1Char('\'') + aux + QLatin1Char('\'')));
    }

    QString datos_;
};

} // namespace entorno
