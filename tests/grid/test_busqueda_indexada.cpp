// On the embedded engine a search of the price sheets reads its rows
// through the trigram tables of article and price-list texts: it finds
// exactly the rows of the plain LIKE form, follows the writes that change
// what an article shows, and a database made without the tables still
// searches.
#include "data/BusquedaTrigramas.h"
#include "grid/CamposGrilla.h"
#include "grid/ConsultaGrilla.h"
#include "grid/forms/QvDbGrid.h"
#include "platform/engine/functions/SqliteFunctions.h"
#include "tests/grid/BaseGrilla.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <set>
#include <sqlite3.h>

namespace {

const QString kConLista = QStringLiteral("SELECT TOP 2000 ID, IDARTICULO, DESCRIPCION, IDUNIDAD, RUBRO, MARCA, PRECIO1, "
                                         "IDLISTA, DESTINO FROM VT_PLANILLA_PRECIOS_RESUMIDO WHERE IDLISTA='   2' ");
const QString kSinLista = QStringLiteral("SELECT TOP 2000 ID, IDARTICULO, DESCRIPCION, IDUNIDAD, RUBRO, MARCA, PRECIO1, "
                                         "IDLISTA, DESTINO FROM VT_PLANILLA_PRECIOS_RESUMIDOSINLISTA ");
const QStringList kCabeceras{QStringLiteral("ID"),    QStringLiteral("IDARTICULO"), QStringLiteral("DESCRIPCION"),
                             QStringLiteral("IDUNIDAD"), QStringLiteral("RUBRO"),   QStringLiteral("MARCA"),
                             QStringLiteral("PRECIO1"), QStringLiteral("IDLISTA"),  QStringLiteral("DESTINO")};

const data::DialectoSql &kEmbebido = data::DialectoSql::Para(data::DialectoSql::Motor::Embebido);

class BusquedaIndexada : public BaseGrilla {
protected:
    void SetUp() override
    {
        BaseGrilla::SetUp();
        // Prices whose texts differ between CONVERT's forms (10.5 / 10.50),
        // digits of one article's code in another's price and ID, names in
        // mixed case, a category and a brand named like a description.
        gConexion->gCnn.Execute(QStringLiteral(
            "INSERT INTO V_TA_RUBROS (IdRubro, Descripcion) VALUES ('   1', 'Vinos'), ('   2', 'ALMACEN');\n"
            "INSERT INTO V_TA_TipoArticulo (IdTipo, Descripcion) VALUES ('   1', 'BODEGA 1234'), ('   2', 'Ñandú');\n"
            "INSERT INTO MA_PRECIOSCAB (IdLista, Nombre, TIPOLISTA) VALUES ('   1', 'GENERAL', 'V'), ('   2', 'MAYOR', 'V');\n"));
        const char *const articulos[][7] = {
            // ID, code, description, category, brand, destination, own price
            {"1", "1234", "vino tinto", "   2", "NULL", "'C'", "10.5"},
            {"2", "5678", "AGUA", "   1", "   2", "NULL", "1234.25"},
            {"3", "91234", "Caña ACEITE", "NULL", "   1", "'B'", "7"},
            {"4", "777", "PAN", "   2", "NULL", "NULL", "0.05"},
            {"12345", "888", "O'Hara \"50%\" [x] a_b", "NULL", "NULL", "NULL", "NULL"},
            {"6", "ABC-77", "CAFÉ CON LECHE", "   1", "NULL", "'BARRA'", "10.555"},
        };
        for (const auto &a : articulos) {
            auto txt = [](const char *v) {
                return QString::fromUtf8(v) == QLatin1String("NULL") ? QStringLiteral("NULL")
                                                                     : LiteralSql(QString::fromUtf8(v));
            };
            gConexion->gCnn.Execute(QStringLiteral("INSERT INTO V_MA_ARTICULOS (ID, IdArticulo, Descripcion, IdUnidad, "
                                                   "IdRubro, IdTipo, TalleDefault, PRECIO1, PRECIO2) VALUES "
                                                   "(%1, %2, %3, '  UD', %4, %5, %6, %7, 2)")
                                        .arg(QString::fromLatin1(a[0]), LiteralSql(QString::fromLatin1(a[1]).rightJustified(25)),
                                             txt(a[2]), txt(a[3]), txt(a[4]), QString::fromLatin1(a[5]),
                                             QString::fromLatin1(a[6])));
            for (const char *lista : {"   1", "   2"})
                gConexion->gCnn.Execute(QStringLiteral("INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, PRECIO1, "
                                                       "PRECIO2) VALUES ('%1', 'V', %2, %3 * %4, 3.1)")
                                            .arg(QString::fromLatin1(lista),
                                                 LiteralSql(QString::fromLatin1(a[1]).rightJustified(25)),
                                                 QString::fromLatin1(a[0]), QString::fromLatin1(lista).trimmed()));
        }
        for (const char *f : {"VT_PLANILLA_PRECIOS.sql", "VT_PLANILLA_PRECIOS_RESUMIDO.sql"}) {
            const QStringList lotes = testenv::ProgramScriptBatches(QString::fromLatin1(f));
            ASSERT_FALSE(lotes.isEmpty()) << f;
            for (const QString &lote : lotes)
                gConexion->gCnn.Execute(lote);
        }
    }

    // The IDs of the host's source under a search condition.
    static std::vector<long> Filas(const QString &host, const QString &condicion)
    {
        const ConsultaGrilla q(host, QStringLiteral("ID"));
        return Ids(QStringLiteral("SELECT ID FROM ") + q.Desde() + QStringLiteral(" WHERE ") + q.Condiciones(condicion) +
                   QStringLiteral(" ORDER BY ID"));
    }

    // For each text and field, the narrowed search gives the LIKE form's rows
    // (with hasta, those of them up to that ID).
    // With porClaves, the article texts' matches read first by the probe
    // and given by key.
    static void MismasFilas(const QStringList &textos, long long hasta = 0, bool porClaves = false)
    {
        const TablaAlias alias;
        for (const QString &host : {kConLista, kSinLista})
            for (const QString &texto : textos)
                for (const QString &campo : QStringList{QStringLiteral("Todos")} + kCabeceras) {
                    const QString like = ArmarBusqueda(texto, campo, kCabeceras, {}, alias, {}, kEmbebido).termino;
                    const ConsultaGrilla q(host, {});
                    std::optional<QList<qint64>> articulos;
                    const QString sonda = SondaPrefiltro(texto, campo, kCabeceras, alias, q.NombreTabla(), {}, q.Donde(), 100);
                    if (porClaves && !sonda.isEmpty()) {
                        ado::Recordset rs = gConexion->gCnn.Execute(sonda);
                        articulos.emplace();
                        for (const QString &k : rs.Fields(2L).Value().toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
                            articulos->push_back(k.toLongLong());
                        EXPECT_EQ(articulos->size(), rs.Fields(0L).Value().toLongLong()) << qPrintable(texto);
                    }
                    const QString previo =
                        PrefiltroArticulos(texto, campo, kCabeceras, alias, q.NombreTabla(), {}, q.Donde(), hasta, articulos);
                    // a text with no piece of 3 characters between wildcards is searched plainly
                    if (data::trigramas::FrasesDePatron(texto).isEmpty()) {
                        EXPECT_TRUE(previo.isEmpty()) << qPrintable(texto);
                        continue;
                    }
                    ASSERT_FALSE(previo.isEmpty()) << qPrintable(texto);
                    std::vector<long> esperadas = Filas(host, like);
                    if (hasta > 0)
                        std::erase_if(esperadas, [&](long id) { return id > hasta; });
                    EXPECT_EQ(Filas(host, QStringLiteral("(") + previo + QStringLiteral(" AND ") + like + QLatin1Char(')')),
                              esperadas)
                        << qPrintable(texto) << " in " << qPrintable(campo) << " of " << qPrintable(host) << " up to " << hasta;
                }
    }
};

const QStringList kTextos{QStringLiteral("VINO"), QStringLiteral("vino t"), QStringLiteral("1234"),
                          QStringLiteral("123"),  QStringLiteral("10.50"), QStringLiteral("10.5"),
                          QStringLiteral("0.05"), QStringLiteral("2469"),  QStringLiteral("AGU"),
                          QStringLiteral("BODEGA"), QStringLiteral("acei"), QStringLiteral("O'Hara"),
                          QStringLiteral("\"50%\""), QStringLiteral("[x]"), QStringLiteral("nada"),
                          QStringLiteral("  123 "), QStringLiteral("a_b"), QStringLiteral("10.555"),
                          QStringLiteral("CAFÉ CON"), QStringLiteral("Ñandú"), QStringLiteral("BARRA"),
                          QStringLiteral("C-7"), QStringLiteral("Vinos")};

TEST_F(BusquedaIndexada, GivesTheRowsOfTheLikeFormAndFollowsTheWrites)
{
    const auto pliega = [] { gConexion->gCnn.Execute(QStringLiteral("DELETE FROM V_MA_BUSQUEDA_PENDIENTE")); };
    pliega();
    MismasFilas(kTextos);
    MismasFilas(kTextos, 4); // up to an ID between the fixture's
    MismasFilas(kTextos, 0, true);
    const auto enLista2 = [](const char *texto) {
        return Filas(kConLista,
                     ArmarBusqueda(QString::fromUtf8(texto), QStringLiteral("Todos"), kCabeceras, {}, {}, {}, kEmbebido).termino);
    };
    EXPECT_EQ(enLista2("2.00"), (std::vector<long>{1, 6})); // 2.00 and 12.00
    // A price saved, a list row moved to another list, an article renamed and another recoded, a price row
    // and an article gone, a price row written before its article.
    gConexion->gCnn.Execute(QStringLiteral(
        "UPDATE V_MA_PRECIOS SET PRECIO1 = 4321.5 WHERE IDLISTA = '   2' AND IDARTICULO = '                     5678';\n"
        "UPDATE V_MA_PRECIOS SET IDLISTA = '   3' WHERE IDLISTA = '   2' AND IDARTICULO = '                     1234';\n"
        "UPDATE V_MA_ARTICULOS SET Descripcion = 'SODA' WHERE ID = 4;\n"
        "UPDATE V_MA_ARTICULOS SET IdArticulo = '                    55555' WHERE ID = 6;\n"
        "DELETE FROM V_MA_PRECIOS WHERE IDLISTA = '   2' AND IDARTICULO = '                      777';\n"
        "DELETE FROM V_MA_ARTICULOS WHERE ID = 3;\n"
        "INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, PRECIO1) VALUES ('   2', 'V', '                     4040', 98.7);\n"
        "INSERT INTO V_MA_ARTICULOS (ID, IdArticulo, Descripcion, IdUnidad, PRECIO1) "
        "VALUES (40, '                     4040', 'TURRON', '  UD', 1.25);\n"));
    // Noted, then folded.
    const QStringList textos = kTextos + QStringList{QStringLiteral("4321.5"), QStringLiteral("SODA"), QStringLiteral("PAN"),
                                                     QStringLiteral("2468"), QStringLiteral("55555"), QStringLiteral("ABC-77"),
                                                     QStringLiteral("98.7"), QStringLiteral("TURRON"), QStringLiteral("4040"),
                                                     QStringLiteral("2.00")};
    MismasFilas(textos);
    MismasFilas(textos, 6); // the noted ones too: 4 and 6 in, 40 out
    MismasFilas(textos, 0, true);
    pliega();
    MismasFilas(textos);
    EXPECT_EQ(enLista2("4321.5"), std::vector<long>{2});
    EXPECT_EQ(enLista2("98.7"), std::vector<long>{40});
    EXPECT_EQ(enLista2("2.00"), std::vector<long>{}); // moved, and recoded away from its rows
}

// The matches a probe read, given back by key: keys gone since, repeated or
// also noted give each row once and only the rows the search finds.
TEST_F(BusquedaIndexada, KeysReadBeforeGiveEachRowOnce)
{
    gConexion->gCnn.Execute(QStringLiteral("DELETE FROM V_MA_BUSQUEDA_PENDIENTE"));
    gConexion->gCnn.Execute(QStringLiteral("DELETE FROM V_MA_ARTICULOS WHERE ID = 3;\n"
                                           "UPDATE V_MA_ARTICULOS SET Descripcion = 'ACEITE NUEVO' WHERE ID = 4;\n"));
    const TablaAlias alias;
    const struct {
        const char *texto;
        QList<qint64> claves;
        std::vector<long> filas; // in list 2
    } casos[] = {
        {"ACEI", {3, 3, 4, 999999}, {4}}, // 3 gone, 4 noted and given, 999999 never there
        {"1234", {12345, 1, 1}, {1, 12345}}, // out of order and repeated
        {"Vinos", {}, {2, 6}},            // none given: the category's table still counts
    };
    for (const auto &c : casos) {
        const ConsultaGrilla q(kConLista, {});
        const QString texto = QString::fromUtf8(c.texto);
        const QString like = ArmarBusqueda(texto, QStringLiteral("Todos"), kCabeceras, {}, alias, {}, kEmbebido).termino;
        const QString previo = PrefiltroArticulos(texto, QStringLiteral("Todos"), kCabeceras, alias, q.NombreTabla(), {},
                                                  q.Donde(), 0, c.claves);
        ASSERT_FALSE(previo.isEmpty()) << c.texto;
        const std::vector<long> filas =
            Filas(kConLista, QStringLiteral("(") + previo + QStringLiteral(" AND ") + like + QLatin1Char(')'));
        EXPECT_EQ(filas, c.filas) << c.texto;
    }
}

// Writes are noted and folded into the tables by the next search: found
// while noted and once folded, up to a bound of articles per fold.
TEST_F(BusquedaIndexada, FoldsTheNotedWritesIntoTheTables)
{
    const auto notas = [] { return Ids(QStringLiteral("SELECT count(*) FROM MA_BUSQUEDA_PENDIENTE")).front(); };
    EXPECT_EQ(notas(), 6); // the fixture's articles
    gConexion->gCnn.Execute(QStringLiteral("DELETE FROM V_MA_BUSQUEDA_PENDIENTE"));
    EXPECT_EQ(notas(), 0);
    EXPECT_EQ(Ids(QStringLiteral("SELECT count(*) FROM MA_PRECIOS_BUSQUEDA WHERE MA_PRECIOS_BUSQUEDA MATCH '\"4.00\"'")),
              (std::vector<long>{2})); // list 2 of article 2, list 1 of article 4
    gConexion->gCnn.Execute(QStringLiteral(
        "UPDATE V_MA_PRECIOS SET PRECIO1 = 777.5 WHERE IDLISTA = '   2' AND IDARTICULO = '                     5678';\n"
        "UPDATE V_MA_ARTICULOS SET Descripcion = 'OTRO' WHERE ID = 4;\n"
        "DELETE FROM V_MA_ARTICULOS WHERE ID = 3;\n"));
    EXPECT_EQ(notas(), 3);
    const QStringList textos = kTextos + QStringList{QStringLiteral("777.5"), QStringLiteral("OTRO"), QStringLiteral("4.00")};
    MismasFilas(textos);
    // A search box's search folds them.
    QvDbGrid g;
    g.setSql(kConLista);
    g.setFind(2);
    g.LoadQvDBGrid();
    g.CboFiltroCampo->setCurrentIndex(0);
    g.txtBuscar->setText(QStringLiteral("777.5"));
    g.Toolbar1_ButtonClick(QStringLiteral("BUSCAR"));
    EXPECT_EQ(g.TotalRegistros(), 1);
    EXPECT_EQ(notas(), 0);
    MismasFilas(textos);
    // More notes than one fold takes: the rest stay noted, and found.
    for (int i = 0; i < 20010; i += 500) {
        QStringList filas;
        for (int k = i; k < std::min(i + 500, 20010); ++k)
            filas << QStringLiteral("(%1)").arg(100000 + k);
        gConexion->gCnn.Execute(QStringLiteral("INSERT INTO MA_BUSQUEDA_PENDIENTE (ID) VALUES ") + filas.join(QLatin1Char(',')));
    }
    gConexion->gCnn.Execute(QStringLiteral("UPDATE V_MA_ARTICULOS SET Descripcion = 'ULTIMO' WHERE ID = 12345;"));
    gConexion->gCnn.Execute(QStringLiteral("DELETE FROM V_MA_BUSQUEDA_PENDIENTE"));
    EXPECT_EQ(notas(), 11); // the 20000 lowest folded
    MismasFilas(kTextos + QStringList{QStringLiteral("ULTIMO")});
}

// A fold of many noted articles (after a large import) takes seconds: the
// window stays alive with the grid's cancel, a cancel rolls the fold back
// and runs no search, and the next search folds and finds.
TEST_F(BusquedaIndexada, ALongFoldCanBeCancelled)
{
    const auto notas = [] { return Ids(QStringLiteral("SELECT count(*) FROM MA_BUSQUEDA_PENDIENTE")).front(); };
    ASSERT_EQ(notas(), 6);
    // Each folded note walks a long series: seconds for the fold.
    gConexion->gCnn.Execute(QStringLiteral(
        "CREATE VIEW V_LENTA AS WITH C (X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 5000000) "
        "SELECT X FROM C"));
    gConexion->gCnn.Execute(
        QStringLiteral("CREATE TRIGGER TB_LENTO ON MA_BUSQUEDA_PENDIENTE AFTER DELETE AS SELECT COUNT(*) FROM V_LENTA"));
    QvDbGrid g;
    g.setSql(kConLista);
    g.setFind(2);
    g.LoadQvDBGrid();
    const long total = g.TotalRegistros();
    g.CboFiltroCampo->setCurrentIndex(0);
    g.txtBuscar->setText(QStringLiteral("vino"));
    QElapsedTimer reloj;
    qint64 pulsado = -1;
    bool aLaVista = false;
    QTimer::singleShot(300, [&] {
        pulsado = reloj.elapsed();
        aLaVista = !g.CmdCancel->isHidden() && g.CmdCancel->isEnabled();
        g.CmdCancel->click();
    });
    reloj.start();
    g.Toolbar1_ButtonClick(QStringLiteral("BUSCAR"));
    ASSERT_GE(pulsado, 0) << "no event was processed during the fold";
    EXPECT_TRUE(aLaVista);
    EXPECT_LT(reloj.elapsed() - pulsado, 1500) << "the cancel did not stop the fold";
    EXPECT_TRUE(g.CmdCancel->isHidden());
    EXPECT_EQ(notas(), 6);
    EXPECT_EQ(g.TotalRegistros(), total);
    EXPECT_EQ(g.FiltroBusqueda(), QString());
    EXPECT_EQ(g.txtBuscar->text(), QStringLiteral("vino")); // kept, to search again
    gConexion->gCnn.Execute(QStringLiteral("DROP TRIGGER TB_LENTO"));
    g.Toolbar1_ButtonClick(QStringLiteral("BUSCAR"));
    EXPECT_EQ(notas(), 0);
    EXPECT_EQ(g.TotalRegistros(), 3); // "vino tinto" and the two of the category "Vinos"
}

TEST_F(BusquedaIndexada, StandsForTheSearchOnlyWhereItHoldsEveryRow)
{
    const TablaAlias alias;
    const QString fuente = QStringLiteral("VT_PLANILLA_PRECIOS_RESUMIDO");
    const QString lista2 = QStringLiteral("IDLISTA='   2'");
    EXPECT_FALSE(PrefiltroArticulos(QStringLiteral("vino"), QStringLiteral("Todos"), kCabeceras, alias, fuente, {}, lista2)
                     .isEmpty());
    EXPECT_FALSE(PrefiltroArticulos(QStringLiteral("vino"), QStringLiteral("Todos"), kCabeceras, alias,
                                    QStringLiteral("[dbo].[VT_PLANILLA_PRECIOS_RESUMIDOSINLISTA]"), {}, {})
                     .isEmpty());
    const struct {
        const char *texto, *campo, *fuente, *clave, *donde;
    } casos[] = {
        {"vi", "Todos", "VT_PLANILLA_PRECIOS_RESUMIDO", "", "IDLISTA='   2'"},            // no trigram
        {"  vi ", "Todos", "VT_PLANILLA_PRECIOS_RESUMIDO", "", "IDLISTA='   2'"},         // nor with its blanks
        {"ñú_ñá", "Todos", "VT_PLANILLA_PRECIOS_RESUMIDO", "", "IDLISTA='   2'"},         // no 3 between wildcards
        {"a\tbc", "Todos", "VT_PLANILLA_PRECIOS_RESUMIDO", "", "IDLISTA='   2'"},         // control character
        {"vino", "NOMBRELISTA", "VT_PLANILLA_PRECIOS_RESUMIDO", "", "IDLISTA='   2'"},    // a column the tables lack
        {"vino", "PRECIO2", "VT_PLANILLA_PRECIOS_RESUMIDO", "", "IDLISTA='   2'"},        // a price not held
        {"vino", "Todos", "VT_PLANILLA_PRECIOS", "", "IDLISTA='   2'"},                   // another source
        {"vino", "Todos", "VT_PLANILLA_PRECIOS_RESUMIDO", "IDARTICULO", "IDLISTA='   2'"}, // another key
        {"vino", "Todos", "VT_PLANILLA_PRECIOS_RESUMIDO", "", ""},                        // no list named
        {"vino", "Todos", "VT_PLANILLA_PRECIOS_RESUMIDO", "", "IDLISTA='   2' OR 1=1"},   // not one list
        {"vino", "Todos", "VT_PLANILLA_PRECIOS_RESUMIDO", "", "IDLISTA='A  2'"},          // a code not a number
        {"vino", "Todos", "VT_PLANILLA_PRECIOS_RESUMIDO", "", "IDLISTA='2   '"},          // nor aligned as coded
        {"123", "Todos", "VT_PLANILLA_PRECIOS_RESUMIDO", "", "IDLISTA=' 123'"},           // in every row's code
    };
    for (const auto &c : casos)
        EXPECT_TRUE(PrefiltroArticulos(QString::fromUtf8(c.texto), QString::fromUtf8(c.campo),
                                       kCabeceras + QStringList{QStringLiteral("NOMBRELISTA")}, alias,
                                       QString::fromUtf8(c.fuente), QString::fromUtf8(c.clave), QString::fromUtf8(c.donde))
                        .isEmpty())
            << c.texto << " / " << c.campo << " / " << c.fuente << " / " << c.donde;
    // Over all the headers, one the tables lack turns it off too.
    EXPECT_TRUE(PrefiltroArticulos(QStringLiteral("vino"), QStringLiteral("Todos"),
                                   kCabeceras + QStringList{QStringLiteral("COSTO")}, alias, fuente, {}, lista2)
                    .isEmpty());
}

// A file made before the tables held the texts as the LIKE compares them:
// opened, its view is the new one and its articles are noted (found as
// noted), the next search folds them in, and a text NFC changes is found by
// the tables as by the LIKE; opened again, nothing is noted again.
TEST_F(BusquedaIndexada, AFileMadeBeforeTheFoldedTextsIsBroughtUpToDateWhenOpened)
{
    gConexion->gCnn.Execute(QStringLiteral(
        "INSERT INTO V_MA_ARTICULOS (ID, IdArticulo, Descripcion, IdUnidad, PRECIO1) VALUES "
        "(50, '                     5050', 'ZUMO\u037ENARANJA', '  UD', 3);\n"
        "INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, PRECIO1) VALUES ('   2', 'V', '                     5050', 4);\n"));
    gConexion->gCnn.Execute(QStringLiteral("DELETE FROM V_MA_BUSQUEDA_PENDIENTE"));
    gConexion->gCnn.Close();
    const QString archivo = ado::EmbeddedDatabaseFile(home.file(QStringLiteral("data")), QStringLiteral("PRUEBA"));
    const auto nativo = [&](const char *sql) {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(archivo.toUtf8().constData(), &db), SQLITE_OK);
        ado::RegisterSqliteFunctions(db);
        char *error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    };
    // The view and the table as they were made before.
    nativo("DROP VIEW V_MA_ARTICULOS_BUSQUEDA;\n"
           "CREATE VIEW V_MA_ARTICULOS_BUSQUEDA AS\n"
           "SELECT ID, ID || ' ' || trim(IdArticulo) || ' ' || Descripcion || ' ' || trim(IdUnidad) || ' ' ||\n"
           "    COALESCE(TalleDefault, '') || ' ' ||\n"
           "    COALESCE(QV_CONVERT('NVARCHAR(4000)', PRECIO1, NULL, 'money') ||\n"
           "        CASE WHEN instr(QV_CONVERT('NVARCHAR(4000)', PRECIO1, NULL, 'money'), QV_CONVERT('NVARCHAR(4000)', "
           "PRECIO1)) > 0\n"
           "        THEN '' ELSE ' ' || QV_CONVERT('NVARCHAR(4000)', PRECIO1) END, '') AS Texto\n"
           "FROM MA_ARTICULOS;\n"
           "DELETE FROM MA_ARTICULOS_BUSQUEDA;\n"
           "INSERT INTO MA_ARTICULOS_BUSQUEDA (rowid, Texto) SELECT ID, Texto FROM V_MA_ARTICULOS_BUSQUEDA;\n");
    const auto notas = [] { return Ids(QStringLiteral("SELECT count(*) FROM MA_BUSQUEDA_PENDIENTE")).front(); };
    const auto enTabla = [] {
        return Ids(QStringLiteral("SELECT rowid FROM MA_ARTICULOS_BUSQUEDA WHERE MA_ARTICULOS_BUSQUEDA MATCH "
                                  "'\"zumo;naranja\"'"));
    };
    gConexion->OpenServerADODB(false, 3, QString(), true, true);
    ASSERT_TRUE(gConexion->gOpenFlag);
    EXPECT_EQ(notas(), 7);
    const auto busca = [](const char *texto) {
        QvDbGrid g;
        g.setSql(kConLista);
        g.setFind(2);
        g.LoadQvDBGrid();
        g.CboFiltroCampo->setCurrentText(QStringLiteral("DESCRIPCION"));
        g.txtBuscar->setText(QString::fromUtf8(texto));
        g.Toolbar1_ButtonClick(QStringLiteral("BUSCAR"));
        EXPECT_TRUE(g.FiltroBusqueda().contains(QLatin1String("MATCH"))) << qPrintable(g.FiltroBusqueda());
        return g.TotalRegistros();
    };
    EXPECT_EQ(busca("zumo;naranja"), 1);
    EXPECT_EQ(notas(), 0);
    EXPECT_EQ(enTabla(), std::vector<long>{50});
    MismasFilas(kTextos + QStringList{QStringLiteral("zumo;naranja"), QStringLiteral("vino%tinto")});
    gConexion->gCnn.Close();
    gConexion->OpenServerADODB(false, 3, QString(), true, true);
    EXPECT_EQ(notas(), 0);
    EXPECT_EQ(busca("umo;nar"), 1);
}

// Texts that hold control characters (a NUL, which ends a text for the
// trigram tokenizer, among them) and brackets, searched with the LIKE's
// sets, negated sets, ranges, % and _ around them: the search box shows
// the rows of the plain LIKE on every road the grid reads a search by
// (plain, the matches by key, up to a bound, the whole match list), which
// hosts with a small, a middle and a large TOP take in turn.
TEST_F(BusquedaIndexada, EveryTextFindsTheRowsOfItsLikeOnEveryRoad)
{
    const char *const descripciones[] = {
        "'ZUMO' + CHAR(0) + 'NARANJA ROJA'", "'TAB' + CHAR(9) + 'ULADO ROJO'", "'LINEA' + CHAR(10) + CHAR(13) + 'NUEVA'",
        "'UNO' + CHAR(1) + 'DOS' + CHAR(31) + 'TRES' + CHAR(127) + 'CUATRO'", "'CAJA [X] ROJA'", "'CAJA X] AZUL'",
        "'[]] CIERRE'", "'A^B ACENTO'", "'ABC-DEF'", "CHAR(0) + 'CERO DELANTE'",
    };
    QString filas;
    for (int i = 0; i < 600; ++i) {
        const int id = 200 + i;
        // every fifth code holds a NUL too
        const QString codigo = i % 5 == 0 ? QStringLiteral("'QVX' + CHAR(0) + '%1'").arg(id) : QStringLiteral("'QVX%1'").arg(id);
        filas += QStringLiteral("INSERT INTO V_MA_ARTICULOS (ID, IdArticulo, Descripcion, IdUnidad, PRECIO1) "
                                "VALUES (%1, %2, %3, '  UD', 3);\n"
                                "INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, PRECIO1) VALUES ('   2', 'V', %2, 4);\n")
                     .arg(id)
                     .arg(codigo, QString::fromLatin1(descripciones[i % std::size(descripciones)]));
    }
    gConexion->gCnn.Execute(filas);
    ASSERT_EQ(Ids(QStringLiteral("SELECT count(*) FROM V_MA_ARTICULOS WHERE Descripcion LIKE 'ZUMO%' AND LEN(Descripcion) = 17")),
              std::vector<long>{60}); // the NUL is stored
    gConexion->gCnn.Execute(QStringLiteral("DELETE FROM V_MA_BUSQUEDA_PENDIENTE"));
    const char *const textos[] = {
        "naranja", "ja roja", "zumo",     "ulado",   "nueva",   "cuatro",     "tres",      "cero delante",
        "[]]",     "[^x]]",   "[a-c]]",   "x]",      "[x]",     "[]] ci",     "%]%",       "_]",
        "[n]aranja", "nar[^b]nja", "na[q-s]anja", "c[^]]erre", "roj_", "umo%ranj", "qvx", "qvx%0",
        "vx2", "[q]vx3", "a^b", "[a^]b a", "[^a-c]-def", "c-d",
    };
    // The roads the statements show.
    enum Camino { Llano, PorClaves, Acotado, Entero };
    std::set<Camino> vistos;
    const TablaAlias alias;
    for (const QString &host : {kConLista, kSinLista})
        for (const int top : {3, 40, 2000})
            for (const char *t : textos) {
                const QString texto = QString::fromUtf8(t);
                QString sql = host;
                sql.replace(QLatin1String("TOP 2000"), QStringLiteral("TOP %1").arg(top));
                QvDbGrid g;
                g.setSql(sql);
                g.setPageSize(4000);
                g.setFind(2);
                g.LoadQvDBGrid();
                g.CboFiltroCampo->setCurrentIndex(0);
                g.txtBuscar->setText(texto);
                g.Toolbar1_ButtonClick(QStringLiteral("BUSCAR"));
                const QString like = ArmarBusqueda(texto, QStringLiteral("Todos"), kCabeceras, {}, alias, {}, kEmbebido).termino;
                const ConsultaGrilla q(host, QStringLiteral("ID"));
                const std::vector<long> esperadas =
                    Ids(QStringLiteral("SELECT ID FROM ") + q.Desde() + QStringLiteral(" WHERE ") + q.Condiciones(like) +
                        QStringLiteral(" ORDER BY ID LIMIT %1").arg(top));
                std::vector<long> mostradas;
                for (int r = 1; r < g.MsFlexGrid->Rows(); ++r)
                    if (!g.MsFlexGrid->TextMatrix(r, 1).isEmpty())
                        mostradas.push_back(g.MsFlexGrid->TextMatrix(r, 1).toLong());
                const std::string donde = std::string(t) + " TOP " + std::to_string(top) + " in " + host.toStdString();
                EXPECT_EQ(mostradas, esperadas) << donde;
                EXPECT_EQ(g.TotalRegistros(), long(esperadas.size())) << donde;
                const QString &u = g.UltimaSentencia();
                vistos.insert(!u.contains(QLatin1String("_BUSQUEDA")) ? Llano
                              : u.contains(QLatin1String("rowid <= "))  ? Acotado
                              : u.contains(QLatin1String("MA_ARTICULOS_BUSQUEDA MATCH")) ? Entero
                                                                                        : PorClaves);
            }
    EXPECT_EQ(vistos, (std::set<Camino>{Llano, PorClaves, Acotado, Entero}));
    // Not an agreement on finding nothing: the texts after a NUL are found.
    EXPECT_EQ(Ids(QStringLiteral("SELECT count(*) FROM MA_ARTICULOS_BUSQUEDA WHERE MA_ARTICULOS_BUSQUEDA MATCH "
                                 "'\"naranja roja\"'")),
              std::vector<long>{60});
}

// A file of the version before, whose tables hold the texts up to a NUL:
// opened, only the articles whose texts change are noted again (not every
// article of a large file), and the next search finds them.
TEST_F(BusquedaIndexada, AFileOfTheVersionBeforeNotesOnlyTheTextsThatChange)
{
    gConexion->gCnn.Execute(QStringLiteral(
        "INSERT INTO V_MA_ARTICULOS (ID, IdArticulo, Descripcion, IdUnidad, PRECIO1) VALUES "
        "(50, '                     5050', 'ZUMO' + CHAR(0) + 'NARANJA', '  UD', 3), "
        "(51, '                     5151', 'TAB' + CHAR(9) + 'ULADO', '  UD', 3);\n"
        "INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, PRECIO1) VALUES ('   2', 'V', '                     5050', 4), "
        "('   2', 'V', '                     5151', 4);\n"));
    gConexion->gCnn.Execute(QStringLiteral("DELETE FROM V_MA_BUSQUEDA_PENDIENTE"));
    gConexion->gCnn.Close();
    const QString archivo = ado::EmbeddedDatabaseFile(home.file(QStringLiteral("data")), QStringLiteral("PRUEBA"));
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(archivo.toUtf8().constData(), &db), SQLITE_OK);
    ado::RegisterSqliteFunctions(db);
    // Its view held the texts as the LIKE compares them, controls and all.
    char *error = nullptr;
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TEMP TABLE QV_VISTA AS SELECT replace(sql, 'QV_SEARCH_TEXT(', 'QV_LIKE_TEXT(') AS sql "
                           "FROM sqlite_master WHERE name = 'V_MA_ARTICULOS_BUSQUEDA';"
                           "DROP VIEW V_MA_ARTICULOS_BUSQUEDA;",
                           nullptr, nullptr, &error),
              SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT sql FROM QV_VISTA", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    const std::string vista = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    EXPECT_EQ(sqlite3_exec(db, (vista + ";DELETE FROM MA_ARTICULOS_BUSQUEDA;"
                                        "INSERT INTO MA_ARTICULOS_BUSQUEDA (rowid, Texto) SELECT ID, Texto FROM V_MA_ARTICULOS_BUSQUEDA;")
                                   .c_str(),
                           nullptr, nullptr, &error),
              SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    const auto notas = [] { return Ids(QStringLiteral("SELECT ID FROM MA_BUSQUEDA_PENDIENTE ORDER BY ID")); };
    const auto busca = [](const char *texto) {
        QvDbGrid g;
        g.setSql(kConLista);
        g.setFind(2);
        g.LoadQvDBGrid();
        g.CboFiltroCampo->setCurrentIndex(0);
        g.txtBuscar->setText(QString::fromUtf8(texto));
        g.Toolbar1_ButtonClick(QStringLiteral("BUSCAR"));
        EXPECT_TRUE(g.FiltroBusqueda().contains(QLatin1String("MATCH"))) << qPrintable(g.FiltroBusqueda());
        return g.TotalRegistros();
    };
    gConexion->OpenServerADODB(false, 3, QString(), true, true);
    ASSERT_TRUE(gConexion->gOpenFlag);
    EXPECT_EQ(notas(), (std::vector<long>{50, 51}));
    EXPECT_EQ(busca("naranja"), 1);
    EXPECT_EQ(notas(), std::vector<long>{});
    EXPECT_EQ(Ids(QStringLiteral("SELECT rowid FROM MA_ARTICULOS_BUSQUEDA WHERE MA_ARTICULOS_BUSQUEDA MATCH '\"naranja\"'")),
              std::vector<long>{50});
    gConexion->gCnn.Close();
    gConexion->OpenServerADODB(false, 3, QString(), true, true);
    EXPECT_EQ(notas(), std::vector<long>{});
    EXPECT_EQ(busca("ulado"), 1);
}

// Through the search box: the grid sends the narrowed form when the table
// is there and the plain one on a database made before it, with the same rows.
TEST_F(BusquedaIndexada, SearchBoxUsesTheTableWhenThereAndLikeOtherwise)
{
    std::vector<long> antes;
    for (bool tabla : {true, false}) {
        if (!tabla)
            gConexion->gCnn.Execute(QStringLiteral(
                "DROP TRIGGER TB_MA_ARTICULOS_I; DROP TRIGGER TB_MA_ARTICULOS_U; DROP TRIGGER TB_MA_ARTICULOS_D;\n"
                "DROP TRIGGER TB_MA_PRECIOS_I; DROP TRIGGER TB_MA_PRECIOS_U; DROP TRIGGER TB_MA_PRECIOS_D;\n"
                "DROP VIEW V_MA_BUSQUEDA_PENDIENTE; DROP TABLE MA_BUSQUEDA_PENDIENTE; DROP TABLE MA_ARTICULOS_BUSQUEDA;\n"
                "DROP TABLE MA_PRECIOS_BUSQUEDA; DROP VIEW V_MA_ARTICULOS_BUSQUEDA; DROP VIEW V_MA_PRECIOS_BUSQUEDA;\n"));
        QvDbGrid g;
        g.setSql(kConLista);
        g.setPageSize(2);
        g.setFind(2);
        g.LoadQvDBGrid();
        g.CboFiltroCampo->setCurrentIndex(0);
        g.txtBuscar->setText(QStringLiteral("1234"));
        g.Toolbar1_ButtonClick(QStringLiteral("BUSCAR"));
        EXPECT_EQ(g.FiltroBusqueda().contains(QLatin1String("MATCH")), tabla) << qPrintable(g.FiltroBusqueda());
        // Its code, a brand's name and another article's ID.
        const std::vector<long> filas =
            Ids(QStringLiteral("SELECT ID FROM (") + g.SqlExportar() + QStringLiteral(") X ORDER BY ID"));
        EXPECT_EQ(filas, (std::vector<long>{1, 3, 12345})) << qPrintable(g.SqlExportar());
        EXPECT_EQ(g.TotalRegistros(), 3);
        if (!tabla) {
            EXPECT_EQ(filas, antes);
        }
        antes = filas;
    }
}

// A search of more rows than the host's TOP, read on one page: from the
// articles up to where the trigram table finds twice the TOP when they hold
// the TOP's rows, from the whole match list otherwise; in any order but the
// key's, from the whole list. Always the first TOP rows of the LIKE form in
// the page's order.
TEST_F(BusquedaIndexada, ReadsALargeSearchFromTheMatchesItNeeds)
{
    // Articles 100..159 named VINO: those up to 109 have no row in list 2,
    // every fifth from 130 is suspended; 99 is written last (folded by the
    // first search). Articles 2 and 6 are found by their category's name.
    QString filas;
    for (int id = 100; id < 160; ++id) {
        const QString codigo = LiteralSql(QString::number(id * 10).rightJustified(25));
        filas += QStringLiteral("INSERT INTO V_MA_ARTICULOS (ID, IdArticulo, Descripcion, IdUnidad, PRECIO1, Suspendido) "
                                "VALUES (%1, %2, 'VINO %1', '  UD', 3, %3);\n")
                     .arg(id)
                     .arg(codigo)
                     .arg(id >= 130 && id % 5 == 0 ? 1 : 0);
        filas += QStringLiteral("INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, PRECIO1) VALUES ('%1', 'V', %2, 4);\n")
                     .arg(id < 110 ? QStringLiteral("   1") : QStringLiteral("   2"), codigo);
    }
    gConexion->gCnn.Execute(filas);
    gConexion->gCnn.Execute(QStringLiteral("DELETE FROM V_MA_BUSQUEDA_PENDIENTE"));
    const QString nuevo = LiteralSql(QStringLiteral("990").rightJustified(25));
    gConexion->gCnn.Execute(QStringLiteral("INSERT INTO V_MA_ARTICULOS (ID, IdArticulo, Descripcion, IdUnidad) VALUES (99, %1, "
                                           "'VINO NUEVO', '  UD');\n"
                                           "INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, PRECIO1) VALUES ('   2', 'V', "
                                           "%1, 4);\n")
                                .arg(nuevo));
    const auto conTop = [](const QString &host, int top) {
        QString h = host;
        return h.replace(QLatin1String("TOP 2000"), QStringLiteral("TOP %1").arg(top));
    };
    // How the page reads the article texts' matches: up to a bound, by the
    // keys found, or from the whole table.
    enum Forma { Acotada, PorClaves, Entera };
    // Pages smaller than the TOP count the rows first (the count read so
    // too).
    const struct {
        QString host;
        int top;
        const char *texto;
        Forma forma;
        long tam = 4000;
    } casos[] = {
        {kSinLista, 3, "VINO", Acotada},       // the first six matches hold three rows
        {kSinLista, 4, "vino ", Acotada},      // the article written last among them
        {kConLista, 5, "VINO", Entera},        // the first ten hold too few rows of list 2
        {kConLista, 40, "VINO", PorClaves},    // fewer matches than twice the TOP
        {kSinLista, 3, "nada", PorClaves},     // none
        {kConLista, 3, "1234", PorClaves},     // a code, a brand's name and an ID
        {kSinLista, 3, "VINO", Acotada, 2},    // counted up to the bound
        {kConLista, 5, "VINO", Acotada, 2},    // counted again: too few up to the bound
        {kConLista, 6, "VINO", Entera, 5},     // the page too
        {kConLista, 40, "VINO", PorClaves, 7}, // counted by the keys found
    };
    for (const auto &c : casos) {
        QvDbGrid g;
        g.setSql(conTop(c.host, c.top));
        g.setPageSize(c.tam);
        g.setFind(2);
        g.LoadQvDBGrid();
        g.CboFiltroCampo->setCurrentIndex(0);
        g.txtBuscar->setText(QString::fromUtf8(c.texto));
        g.Toolbar1_ButtonClick(QStringLiteral("BUSCAR"));
        const QString like =
            ArmarBusqueda(QString::fromUtf8(c.texto).trimmed(), QStringLiteral("Todos"), kCabeceras, {}, {}, {}, kEmbebido).termino;
        const ConsultaGrilla q(c.host, QStringLiteral("ID"));
        const auto primeras = [&](const char *orden, long filas) {
            return Ids(QStringLiteral("SELECT ID FROM ") + q.Desde() + QStringLiteral(" WHERE ") + q.Condiciones(like) +
                       QStringLiteral(" ORDER BY ID ") + QString::fromLatin1(orden) + QStringLiteral(" LIMIT %1").arg(filas));
        };
        const auto mostradas = [&] {
            std::vector<long> ids;
            for (int r = 1; r < g.MsFlexGrid->Rows(); ++r)
                if (!g.MsFlexGrid->TextMatrix(r, 1).isEmpty())
                    ids.push_back(g.MsFlexGrid->TextMatrix(r, 1).toLong());
            return ids;
        };
        const std::vector<long> esperadas = primeras("", c.top);
        EXPECT_EQ(mostradas(), primeras("", std::min(long(c.top), c.tam))) << c.texto << " TOP " << c.top << " in " << qPrintable(c.host);
        EXPECT_EQ(g.TotalRegistros(), long(esperadas.size())) << c.texto << " TOP " << c.top;
        const QString &u = g.UltimaSentencia();
        EXPECT_EQ(u.contains(QLatin1String("rowid <= ")), c.forma == Acotada) << qPrintable(u);
        EXPECT_EQ(u.contains(QLatin1String("MA_ARTICULOS_BUSQUEDA MATCH")), c.forma != PorClaves) << qPrintable(u);
        if (esperadas.empty())
            continue; // an empty result drops the search
        if (long(esperadas.size()) > c.tam) {
            // The next page from the last row shown.
            g.cmdSiguiente_Click();
            const auto desde = esperadas.begin() + c.tam;
            EXPECT_EQ(mostradas(), std::vector<long>(desde, desde + std::min<long>(c.tam, esperadas.end() - desde)))
                << c.texto << " TOP " << c.top << " page 2";
            g.cmdPrimero_Click();
        }
        // Counted again in descending key order: the TOP's last rows.
        g.MsFlexGrid->setCol(1);
        g.ImgOrdenDesc_Click();
        g.Releer();
        EXPECT_EQ(mostradas(), primeras("DESC", std::min(long(c.top), c.tam))) << c.texto << " TOP " << c.top << " descending";
        EXPECT_EQ(g.TotalRegistros(), long(esperadas.size())) << c.texto << " TOP " << c.top << " descending";
        EXPECT_FALSE(g.UltimaSentencia().contains(QLatin1String("rowid <= "))) << qPrintable(g.UltimaSentencia());
    }
}

} // namespace
