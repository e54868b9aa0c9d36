// The tests' databases copied from a template made once (tests/support/
// Plantillas.h) hold what a fresh creation holds: the same objects in the
// same order, the same rows, the same planner statistics, an owner-only
// file; a fixture that fails leaves no file and says what a fresh creation
// says.
#include "demo/DemoDatabases.h"
#include "tests/support/Plantillas.h"
#include "tests/support/SqlTestDb.h"
#include "tests/support/TestEnv.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using sqltest::Db;

namespace {

QString Texto(const QVariantList &fila)
{
    QStringList v;
    for (const QVariant &x : fila)
        v << (x.isValid() ? x.toString() : QStringLiteral("<null>"));
    return v.join(QLatin1Char('|'));
}

// All a test can read of a file: its header settings, its objects, and
// every table's rows in storage order.
QStringList Contenido(const QString &path)
{
    Db db(path);
    QStringList out;
    for (const char *p : {"user_version", "application_id", "page_size", "encoding", "auto_vacuum", "journal_mode"})
        out << QString::fromLatin1(p) + QLatin1Char('=') + db.value(QStringLiteral("PRAGMA %1").arg(QLatin1String(p))).toString();
    QStringList tablas;
    for (const auto &r : db.rows(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY rowid"))) {
        out << Texto(r);
        if (r.at(0).toString() == QLatin1String("table"))
            tablas << r.at(1).toString();
    }
    for (const QString &t : tablas) {
        out << QStringLiteral("-- ") + t;
        QStringList filas;
        for (const auto &r : db.rows(QStringLiteral("SELECT * FROM \"%1\"").arg(t)))
            filas << Texto(r);
        // The planner reads its statistics as a set; ANALYZE writes them in
        // the order of the connection's own table of the schema.
        if (t == QLatin1String("sqlite_stat1"))
            filas.sort();
        out << filas;
    }
    return out;
}

// The lines of a not in b and of b not in a, in their order ("" when none).
std::string Diferencia(const QStringList &a, const QStringList &b)
{
    std::string d;
    for (const QString &l : a)
        if (!b.contains(l))
            d += "+ " + l.left(200).toStdString() + "\n";
    for (const QString &l : b)
        if (!a.contains(l))
            d += "- " + l.left(200).toStdString() + "\n";
    for (qsizetype i = 0; d.empty() && i < qMin(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            d = "in another order from line " + std::to_string(i) + ": " + a[i].left(200).toStdString() + " / " +
                b[i].left(200).toStdString() + "\n";
    return d;
}

ado::EmbeddedOptions Opciones(const char *fixture, int articulosDemo = 0)
{
    ado::EmbeddedOptions o;
    o.fixtureSql = QString::fromUtf8(fixture);
    o.demoData = articulosDemo > 0;
    if (articulosDemo > 0)
        o.articleCount = articulosDemo;
    return o;
}

struct Caso {
    const char *nombre;
    ado::EmbeddedKind tipo;
    ado::EmbeddedOptions opciones;
};

} // namespace

TEST(Plantillas, ACopyHoldsWhatAFreshCreationHolds)
{
    const Caso casos[] = {
        {"bare main", ado::EmbeddedKind::Main, Opciones("")},
        {"statistics", ado::EmbeddedKind::Statistics, Opciones("")},
        // Rows in several tables (statistics of a filled table), a view
        // replaced, a table dropped.
        {"main with a fixture", ado::EmbeddedKind::Main,
         Opciones("INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, Administrador) VALUES ('ADMIN', 'kt412vx', 1);\n"
                  "INSERT INTO MA_CUENTAS (Codigo, DESCRIPCION) VALUES ('VISIBLE', 'Cuenta'), ('OCULTA', 'Otra');\n"
                  "DROP VIEW SS_MA_CUENTAS;\n"
                  "CREATE VIEW SS_MA_CUENTAS AS SELECT * FROM MA_CUENTAS WHERE Codigo = 'VISIBLE';\n"
                  "DROP TABLE TA_UNIDAD;\n")},
        {"point of sale", ado::EmbeddedKind::PointOfSale,
         Opciones("INSERT INTO TA_USUARIOS (NOMBRE, Administrador) VALUES ('ADMIN', 1);\n")},
        {"demo with a fixture", ado::EmbeddedKind::Main,
         Opciones("DELETE FROM MA_PRECIOS WHERE IDLISTA = '   2';\n", 40)},
    };
    testenv::TempHome home;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString fresca = home.file(QStringLiteral("fresca/%1.db").arg(QString::fromLatin1(c.nombre)));
        ado::CreateEmbeddedDatabase(fresca, c.tipo, c.opciones);
        // The first copy makes the templates, the second comes from them.
        for (const char *vez : {"copiada", "otra"}) {
            SCOPED_TRACE(vez);
            const QString copiada =
                home.file(QStringLiteral("%1/%2.db").arg(QLatin1String(vez), QString::fromLatin1(c.nombre)));
            testenv::CreaBaseEmbebida(copiada, c.tipo, c.opciones);
            EXPECT_EQ(Diferencia(Contenido(copiada), Contenido(fresca)), std::string());
            EXPECT_EQ(QFileInfo(copiada).permissions(), QFileInfo(fresca).permissions());
            EXPECT_EQ(QFileInfo(QFileInfo(copiada).absolutePath()).permissions(),
                      QFileInfo(QFileInfo(fresca).absolutePath()).permissions());
            EXPECT_FALSE(QFileInfo::exists(copiada + QStringLiteral(".creating")));
        }
    }
}

// A fixture that draws a value (or reads the clock) runs on every copy, as
// it runs on every creation.
TEST(Plantillas, AFixtureThatDrawsAValueRunsForEveryCopy)
{
    testenv::TempHome home;
    const ado::EmbeddedOptions o =
        Opciones("INSERT INTO TA_CONFIGURACION (Clave, Valor) VALUES ('CLAVE', CAST(NEWID() AS varchar(40)));\n");
    QStringList valores;
    for (const char *nombre : {"UNA", "OTRA"}) {
        const QString archivo = home.file(QStringLiteral("data/%1.db").arg(QLatin1String(nombre)));
        testenv::CreaBaseEmbebida(archivo, ado::EmbeddedKind::Main, o);
        valores << Db(archivo).value(QStringLiteral("SELECT Valor FROM TA_CONFIGURACION WHERE Clave = 'CLAVE'")).toString();
    }
    EXPECT_EQ(valores[0].size(), 36);
    EXPECT_NE(valores[0], valores[1]);
}

TEST(Plantillas, AFailingFixtureLeavesNoFileAndSaysWhatACreationSays)
{
    testenv::TempHome home;
    const ado::EmbeddedOptions o = Opciones("INSERT INTO TA_USUARIOS (NOMBRE) VALUES ('A');\nINSERT INTO NO_EXISTE VALUES (1);\n");
    QString fresco, copiado;
    try {
        ado::CreateEmbeddedDatabase(home.file(QStringLiteral("data/FRESCA.db")), ado::EmbeddedKind::Main, o);
    } catch (const ado::EmbeddedDatabaseError &e) {
        fresco = QString::fromUtf8(e.what());
    }
    const QString copiada = home.file(QStringLiteral("data/COPIADA.db"));
    try {
        testenv::CreaBaseEmbebida(copiada, ado::EmbeddedKind::Main, o);
    } catch (const ado::EmbeddedDatabaseError &e) {
        copiado = QString::fromUtf8(e.what());
    }
    EXPECT_FALSE(fresco.isEmpty());
    EXPECT_EQ(copiado, fresco);
    EXPECT_FALSE(QFileInfo::exists(copiada));
    EXPECT_FALSE(QFileInfo::exists(copiada + QStringLiteral(".creating")));
}
