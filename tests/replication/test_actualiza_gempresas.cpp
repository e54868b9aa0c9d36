// Replication of a master-data change to the points of sale and the
// company group, on embedded databases standing in for every target.
#include "tests/support/EntornoReplicacion.h"

#include "data/DialectoSql.h"
#include "replication/ActualizaGEmpresas.h"

#include <QFile>
#include <QSysInfo>

using namespace entorno;
using replicacion::ClaseTabla;

namespace {

const QString P = QStringLiteral("PRINCIPAL");
const QString TA = QStringLiteral("TPV_A");
const QString TB = QStringLiteral("TPV_B");
const QString G = QStringLiteral("GRUPO");

class Replica : public Entorno {
protected:
    void CopiaArticulo(int n) { ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), 2, LiteralCodigo(n)); }
    // A target's copy of an article that differs from the main one.
    void ArticuloViejo(const QString &base, int n)
    {
        Ejecuta(base, InsertArticulo(n, QStringLiteral("viejo")));
        Ejecuta(base, QStringLiteral("UPDATE V_MA_ARTICULOS SET PRECIO1 = 1, IdFamilia = '02', Pesable = 0 "
                                     "WHERE IdArticulo = '%1'")
                          .arg(Codigo(n)));
    }
    // Counts the UPDATE statements that reach a target's articles.
    void CuentaActualizaciones(const char *base)
    {
        Directo(base, QStringLiteral("CREATE TABLE LOG_UPD (n int); CREATE TRIGGER T_LOG_UPD AFTER UPDATE ON "
                                     "MA_ARTICULOS BEGIN INSERT INTO LOG_UPD VALUES (1); END;"));
    }
};

} // namespace

TEST(ClaseDeTabla, CadaTablaEnSuClase)
{
    struct Caso {
        const char *tabla;
        ClaseTabla clase;
    };
    const Caso casos[] = {
        {"V_MA_ARTICULOS", ClaseTabla::Articulos}, {"s_ta_equiv", ClaseTabla::Articulos},
        {"V_MA_Precios_Borrador", ClaseTabla::Precios}, {"V_MA_PRECIOSCAB", ClaseTabla::Precios},
        {"VT_CLIENTES", ClaseTabla::Cuentas}, {"ma_clavepin", ClaseTabla::Cuentas},
        {"V_TA_UNIDAD", ClaseTabla::Tablas}, {"TA_USUARIOS", ClaseTabla::Tablas},
        {"V_TA_VENDEDORES", ClaseTabla::Tablas}, {"ta_configuracion", ClaseTabla::Configuracion},
        {"MV_ASIENTOS", ClaseTabla::Ninguna}, {"V_MA_ARTICULOSX", ClaseTabla::Ninguna},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(replicacion::ClaseDe(QString::fromLatin1(c.tabla)), c.clase) << c.tabla;
}

TEST(SeleccionDeUnCambio, CondicionYClaves)
{
    struct Caso {
        const char *tabla;
        QStringList valores;
        const char *where;
        const char *esperada;
        bool valida;
    };
    const Caso casos[] = {
        {"V_MA_ARTICULOS", {"'  x'"}, "", " WHERE IDARTICULO = '  x'", true},
        {"V_MA_ARTICULOS", {"'x'"}, "IdRubro = '1'", " WHERE IdRubro = '1' AND IDARTICULO = 'x'", true},
        {"V_MA_ARTICULOS", {}, " where IdRubro = 2", " where IdRubro = 2", true},
        {"V_MA_PRECIOS", {"", "'L'"}, "", " WHERE TipoLista = 'L'", true},
        {"V_MA_ARTICULOS", {}, "   ", "", true},
        {"V_MA_ARTICULOS", {}, "", "", true},
        {"V_TA_NOEXISTE", {"'x'"}, "", " WHERE  = 'x'", false},
    };
    for (const Caso &c : casos) {
        QString v[6];
        for (int i = 0; i < c.valores.size(); ++i)
            v[i] = c.valores[i];
        bool valida = true;
        EXPECT_EQ(replicacion::Seleccion(QString::fromLatin1(c.tabla), v, QString::fromLatin1(c.where), &valida),
                  QString::fromLatin1(c.esperada))
            << c.tabla << c.where;
        EXPECT_EQ(valida, c.valida) << c.tabla;
    }
}

TEST(LiteralDeCampo, PorTipoYSinFormatoRegional)
{
    const auto &emb = data::DialectoSql::Para(data::DialectoSql::Motor::Embebido);
    const auto &sql = data::DialectoSql::Para(data::DialectoSql::Motor::SqlServer);
    const QDateTime fecha(QDate(2024, 3, 5), QTime(10, 20, 30));
    struct Caso {
        QVariant valor;
        int tipo;
        const data::DialectoSql *dialecto;
        const char *esperado;
    };
    const Caso casos[] = {
        {QVariant(), ado::adVarChar, &emb, "NULL"},
        {QVariant(), ado::adInteger, &emb, "NULL"},
        {QVariant(QStringLiteral("D'Angelo")), ado::adVarChar, &emb, "'D''Angelo'"},
        {QVariant(QStringLiteral("null")), ado::adVarChar, &emb, "'null'"},     // a text, not a Null
        {QVariant(QString()), ado::adChar, &emb, "''"},
        {QVariant(12.5), ado::adCurrency, &emb, "12.5"},
        {QVariant(0.125), ado::adDouble, &emb, "0.125"},
        {QVariant(qlonglong(42)), ado::adInteger, &emb, "42"},
        {QVariant(QStringLiteral("18.2500")), ado::adNumeric, &emb, "18.2500"},
        {QVariant(true), ado::adBoolean, &emb, "1"},
        {QVariant(false), ado::adBoolean, &emb, "0"},
        {QVariant(QStringLiteral("N")), ado::adBoolean, &emb, "0"},
        {QVariant(fecha), ado::adDBTimeStamp, &emb, "'2024-03-05 10:20:30'"},
        {QVariant(fecha), ado::adDBTimeStamp, &sql, "'20240305 10:20:30'"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(replicacion::LiteralDeCampo(c.valor, c.tipo, *c.dialecto), QString::fromLatin1(c.esperado))
            << c.valor.toString().toStdString() << " tipo " << c.tipo;
}

TEST_F(Replica, QueTablasLleganAQueDestino)
{
    // Six points of sale on one database, one per exception, and two that are not read.
    Ejecuta(P, QStringLiteral("DELETE FROM V_TA_TPV"));
    Ejecuta(P, QStringLiteral(
                   "INSERT INTO V_TA_TPV (CODIGO, Descripcion, Server, Dbname, Usuario, INTERNET, BAJA, OL_ExceptoArticulos, "
                   "OL_ExceptoPrecios, OL_ExceptoCuentas, OL_ExceptoTablas) VALUES "
                   "('   1', 'ninguna', 's', 'TPV_A', 'u', 0, 0, NULL, 0, NULL, 0),"
                   "('   2', 'articulos', 's', 'TPV_A', 'u', 0, 0, 1, 0, 0, 0),"
                   "('   3', 'precios', 's', 'TPV_A', 'u', 0, 0, 0, 1, 0, 0),"
                   "('   4', 'cuentas', 's', 'TPV_A', 'u', 0, 0, 0, 0, 1, 0),"
                   "('   5', 'tablas', 's', 'TPV_A', 'u', 0, 0, 0, 0, 0, 1),"
                   "('   6', 'todas', 's', 'TPV_A', 'u', 0, 0, 1, 1, 1, 1),"
                   "('   7', 'baja', 's', 'TPV_A', 'u', 0, 1, 0, 0, 0, 0),"
                   "('   8', 'internet', 's', 'TPV_A', 'u', 1, 0, 0, 0, 0, 0)"));
    Cfg(QStringLiteral("GRP_TABLAS"), QString(), QStringLiteral("|MV_ASIENTOS|V_TA_UNIDAD|"));
    struct Caso {
        const char *tabla;
        QStringList puntos;  // codes that receive it
        bool grupo;
    };
    const Caso casos[] = {
        {"V_MA_ARTICULOS", {"1", "3", "4", "5"}, false},
        {"V_MA_PRECIOS", {"1", "2", "4", "5"}, false},
        {"MA_CUENTAS", {"1", "2", "3", "5"}, false},
        {"V_TA_UNIDAD", {"1", "2", "3", "4"}, true},
        {"TA_CONFIGURACION", {"1", "2", "3", "4", "5", "6"}, false},
        {"MV_ASIENTOS", {}, true},
    };
    for (const Caso &c : casos) {
        ui::Script s;
        Ejecuta(P, QStringLiteral("UPDATE V_TA_TPV SET CONECTADO = NULL"));
        gConexionGrupo.Libera();
        // Operation 0 checks and connects every target and writes nothing.
        ActualizaGEmpresas(QString::fromLatin1(c.tabla), 0, QStringLiteral("'x'"));
        QStringList revisados;
        for (const QString &f : Filas(P, QStringLiteral("SELECT CODIGO FROM V_TA_TPV WHERE CONECTADO = 1 ORDER BY CODIGO")))
            revisados << f.trimmed();
        EXPECT_EQ(revisados, c.puntos) << c.tabla;
        const bool alGrupo = gConexionGrupo.Existe() && gConexionGrupo->gDBName == G;
        EXPECT_EQ(alGrupo, c.grupo) << c.tabla;
        if (!c.puntos.isEmpty() && !c.grupo) {
            EXPECT_EQ(gConexionGrupo->gDBName, TA) << c.tabla;
        }
    }
}

TEST_F(Replica, OperacionesUnoACuatro)
{
    ui::Script s;
    ArticuloViejo(TB, 1);
    const QStringList principal1 = Articulo(P, 1);
    ASSERT_EQ(principal1.size(), 1);

    // 2: inserted where missing, updated where present.
    CopiaArticulo(1);
    EXPECT_EQ(Articulo(TA, 1), principal1);
    EXPECT_EQ(Articulo(TB, 1), principal1);
    EXPECT_EQ(Articulo(G, 1), principal1);
    for (const QString &b : {TA, TB, G})
        EXPECT_EQ(Cuenta(b, QStringLiteral("V_MA_ARTICULOS")), 1) << b.toStdString();

    // 1: the same copy.
    ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), 1, LiteralCodigo(2));
    for (const QString &b : {TA, TB, G})
        EXPECT_EQ(Articulos(b), Articulos(P).mid(0, 2)) << b.toStdString();

    // 4 (and any other code): nothing is written, every target is checked.
    Ejecuta(P, QStringLiteral("UPDATE V_MA_ARTICULOS SET Descripcion = 'cambiada' WHERE IdArticulo = '%1'").arg(Codigo(2)));
    Ejecuta(P, QStringLiteral("UPDATE V_TA_TPV SET CONECTADO = NULL"));
    ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), 4, LiteralCodigo(2));
    for (const QString &b : {TA, TB, G})
        EXPECT_EQ(Valor(b, QStringLiteral("SELECT Descripcion FROM V_MA_ARTICULOS WHERE IdArticulo = '%1'").arg(Codigo(2)))
                      .toString(),
                  QStringLiteral("Agua"))
            << b.toStdString();
    EXPECT_EQ(Cuenta(P, QStringLiteral("V_TA_TPV WHERE CONECTADO = 1")), 2);

    // 3: the selected rows are deleted everywhere; nothing else is.
    ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), 3, LiteralCodigo(1));
    for (const QString &b : {TA, TB, G}) {
        EXPECT_TRUE(Articulo(b, 1).isEmpty()) << b.toStdString();
        EXPECT_EQ(Articulo(b, 2).size(), 1) << b.toStdString();
    }
    EXPECT_EQ(Articulo(P, 1), principal1);
}

TEST_F(Replica, ValoresExactos)
{
    ui::Script s;
    // Null, a change of letter case and a quote in the main row.
    Ejecuta(P, QStringLiteral("UPDATE V_MA_ARTICULOS SET IdFamilia = NULL WHERE IdArticulo = '%1'").arg(Codigo(1)));
    ArticuloViejo(TB, 1);
    Ejecuta(TB, QStringLiteral("UPDATE V_MA_ARTICULOS SET Descripcion = 'd''angelo coca', IdFamilia = '02' "
                               "WHERE IdArticulo = '%1'")
                    .arg(Codigo(1)));
    CuentaActualizaciones("TPV_B");
    CopiaArticulo(1);
    const QStringList principal = Articulo(P, 1);
    ASSERT_EQ(principal.size(), 1);
    EXPECT_TRUE(principal[0].contains(QStringLiteral("|D'Angelo Coca|   1|   1|<null>|"))) << principal[0].toStdString();
    EXPECT_EQ(Articulo(TA, 1), principal);
    EXPECT_EQ(Articulo(TB, 1), principal);
    EXPECT_TRUE(Valor(TB, QStringLiteral("SELECT IdFamilia FROM V_MA_ARTICULOS")).isNull());
    EXPECT_EQ(Cuenta(TB, QStringLiteral("LOG_UPD")), 1);

    // The same values again: no UPDATE at all.
    CopiaArticulo(1);
    EXPECT_EQ(Cuenta(TB, QStringLiteral("LOG_UPD")), 1);

    // A text that reads "NULL" stays a text.
    Ejecuta(P, QStringLiteral("UPDATE V_MA_ARTICULOS SET Descripcion = 'NULL' WHERE IdArticulo = '%1'").arg(Codigo(2)));
    CopiaArticulo(2);
    EXPECT_EQ(Valor(TA, QStringLiteral("SELECT Descripcion FROM V_MA_ARTICULOS WHERE IdArticulo = '%1'").arg(Codigo(2))),
              QVariant(QStringLiteral("NULL")));
}

TEST_F(Replica, TodasLasFilasSeleccionadas)
{
    ui::Script s;
    ArticuloViejo(TB, 2);
    ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), 2, QString(), QString(), QString(), QString(), QString(),
                       QString(), QStringLiteral("IdRubro = '   1'"));
    const QStringList esperadas = Articulos(P).mid(0, 2);
    for (const QString &b : {TA, TB, G})
        EXPECT_EQ(Articulos(b), esperadas) << b.toStdString();
}

TEST_F(Replica, PuntoCaidoSeAvisaYLosDemasSeEscriben)
{
    ui::Script s;
    s.expectMsgBox(vb::vbOK, QStringLiteral("No se pudo conectar al Punto de ventas SUCURSAL A"));
    Apaga("TPV_A");
    CopiaArticulo(1);
    ASSERT_EQ(s.msgBoxes().size(), 1u);
    EXPECT_EQ(s.msgBoxes()[0].prompt, QStringLiteral("No se pudo conectar al Punto de ventas SUCURSAL A"));
    EXPECT_EQ(s.msgBoxes()[0].title, QStringLiteral("Aviso al operador"));
    EXPECT_EQ(s.msgBoxes()[0].icon, vb::vbInformation);
    EXPECT_EQ(Tpv(QStringLiteral("   1"), "CONECTADO").toBool(), false);
    EXPECT_TRUE(Tpv(QStringLiteral("   1"), "ULTIMA_DETECCION").toDateTime().isValid());
    // It missed an article change: flagged for that kind only.
    EXPECT_EQ(Tpv(QStringLiteral("   1"), "PEND_ARTICULOS").toInt(), 1);
    EXPECT_TRUE(Tpv(QStringLiteral("   1"), "PEND_PRECIOS").isNull());
    EXPECT_TRUE(Tpv(QStringLiteral("   2"), "PEND_ARTICULOS").isNull());
    EXPECT_EQ(Tpv(QStringLiteral("   2"), "CONECTADO").toBool(), true);
    EXPECT_EQ(Articulo(TB, 1), Articulo(P, 1));
    EXPECT_EQ(Articulo(G, 1), Articulo(P, 1));
}

// A point of sale whose file is damaged, is no database or can only be
// read: the box names what is wrong with it, in Spanish, instead of a
// failed connection (or SQLite's English); the change stays owed to it and
// the other targets receive it.
TEST_F(Replica, ArchivoDanadoOSoloLecturaSeNombraComoTal)
{
    const QString tpv = Archivo("TPV_A");
    QFile f(tpv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray sano = f.readAll();
    f.close();
    QByteArray danado = sano;
    // The header stays, the schema's page does not.
    for (qsizetype i = 100; i < 4096 && i < danado.size(); ++i)
        danado[i] = char(0xA5 ^ (i & 0xFF));
    // A file format version SQLite reads but must not write.
    QByteArray soloLectura = sano;
    soloLectura[18] = char(3);
    const struct {
        const char *caso;
        QByteArray contenido;
        const char *error; // the refused write's box first, when there is one
        const char *dice;
    } casos[] = {
        {"damaged", danado, nullptr, "el archivo de su base de datos está dañado"},
        {"no database", QByteArray(3000, 'x'), nullptr, "el archivo de su base de datos está dañado"},
        {"read only", soloLectura, "es de solo lectura: no se puede escribir en ella", "su base de datos es de solo lectura"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        {
            QFile w(tpv);
            ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
            w.write(c.contenido);
        }
        Ejecuta(P, QStringLiteral("UPDATE V_TA_TPV SET PEND_ARTICULOS = NULL"));
        ui::Script s;
        if (c.error)
            s.expectMsgBox(vb::vbOK, QString::fromUtf8(c.error));
        s.expectMsgBox(vb::vbOK, QStringLiteral("No se pudo actualizar el Punto de ventas SUCURSAL A: ") +
                                     QString::fromUtf8(c.dice));
        CopiaArticulo(1);
        s.verify();
        for (const auto &m : s.msgBoxes()) {
            EXPECT_FALSE(m.prompt.contains(QStringLiteral("No se pudo conectar"))) << m.prompt.toStdString();
            EXPECT_FALSE(m.prompt.contains(QStringLiteral("database"))) << m.prompt.toStdString();
            EXPECT_FALSE(m.prompt.contains(QStringLiteral("Failed"))) << m.prompt.toStdString();
        }
        EXPECT_EQ(Tpv(QStringLiteral("   1"), "PEND_ARTICULOS").toInt(), 1);
        EXPECT_EQ(Articulo(TB, 1), Articulo(P, 1));
        QFile r(tpv);
        ASSERT_TRUE(r.open(QIODevice::ReadOnly));
        EXPECT_EQ(r.readAll(), c.contenido) << "the file is left as it was";
    }
}

// Damage below the roots of a point of sale or of the group (a table leaf,
// an overflow page, an index leaf, as SQLite's integrity check reports
// them): the copy's opening walks the small file whole and refuses it; the
// point of sale is named as damaged and flagged, the group stays owed, the
// file is left as it was and the other targets receive the change.
TEST_F(Replica, DanoBajoLasRaicesDeUnDestinoSeEncuentraAlAbrirlo)
{
    const QString tpv = Archivo("TPV_A"), grupo = Archivo("GRUPO");
    for (const char *base : {"TPV_A", "GRUPO"})
        Directo(base, QStringLiteral(
                          "CREATE TABLE NOTAS (ID INTEGER PRIMARY KEY, COD varchar(25), TEXTO varchar(8000));"
                          "CREATE INDEX IX_NOTAS_COD ON NOTAS (COD);"
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                          "INSERT INTO NOTAS (COD, TEXTO) SELECT printf('%25d', i), CASE WHEN i % 500 = 0 THEN "
                          "printf('%.*c', 20000, 'n') ELSE 'nota' END FROM n;"));
    auto lee = [](const QString &ruta) {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray sanos[] = {lee(tpv), lee(grupo)};
    const struct {
        const char *dano, *objeto, *tipo, *orden;
    } danos[] = {
        {"table leaf", "NOTAS", "leaf", "DESC"},
        // The first page of a chain: its link to the next one is read.
        {"overflow page", "NOTAS", "overflow", "ASC"},
        {"index leaf", "IX_NOTAS_COD", "leaf", "DESC"},
    };
    for (const auto &d : danos) {
        for (int cual = 0; cual < 2; ++cual) {
            const QString ruta = cual == 0 ? tpv : grupo;
            SCOPED_TRACE(std::string(d.dano) + (cual == 0 ? " of a point of sale" : " of the group"));
            const QString pagina = Guardado(cual == 0 ? "TPV_A" : "GRUPO",
                                            QStringLiteral("SELECT pageno FROM dbstat WHERE name = '%1' AND pagetype = "
                                                           "'%2' ORDER BY pageno %3 LIMIT 1")
                                                .arg(QLatin1String(d.objeto), QLatin1String(d.tipo),
                                                     QLatin1String(d.orden)));
            ASSERT_GT(pagina.toLongLong(), 1);
            QByteArray danado = sanos[cual];
            const qsizetype tam = 4096, desde = (pagina.toLongLong() - 1) * tam;
            ASSERT_LE(desde + tam, danado.size());
            danado.replace(desde, tam, QByteArray(tam, '\x5a'));
            {
                QFile w(ruta);
                ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
                w.write(danado);
            }
            Ejecuta(P, QStringLiteral("UPDATE V_TA_TPV SET PEND_ARTICULOS = NULL"));
            Ejecuta(P, QStringLiteral("UPDATE V_MA_ARTICULOS SET PRECIO1 = PRECIO1 + 1 WHERE IdArticulo = '%1'")
                           .arg(Codigo(1)));
            ui::Script s;
            if (cual == 0)
                s.expectMsgBox(vb::vbOK, QStringLiteral("No se pudo actualizar el Punto de ventas SUCURSAL A: el "
                                                        "archivo de su base de datos está dañado."));
            else
                s.expectMsgBox(vb::vbNo, QStringLiteral("está dañado"));
            const auto r = replicacion::Replica(QStringLiteral("V_MA_ARTICULOS"), 2, LiteralCodigo(1));
            s.verify();
            EXPECT_EQ(s.pending(), 0);
            if (cual == 0) {
                EXPECT_EQ(Tpv(QStringLiteral("   1"), "PEND_ARTICULOS").toInt(), 1);
                EXPECT_EQ(r.puntosPendientes, QStringList{QStringLiteral("SUCURSAL A")});
                EXPECT_EQ(Articulo(G, 1), Articulo(P, 1));
            } else {
                EXPECT_TRUE(r.grupoPendiente);
                EXPECT_EQ(Articulo(TA, 1), Articulo(P, 1));
            }
            EXPECT_EQ(Articulo(TB, 1), Articulo(P, 1));
            EXPECT_TRUE(lee(ruta) == danado) << "the damaged file was written";
            // The sound file back in its place takes the next copy.
            {
                QFile w(ruta);
                ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
                w.write(sanos[cual]);
            }
        }
    }
}

TEST_F(Replica, CadaPuntoQuePierdeUnCambioQuedaPendienteDeSuClase)
{
    struct Caso {
        const char *tabla;
        long operacion;
        QString clave;
        const char *marcada;  // nullptr: no flag for that class
    };
    const Caso casos[] = {
        {"V_MA_ARTICULOS", 2, LiteralCodigo(1), "PEND_ARTICULOS"},
        {"V_MA_ARTICULOS", 3, LiteralCodigo(1), "PEND_ARTICULOS"},
        {"V_MA_PRECIOS", 2, QStringLiteral("'   1'"), "PEND_PRECIOS"},
        {"V_TA_UNIDAD", 2, QStringLiteral("'   1'"), nullptr},
        // No change (only a check): nothing missed.
        {"V_MA_ARTICULOS", 0, LiteralCodigo(1), nullptr},
    };
    Apaga("TPV_A");
    for (const Caso &c : casos) {
        Ejecuta(P, QStringLiteral("UPDATE V_TA_TPV SET PEND_ARTICULOS = NULL, PEND_PRECIOS = 0, PEND_TABLAS = NULL"));
        ui::Script s;
        s.expectMsgBox(vb::vbOK, QStringLiteral("No se pudo conectar al Punto de ventas SUCURSAL A"));
        const auto r = replicacion::Replica(QString::fromLatin1(c.tabla), c.operacion, c.clave);
        for (const char *col : {"PEND_ARTICULOS", "PEND_PRECIOS", "PEND_TABLAS"}) {
            const bool esperada = c.marcada && QLatin1String(col) == QLatin1String(c.marcada);
            EXPECT_EQ(Tpv(QStringLiteral("   1"), col).toInt(), esperada ? 1 : 0) << c.tabla << " " << col;
            EXPECT_EQ(Tpv(QStringLiteral("   2"), col).toInt(), 0) << c.tabla << " " << col;
        }
        EXPECT_EQ(r.puntosPendientes, c.operacion == 0 ? QStringList() : QStringList{QStringLiteral("SUCURSAL A")})
            << c.tabla;
    }
    // A flag already set is kept: a point of sale that receives the change
    // is not cleared here.
    Ejecuta(P, QStringLiteral("UPDATE V_TA_TPV SET PEND_ARTICULOS = 1"));
    ui::Script s;
    s.expectMsgBox(vb::vbOK, QStringLiteral("SUCURSAL A"));
    CopiaArticulo(2);
    EXPECT_EQ(Tpv(QStringLiteral("   1"), "PEND_ARTICULOS").toInt(), 1);
    EXPECT_EQ(Tpv(QStringLiteral("   2"), "PEND_ARTICULOS").toInt(), 1);
    EXPECT_EQ(Articulo(TB, 2), Articulo(P, 2));
}

TEST_F(Replica, PuntoQueFallaAMitadNoQuedaAMediasYSeNombra)
{
    // Two rows for TPV_A: the first goes in, the second is refused.
    Directo("TPV_A", QStringLiteral("CREATE TRIGGER T_NO BEFORE INSERT ON MA_ARTICULOS WHEN NEW.Descripcion = 'Agua' "
                                    "BEGIN SELECT RAISE(ABORT, 'sin lugar'); END;"));
    ui::Script s;
    s.expectMsgBox(vb::vbOK, QStringLiteral("Error en base de datos "))
        .expectMsgBox(vb::vbOK, QStringLiteral("No se pudo actualizar el Punto de ventas SUCURSAL A"));
    const auto r = replicacion::Replica(QStringLiteral("V_MA_ARTICULOS"), 2, QString(), QString(), QString(),
                                        QString(), QString(), QString(), QStringLiteral("IdRubro = '   1'"));
    ASSERT_EQ(s.pending(), 0);
    EXPECT_EQ(s.msgBoxes().back().title, QStringLiteral("Aviso al operador"));
    EXPECT_TRUE(Articulos(TA).isEmpty());
    EXPECT_EQ(Tpv(QStringLiteral("   1"), "PEND_ARTICULOS").toInt(), 1);
    EXPECT_EQ(r.puntosPendientes, QStringList{QStringLiteral("SUCURSAL A")});
    EXPECT_FALSE(r.grupoPendiente);
    // The others have the whole change.
    EXPECT_EQ(Articulos(TB), Articulos(P).mid(0, 2));
    EXPECT_EQ(Articulos(G), Articulos(P).mid(0, 2));
    EXPECT_TRUE(Tpv(QStringLiteral("   2"), "PEND_ARTICULOS").isNull());
}

TEST_F(Replica, ConectadoSoloSeEscribeCuandoCambia)
{
    ui::Script s;
    Directo("PRINCIPAL", QStringLiteral("CREATE TABLE LOG_TPV (n int); CREATE TRIGGER T_LOG_TPV AFTER UPDATE ON TA_TPV "
                                        "BEGIN INSERT INTO LOG_TPV VALUES (1); END;"));
    // Null: written once for each point of sale.
    CopiaArticulo(1);
    EXPECT_EQ(Cuenta(P, QStringLiteral("LOG_TPV")), 2);
    EXPECT_EQ(Cuenta(P, QStringLiteral("V_TA_TPV WHERE CONECTADO = 1")), 2);
    // Already 1: never again.
    CopiaArticulo(2);
    CopiaArticulo(1);
    EXPECT_EQ(Cuenta(P, QStringLiteral("LOG_TPV")), 2);
    // Back from 0: written again, once.
    Ejecuta(P, QStringLiteral("UPDATE V_TA_TPV SET CONECTADO = 0 WHERE CODIGO = '   2'"));
    CopiaArticulo(1);
    CopiaArticulo(1);
    EXPECT_EQ(Cuenta(P, QStringLiteral("LOG_TPV")), 4);
    EXPECT_EQ(Tpv(QStringLiteral("   2"), "CONECTADO").toBool(), true);
}

TEST_F(Replica, GrupoCaidoNoDetieneALosPuntos)
{
    ui::Script s;
    s.expectMsgBox(vb::vbNo, QStringLiteral("Desea Intentarlo Nuevamente"));
    Apaga("GRUPO");
    CopiaArticulo(1);
    EXPECT_EQ(s.pending(), 0);
    EXPECT_EQ(s.msgBoxes().size(), 1u);
    EXPECT_EQ(Articulo(TA, 1), Articulo(P, 1));
    EXPECT_EQ(Articulo(TB, 1), Articulo(P, 1));
}

TEST_F(Replica, DestinoConUnaColumnaDeMasODeMenos)
{
    ui::Script s;
    Directo("TPV_A", QStringLiteral("ALTER TABLE TA_CONFIGURACION ADD COLUMN Extra varchar(10) DEFAULT 'local';"));
    Directo("TPV_B", QStringLiteral("ALTER TABLE TA_CONFIGURACION DROP COLUMN Descripcion;"));
    Ejecuta(P, QStringLiteral("INSERT INTO TA_CONFIGURACION (Grupo, Clave, Valor, Descripcion) "
                              "VALUES ('G', 'PRUEBA_REP', 'v1', 'desc')"));
    const QString clave = QStringLiteral("'PRUEBA_REP'");
    ActualizaGEmpresas(QStringLiteral("TA_CONFIGURACION"), 2, clave);
    const QString consulta = QStringLiteral("SELECT Grupo, Valor FROM TA_CONFIGURACION WHERE Clave = 'PRUEBA_REP'");
    for (const QString &b : {TA, TB, G})
        EXPECT_EQ(Filas(b, consulta), QStringList{QStringLiteral("G|v1")}) << b.toStdString();
    EXPECT_EQ(Valor(TA, QStringLiteral("SELECT Extra FROM TA_CONFIGURACION WHERE Clave = 'PRUEBA_REP'")).toString(),
              QStringLiteral("local"));
    EXPECT_EQ(Valor(G, QStringLiteral("SELECT Descripcion FROM TA_CONFIGURACION WHERE Clave = 'PRUEBA_REP'")).toString().trimmed(),
              QStringLiteral("desc"));

    Ejecuta(P, QStringLiteral("UPDATE TA_CONFIGURACION SET Valor = 'v2' WHERE Clave = 'PRUEBA_REP'"));
    ActualizaGEmpresas(QStringLiteral("TA_CONFIGURACION"), 2, clave);
    for (const QString &b : {TA, TB, G})
        EXPECT_EQ(Filas(b, consulta), QStringList{QStringLiteral("G|v2")}) << b.toStdString();
    EXPECT_TRUE(s.msgBoxes().empty());
}

// The replication connection is reused target after target and call after
// call: a delete for a point of sale that lacks the table must not reach the
// target it was connected to before (here the group, which takes no delete).
TEST_F(Replica, UnBorradoNoAlcanzaAlDestinoAnterior)
{
    ui::Script s;
    CopiaArticulo(1);
    ASSERT_EQ(Articulo(G, 1).size(), 1);
    ASSERT_EQ(gConexionGrupo->gDBName, G);
    Cfg(QStringLiteral("GRP_TIPOS"), QStringLiteral("110"));
    Directo("TPV_A", QStringLiteral("DROP VIEW V_MA_ARTICULOS;"));
    s.expectMsgBox(vb::vbOK, QStringLiteral("Invalid object name 'V_MA_ARTICULOS'.\r\nNo se pudo actualizar la base "
                                            "de datos TPV_A Server: servidor-a"));
    s.expectMsgBox(vb::vbOK, QStringLiteral("No se pudo actualizar el Punto de ventas SUCURSAL A"));
    ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), 3, LiteralCodigo(1));
    s.verify();
    EXPECT_EQ(Articulo(G, 1), Articulo(P, 1));
    EXPECT_TRUE(Articulo(TB, 1).isEmpty());
    // The point of sale without the table is told and left pending.
    EXPECT_EQ(Tpv(QStringLiteral("   1"), "PEND_ARTICULOS").toInt(), 1);
    EXPECT_TRUE(Tpv(QStringLiteral("   2"), "PEND_ARTICULOS").isNull());
}

TEST_F(Replica, MascaraDelGrupo)
{
    struct Caso {
        const char *tipos;  // nullptr: the setting is missing
        bool inserta, actualiza, borra;
    };
    const Caso casos[] = {
        {nullptr, false, false, false}, {"", false, false, false}, {"1", true, false, false},
        {"110", true, true, false},     {"111", true, true, true},  {"011", false, true, true},
        {"001", false, false, true},
    };
    const QString principal = Articulo(P, 1).value(0);
    for (const Caso &c : casos) {
        ui::Script s;
        const QString nombre = QString::fromLatin1(c.tipos ? c.tipos : "<sin ajuste>");
        Ejecuta(P, QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE Clave = 'GRP_TIPOS'"));
        if (c.tipos)
            Cfg(QStringLiteral("GRP_TIPOS"), QString::fromLatin1(c.tipos));
        Ejecuta(G, QStringLiteral("DELETE FROM V_MA_ARTICULOS"));
        CopiaArticulo(1);
        EXPECT_EQ(Articulo(G, 1).size(), c.inserta ? 1 : 0) << nombre.toStdString();

        Ejecuta(G, QStringLiteral("DELETE FROM V_MA_ARTICULOS"));
        ArticuloViejo(G, 1);
        CopiaArticulo(1);
        EXPECT_EQ(Articulo(G, 1).value(0) == principal, c.actualiza) << nombre.toStdString();

        ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), 3, LiteralCodigo(1));
        EXPECT_EQ(Articulo(G, 1).isEmpty(), c.borra) << nombre.toStdString();
        // The points of sale always get all three.
        EXPECT_TRUE(Articulo(TA, 1).isEmpty()) << nombre.toStdString();
    }
}

TEST_F(Replica, SeleccionVaciaNoCorreNada)
{
    ui::Script s;
    ArticuloViejo(TB, 1);
    ArticuloViejo(TB, 2);
    ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), 2);
    ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), 3, QString(), QString(), QString(), QString(), QString(),
                       QString(), QStringLiteral("   "));
    // A key value with no key column to bind it to selects nothing either.
    ActualizaGEmpresas(QStringLiteral("V_TA_NOEXISTE"), 3, QStringLiteral("'x'"));
    EXPECT_EQ(Cuenta(TB, QStringLiteral("V_MA_ARTICULOS WHERE Descripcion = 'viejo'")), 2);
    EXPECT_EQ(Cuenta(TA, QStringLiteral("V_MA_ARTICULOS")), 0);
    EXPECT_EQ(Cuenta(G, QStringLiteral("V_MA_ARTICULOS")), 0);
    EXPECT_EQ(Cuenta(P, QStringLiteral("V_TA_TPV WHERE CONECTADO IS NOT NULL")), 0);
    EXPECT_TRUE(s.msgBoxes().empty());
}

TEST(MismaBase, LaPrincipalPorNombreYMaquina)
{
    const QString host = QSysInfo::machineHostName();
    struct Caso {
        QString servidor, base;
        bool soloNombre, misma;
    };
    const Caso casos[] = {
        {QStringLiteral("CENTRAL"), QStringLiteral("empresa"), false, true},
        {QStringLiteral("tcp/central:1433"), QStringLiteral(" EMPRESA "), false, true},
        {QStringLiteral("central\\sucursal"), QStringLiteral("EMPRESA"), false, false}, // another instance
        {QStringLiteral("sucursal-1"), QStringLiteral("EMPRESA"), false, false},        // its own copy
        {QStringLiteral("sucursal-1"), QStringLiteral("EMPRESA"), true, true},          // one engine by name
        {QStringLiteral("CENTRAL"), QStringLiteral("TPV_1"), true, false},
        {QStringLiteral("CENTRAL"), QStringLiteral(""), true, false},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(replicacion::MismaBase(c.servidor, c.base, QStringLiteral("central"), QStringLiteral("EMPRESA"),
                                         c.soloNombre),
                  c.misma)
            << c.servidor.toStdString() << " " << c.base.toStdString();
    // The local machine under any of its names.
    for (const QString &local : {QStringLiteral("(local)"), QStringLiteral("."), QStringLiteral("localhost:1433"),
                                 QStringLiteral("127.0.0.1"), host})
        EXPECT_TRUE(replicacion::MismaBase(local, QStringLiteral("EMPRESA"), QStringLiteral("(LOCAL)"),
                                           QStringLiteral("EMPRESA"), false))
            << local.toStdString();
}

// A point of sale or a company group configured with the main database's
// name would take the change's deletes on the main rows themselves.
TEST_F(Replica, LaBasePrincipalNuncaEsDestino)
{
    ArticuloViejo(TB, 1);
    Ejecuta(P, QStringLiteral("UPDATE V_TA_TPV SET Dbname = 'principal' WHERE CODIGO = '   1'"));
    Cfg(QStringLiteral("GRP_BASE"), QStringLiteral("Principal "));
    const QStringList principal1 = Articulo(P, 1);
    ASSERT_EQ(principal1.size(), 1);
    for (long operacion : {3L, 2L}) {
        SCOPED_TRACE(operacion);
        ui::Script s;
        s.expectMsgBox(vb::vbOK, QStringLiteral("No se replica al Punto de ventas SUCURSAL A"))
            .expectMsgBox(vb::vbOK, QStringLiteral("No se replica a la base de datos del grupo de empresas Principal"));
        const auto r = replicacion::Replica(QStringLiteral("V_MA_ARTICULOS"), operacion, LiteralCodigo(1));
        EXPECT_EQ(Articulo(P, 1), principal1);
        ASSERT_EQ(s.pending(), 0);
        EXPECT_TRUE(s.msgBoxes()[0].prompt.contains(QStringLiteral("es la base de datos principal")));
        EXPECT_EQ(s.msgBoxes()[0].title, QStringLiteral("Aviso al operador"));
        EXPECT_EQ(Articulo(TB, 1).isEmpty(), operacion == 3);
        EXPECT_EQ(Tpv(QStringLiteral("   1"), "PEND_ARTICULOS").toInt(), 1);
        EXPECT_EQ(r.puntosPendientes, QStringList{QStringLiteral("SUCURSAL A")});
        EXPECT_TRUE(r.grupoPendiente);
    }
    EXPECT_EQ(Articulo(TB, 1), principal1);
}

TEST_F(Replica, PuntoSinServidorSeSaltaYSeAvisa)
{
    ui::Script s;
    s.expectMsgBox(vb::vbOK, QStringLiteral("No se pudo conectar al Punto de ventas SUCURSAL A"));
    Ejecuta(P, QStringLiteral("UPDATE V_TA_TPV SET Server = '   ' WHERE CODIGO = '   1'"));
    Directo("GRUPO", QStringLiteral("CREATE TABLE LOG_INS (n int); CREATE TRIGGER T_LOG_INS AFTER INSERT ON MA_ARTICULOS "
                                    "BEGIN INSERT INTO LOG_INS VALUES (1); END;"));
    CopiaArticulo(1);
    EXPECT_TRUE(s.msgBoxes().at(0).prompt.contains(QStringLiteral("no tiene servidor")));
    EXPECT_TRUE(Articulo(TA, 1).isEmpty());
    EXPECT_TRUE(Tpv(QStringLiteral("   1"), "CONECTADO").isNull());
    EXPECT_EQ(Articulo(TB, 1), Articulo(P, 1));
    // The company group is written once, as itself.
    EXPECT_EQ(Cuenta(G, QStringLiteral("LOG_INS")), 1);
}

TEST_F(Replica, LaClaveQuedaEnSuAtributoYNuncaSeMuestra)
{
    ui::Script s;
    Cfg(QStringLiteral("GRP_DESHABILITADO"), QStringLiteral("1"));
    // A password that, unquoted, would point the connection at the group database.
    const QString clave = QStringLiteral("x;Database=GRUPO");
    Ejecuta(P, QStringLiteral("UPDATE V_TA_TPV SET Password = '%1' WHERE CODIGO = '   2'").arg(clave));
    CopiaArticulo(1);
    EXPECT_EQ(Articulo(TB, 1), Articulo(P, 1));
    EXPECT_TRUE(Articulo(G, 1).isEmpty());

    // A target that rejects the update: an AUX_ERR row and a box, neither with the password.
    Directo("TPV_B", QStringLiteral("CREATE TRIGGER T_NO BEFORE UPDATE ON MA_ARTICULOS BEGIN "
                                    "SELECT RAISE(ABORT, 'rechazado para x;Database=GRUPO'); END;"));
    Ejecuta(P, QStringLiteral("UPDATE V_MA_ARTICULOS SET Descripcion = 'nueva' WHERE IdArticulo = '%1'").arg(Codigo(1)));
    s.expectMsgBox(vb::vbOK, QStringLiteral("No se pudo actualizar la base de datos TPV_B Server: servidor-b"))
        .expectMsgBox(vb::vbOK, QStringLiteral("No se pudo actualizar el Punto de ventas SUCURSAL B"));
    CopiaArticulo(1);
    ASSERT_EQ(s.pending(), 0);
    const ui::Script::Shown caja = s.msgBoxes().at(0);
    EXPECT_EQ(caja.title, QStringLiteral("Atención"));
    EXPECT_EQ(caja.icon, vb::vbCritical);
    EXPECT_FALSE(caja.prompt.contains(clave)) << caja.prompt.toStdString();
    const QStringList aux = Filas(P, QStringLiteral("SELECT Proceso, Sql, Descripcion FROM AUX_ERR"));
    ASSERT_EQ(aux.size(), 1);
    EXPECT_TRUE(aux[0].startsWith(QStringLiteral("MaestroArticulos/servidor-b|UPDATE V_MA_ARTICULOS SET Descripcion='nueva'")))
        << aux[0].toStdString();
    EXPECT_FALSE(aux[0].contains(clave)) << aux[0].toStdString();
    // The point of sale already copied stays as it was written.
    EXPECT_EQ(Valor(TA, QStringLiteral("SELECT Descripcion FROM V_MA_ARTICULOS")).toString(), QStringLiteral("nueva"));
}

TEST_F(Replica, InsercionRechazadaSeAvisaSinFilaDeError)
{
    ui::Script s;
    Directo("TPV_A", QStringLiteral("CREATE TRIGGER T_NO BEFORE INSERT ON MA_ARTICULOS BEGIN "
                                    "SELECT RAISE(ABORT, 'sin lugar'); END;"));
    s.expectMsgBox(vb::vbOK, QStringLiteral("Error en base de datos "))
        .expectMsgBox(vb::vbOK, QStringLiteral("No se pudo actualizar el Punto de ventas SUCURSAL A"));
    CopiaArticulo(1);
    ASSERT_EQ(s.pending(), 0);
    EXPECT_EQ(s.msgBoxes()[0].title, QStringLiteral("Atencion"));
    EXPECT_TRUE(s.msgBoxes()[0].prompt.contains(QStringLiteral("sin lugar")));
    EXPECT_EQ(Cuenta(P, QStringLiteral("AUX_ERR")), 0);
    EXPECT_EQ(Articulo(TB, 1), Articulo(P, 1));
}

TEST_F(Replica, UnCambioDuranteLaEsperaCorreDespues)
{
    ui::Script s;
    int llamadas = 0;
    long long articulo2Durante = -1;
    vb::ScopedEventPump bomba([&] {
        if (++llamadas == 1) {
            ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), 2, LiteralCodigo(2));
            articulo2Durante = Cuenta(TA, QStringLiteral("V_MA_ARTICULOS WHERE IdArticulo = '%1'").arg(Codigo(2)));
        }
    });
    CopiaArticulo(1);
    EXPECT_GE(llamadas, 1);
    EXPECT_EQ(articulo2Durante, 0);
    for (const QString &b : {TA, TB, G})
        EXPECT_EQ(Articulos(b), Articulos(P).mid(0, 2)) << b.toStdString();
}

// More points of sale than a screen of boxes, a database name and a name at
// their columns' widths (the name with "ñ" and "€", one character each as
// the column counts them): every point that answers gets the article, the
// one that does not is named whole and left pending, and nothing stops.
TEST_F(Replica, CientoVeintePuntosYNombresAlAnchoDeSusColumnas)
{
    const QString base50 = QStringLiteral("TPV_") + QString(46, QLatin1Char('X'));
    ASSERT_TRUE(QFile::copy(Plantillas::Una().destino(), ado::EmbeddedDatabaseFile(datos_, base50)));
    const QString nombre50 = (QStringLiteral("SUCURSAL ÑANDÚ € ") + QString(50, QLatin1Char('Z'))).left(50);
    QStringList filas;
    for (int i = 1; i <= 120; ++i) {
        const QString base = i == 60 ? base50 : i == 120 ? QStringLiteral("NO_EXISTE") : TB;
        const QString nombre = i == 120 ? nombre50 : QStringLiteral("PUNTO %1").arg(i);
        filas << QStringLiteral("('%1', '%2', 'servidor', '%3', 'u', 0, 0)")
                     .arg(QString::number(i).rightJustified(4, QLatin1Char(' ')), nombre, base);
    }
    Ejecuta(P, QStringLiteral("DELETE FROM V_TA_TPV"));
    Ejecuta(P, QStringLiteral("INSERT INTO V_TA_TPV (CODIGO, Descripcion, Server, Dbname, Usuario, INTERNET, BAJA) "
                              "VALUES ") + filas.join(QLatin1Char(',')));
    ASSERT_EQ(Tpv(QStringLiteral(" 120"), "Descripcion").toString(), nombre50);

    ui::Script s;
    s.expectMsgBox(vb::vbOK, QStringLiteral("No se pudo conectar al Punto de ventas ") + nombre50);
    CopiaArticulo(1);
    ASSERT_EQ(s.msgBoxes().size(), 1u);
    EXPECT_EQ(s.msgBoxes()[0].prompt, QStringLiteral("No se pudo conectar al Punto de ventas ") + nombre50);
    EXPECT_EQ(Cuenta(P, QStringLiteral("V_TA_TPV WHERE CONECTADO = 1")), 119);
    EXPECT_EQ(Cuenta(P, QStringLiteral("V_TA_TPV WHERE PEND_ARTICULOS = 1")), 1);
    EXPECT_EQ(Tpv(QStringLiteral(" 120"), "PEND_ARTICULOS").toInt(), 1);
    EXPECT_EQ(Articulo(TB, 1), Articulo(P, 1));
    EXPECT_EQ(Articulo(base50, 1), Articulo(P, 1));
    EXPECT_EQ(Articulo(G, 1), Articulo(P, 1));
}
