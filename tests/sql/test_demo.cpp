// The demo databases: the shape every window relies on, a known article,
// the replication targets, pictures and determinism.
#include "demo/DemoDatabases.h"
#include "tests/support/SqlTestDb.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>

#include <memory>

using sqltest::Db;

namespace {

// Article 5 in its stored form: right-aligned to 25 characters, blanks in front. The queries
// compare text, so the blanks are part of the key.
const char *const kCode5 = "                        5";

// Gives the check digit for a code without its last digit. Weights run 3, 1, 3, 1 from the right,
// so one loop serves both the 12-digit and the 13-digit body. For 779000000005 the sum is 5*3 +
// 9*1 + 7*3 + 7*1 = 52, and the check digit is 8.
QString gs1Check(const QString &digits)
{
    int sum = 0;
    for (int i = 0; i < digits.size(); ++i)
        sum += digits.at(digits.size() - 1 - i).digitValue() * (i % 2 == 0 ? 3 : 1);
    // The outer % 10 matters when the sum is a multiple of 10: 10 - 0 would give the two-character
    // "10" instead of "0".
    return QString::number((10 - sum % 10) % 10);
}

// The demo set is built once and shared by the tests of this suite, which only read it. A test
// that changed a row would alter what the others see, so tests that write make their own TempHome.
class Demo : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The order counts: the paths below come from home, and main can be opened only after its
        // database file has been created.
        home = std::make_unique<testenv::TempHome>();
        ado::DemoOptions o;
        // The pictures are written below this folder; the picture test looks for them in
        // program/Imagenes/ImagenesWeb.
        o.programDir = home->file("program");
        // A fresh text at each call, as the real cipher's nonce gives.
        o.encipher = [n = 0](const QString &plain) mutable { return QStringLiteral("enc:%1:").arg(++n) + plain; };
        ado::CreateDemoDatabases(home->file("data"), o);
        main = std::make_unique<Db>(file(ado::kDemoMainDatabase));
    }
    static void TearDownTestSuite()
    {
        // The connection goes before the folder that holds its file.
        main.reset();
        home.reset();
    }
    // Turns a database name into its path in the shared data folder. It needs home, so it works
    // only between set-up and tear-down.
    static QString file(const char *name)
    {
        return ado::EmbeddedDatabaseFile(home->file("data"), QString::fromLatin1(name));
    }
    static std::unique_ptr<testenv::TempHome> home;
    static std::unique_ptr<Db> main;
};
std::unique_ptr<testenv::TempHome> Demo::home;
std::unique_ptr<Db> Demo::main;

} // namespace

TEST_F(Demo, HasTheArticlesListsAndReferenceRows)
{
    EXPECT_EQ(main->count("SELECT COUNT(*) FROM V_MA_ARTICULOS"), ado::kDemoArticleCount);
    EXPECT_EQ(main->count("SELECT COUNT(*) FROM V_MA_PRECIOSCAB WHERE TIPOLISTA = 'V'"), 4);
    EXPECT_EQ(main->count("SELECT COUNT(*) FROM V_MA_PRECIOSCAB WHERE TIPOLISTA = 'C'"), 1);
    // every article is on the general list, and every list has rows
    EXPECT_EQ(main->count("SELECT COUNT(*) FROM V_MA_PRECIOS WHERE IDLISTA = '   1' AND TIPOLISTA = 'V'"),
              ado::kDemoArticleCount);
    // The list number alone is not enough to match a header to its prices: the type (V or C) is
    // part of the key, so both columns are compared.
    EXPECT_EQ(main->count("SELECT COUNT(*) FROM V_MA_PRECIOSCAB c WHERE NOT EXISTS (SELECT 1 FROM V_MA_PRECIOS p "
                          "WHERE p.IDLISTA = c.IdLista AND p.TIPOLISTA = c.TIPOLISTA)"),
              0);
    // At least four different values per column, so that filtering or grouping by any of them has
    // something to tell apart.
    for (const char *q : {"SELECT COUNT(DISTINCT IdRubro) FROM V_MA_ARTICULOS", "SELECT COUNT(DISTINCT IdTipo) FROM "
                          "V_MA_ARTICULOS", "SELECT COUNT(DISTINCT IdUnidad) FROM V_MA_ARTICULOS",
                          "SELECT COUNT(DISTINCT IdFamilia) FROM V_MA_ARTICULOS"})
        EXPECT_GE(main->count(q), 4) << q;
    // The checks from here to the stock one ask only for at least one row of each special case:
    // second currency, suspended, weighable, extra barcode, equivalence for all, stock above a
    // reorder point. The exact number may change freely.
    EXPECT_GT(main->count("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE Moneda = '   2'"), 0);
    EXPECT_GT(main->count("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE SUSPENDIDO = 1"), 0);
    EXPECT_GT(main->count("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE Pesable = 1"), 0);
    EXPECT_GT(main->count("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE CODIGOBARRA1 IS NOT NULL"), 0);
    EXPECT_GT(main->count("SELECT COUNT(*) FROM S_TA_EQUIV WHERE PARATODOS = 1"), 0);
    EXPECT_GT(main->count("SELECT COUNT(*) FROM STK_MA_ARTICULOS WHERE Stock > PuntoPedido AND PuntoPedido > 0"), 0);
    EXPECT_EQ(main->count("SELECT COUNT(*) FROM ta_cotizacion WHERE moneda2 > 0"), 4);
    EXPECT_EQ(main->count("SELECT COUNT(*) FROM VT_PROVEEDORES WHERE Dada_De_Baja = 0"), 8);
}

// Codes must resolve: every code an article or price row carries names a
// row of its reference table, right-aligned where the program aligns it.
TEST_F(Demo, EveryCodeResolvesAndIsStoredInItsForm)
{
    // Each query counts the rows that break one rule, so the expected answer is 0 for the whole
    // list. A new rule is added as one more query written the same way round. Columns that may be
    // empty are tested with IS NOT NULL first, as an empty code points at nothing.
    const char *orphans[] = {
        "SELECT COUNT(*) FROM V_MA_ARTICULOS a WHERE NOT EXISTS (SELECT 1 FROM V_TA_UNIDAD u WHERE u.IdUnidad = a.IdUnidad)",
        "SELECT COUNT(*) FROM V_MA_ARTICULOS a WHERE NOT EXISTS (SELECT 1 FROM V_TA_RUBROS r WHERE r.IdRubro = a.IdRubro)",
        "SELECT COUNT(*) FROM V_MA_ARTICULOS a WHERE NOT EXISTS (SELECT 1 FROM V_TA_TipoArticulo t WHERE t.IdTipo = a.IdTipo)",
        "SELECT COUNT(*) FROM V_MA_ARTICULOS a WHERE NOT EXISTS (SELECT 1 FROM V_TA_FAMILIAS f WHERE f.IdFamilia = "
        "a.IdFamilia)",
        "SELECT COUNT(*) FROM V_MA_ARTICULOS a WHERE NOT EXISTS (SELECT 1 FROM TA_MONEDAS m WHERE m.CODIGO = a.Moneda)",
        "SELECT COUNT(*) FROM V_MA_ARTICULOS a WHERE a.CuentaProveedor IS NOT NULL AND NOT EXISTS (SELECT 1 FROM "
        "VT_PROVEEDORES p WHERE p.CODIGO = a.CuentaProveedor)",
        "SELECT COUNT(*) FROM V_MA_ARTICULOS a WHERE a.UD_TTE IS NOT NULL AND NOT EXISTS (SELECT 1 FROM V_TA_UNIDAD u "
        "WHERE u.IdUnidad = a.UD_TTE)",
        "SELECT COUNT(*) FROM V_MA_PRECIOS p WHERE NOT EXISTS (SELECT 1 FROM V_MA_ARTICULOS a WHERE a.IdArticulo = "
        "p.IDARTICULO)",
        "SELECT COUNT(*) FROM V_MA_PRECIOS p WHERE NOT EXISTS (SELECT 1 FROM V_MA_PRECIOSCAB c WHERE c.IdLista = "
        "p.IDLISTA AND c.TIPOLISTA = p.TIPOLISTA AND c.Nombre = p.NOMBRE)",
        "SELECT COUNT(*) FROM S_TA_EQUIV e WHERE NOT EXISTS (SELECT 1 FROM V_TA_UNIDAD u WHERE u.IdUnidad = e.IDUNIDAD) "
        "OR NOT EXISTS (SELECT 1 FROM V_TA_UNIDAD u WHERE u.IdUnidad = e.IDUNIDAD_EQUIV)",
        // a family's parent exists and sorts before it
        "SELECT COUNT(*) FROM V_TA_FAMILIAS f WHERE LENGTH(f.IdFamilia) > 2 AND NOT EXISTS (SELECT 1 FROM V_TA_FAMILIAS "
        "p WHERE p.IdFamilia = SUBSTR(f.IdFamilia, 1, LENGTH(f.IdFamilia) - 2))",
        // right-aligned codes: full width, blanks only in front
        "SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE LENGTH(IdArticulo) <> 25 OR LENGTH(IdUnidad) <> 4 OR "
        "LENGTH(IdRubro) <> 4 OR LENGTH(IdTipo) <> 4 OR LENGTH(Moneda) <> 4 OR LENGTH(CodigoBarra) <> 25 OR "
        "SUBSTR(IdArticulo, 25, 1) = ' '",
        "SELECT COUNT(*) FROM V_MA_PRECIOS WHERE LENGTH(IDLISTA) <> 4 OR LENGTH(IDMONEDA) <> 4",
        "SELECT COUNT(*) FROM V_TA_FAMILIAS WHERE LENGTH(IdFamilia) % 2 <> 0 OR IdFamilia LIKE '% %'",
    };
    // The query is printed on failure, since the count alone would not tell which rule was broken.
    for (const char *q : orphans)
        EXPECT_EQ(main->count(q), 0) << q;

    // Barcodes are valid EAN-13 / DUN-14 and unique.
    for (const auto &r : main->rows("SELECT CodigoBarra, CODIGOBARRADUN, CODIGOBARRA1 FROM V_MA_ARTICULOS")) {
        // The DUN code and the extra barcode may be null and are skipped. A null main barcode
        // would be skipped here too, but the DISTINCT count below leaves nulls out and would fall
        // short.
        for (const QVariant &v : r) {
            if (v.isNull())
                continue;
            // Barcodes are stored with blanks in front, which must go before the length and the
            // digits are looked at.
            const QString code = v.toString().trimmed();
            // Stops the test on a wrong length, before the code is split into body and check
            // digit.
            ASSERT_TRUE(code.size() == 13 || code.size() == 14) << code.toStdString();
            EXPECT_EQ(code.right(1), gs1Check(code.left(code.size() - 1))) << code.toStdString();
        }
    }
    EXPECT_EQ(main->count("SELECT COUNT(DISTINCT CodigoBarra) FROM V_MA_ARTICULOS"), ado::kDemoArticleCount);
    // The new-code rule (greatest code starting with a blank, plus one) must
    // see numeric order in text order.
    EXPECT_EQ(main->value("SELECT MAX(IdArticulo) FROM V_MA_ARTICULOS WHERE SUBSTR(IdArticulo, 1, 1) = ' '")
                  .toString()
                  .trimmed(),
              QString::number(ado::kDemoArticleCount));
}

TEST_F(Demo, KnownArticleWithItsPricesInEveryClass)
{
    const auto a = main->rows(QStringLiteral("SELECT Descripcion, IdUnidad, IdRubro, IdTipo, IdFamilia, Moneda, "
                                             "CuentaProveedor, CodigoArtProveedor, CodigoBarra, CODIGOBARRADUN, UD_TTE, "
                                             "Costo, TasaIVA, Exento, Suspendido, RutaImagen FROM V_MA_ARTICULOS "
                                             "WHERE IdArticulo = '%1'").arg(kCode5));
    // Stops here if the article is missing or doubled, as a[0] is read below.
    ASSERT_EQ(a.size(), 1u);
    // The values stand in the order of the SELECT list, and a column added there needs its value
    // here at the same place. Both sides are compared as text, so 21 matches whether the column
    // comes back as a number or as a string.
    const QVariantList expected = {"ACEITE DE OLIVA LA CAMPIÑA 500 ML", "  UD", "   1", "   2", "010101", "   1",
                                   "2001", "                 1-000005", "            7790000000058",
                                   "           17790000000055", "  CJ", 7796.38, 21, 0, 0,
                                   "Imagenes\\ImagenesWeb\\5.bmp"};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(a[0][i].toString(), expected[i].toString()) << i;

    // PRECIO1 to PRECIO8 in order. The article row and its row on the general list must both hold
    // these same eight prices, so a change to one without the other fails below.
    const double prices[8] = {14150.43, 12027.87, 15565.47, 13442.91, 12735.39, 11320.34, 16272.99, 14857.95};
    // No size check of its own: the WHERE is the one already shown to give exactly one row.
    const auto p = main->rows(QStringLiteral("SELECT PRECIO1, PRECIO2, PRECIO3, PRECIO4, PRECIO5, PRECIO6, PRECIO7, "
                                             "PRECIO8 FROM V_MA_ARTICULOS WHERE IdArticulo = '%1'").arg(kCode5));
    const auto l = main->rows(QStringLiteral("SELECT PRECIO1, PRECIO2, PRECIO3, PRECIO4, PRECIO5, PRECIO6, PRECIO7, "
                                             "PRECIO8 FROM VT_MA_PRECIOS_ARTICULOS WHERE IDARTICULO = '%1' AND IDLISTA "
                                             "= '   1' AND TIPOLISTA = 'V'").arg(kCode5));
    ASSERT_EQ(l.size(), 1u);
    for (int c = 0; c < 8; ++c) {
        EXPECT_DOUBLE_EQ(p[0][c].toDouble(), prices[c]) << "class " << c + 1;
        EXPECT_DOUBLE_EQ(l[0][c].toDouble(), prices[c]) << "class " << c + 1;
    }
    // its other lists: the wholesale list cheaper, the purchase list at cost
    EXPECT_DOUBLE_EQ(main->value(QStringLiteral("SELECT PRECIO1 FROM V_MA_PRECIOS WHERE IDLISTA = '   2' AND "
                                                "IDARTICULO = '%1'").arg(kCode5)).toDouble(),
                     12735.39);
    // The purchase list repeats the supplier's article code of the article row, with the same
    // padding.
    EXPECT_EQ(main->value(QStringLiteral("SELECT IDARTICULOPROVEEDOR FROM V_MA_PRECIOS WHERE IDLISTA = '  11' AND "
                                         "TIPOLISTA = 'C' AND IDARTICULO = '%1'").arg(kCode5)).toString(),
              "                 1-000005");
    // count gives the number the query returns, not how many rows there are, so it can read a
    // stock figure directly.
    EXPECT_EQ(main->count(QStringLiteral("SELECT Stock FROM VT_MA_ARTICULOS WHERE IdArticulo = '%1'").arg(kCode5)), 100);
}

TEST_F(Demo, SettingsUsersAndPointsOfSaleAreReady)
{
    const char *keys[] = {"RutaImagenes", "NOM_PCLASE1", "NOM_PCLASE8", "piva", "PIVAREC", "PIVADIF", "PIVADIF1",
                          "PIVADIF2", "CFondo", "MAVE_ListaPr", "MAVE_ClasePr", "ClasePrecioVenta", "UsaConsultaLIKE",
                          "TopConsArt", "SS_Confidencialidad", "HCLASE_ESPECIAL", "Stk_Nivel4", "TIPOEAN",
                          "GRP_Deshabilitado", "GRP_Tipos", "GRP_Base", "CantidadDecimales", "THEME"};
    // Exactly one row per key: 0 would mean a missing setting, 2 a doubled one with no telling
    // which value is read.
    for (const char *k : keys)
        EXPECT_EQ(main->count(QStringLiteral("SELECT COUNT(*) FROM ta_configuracion WHERE CLAVE = '%1'").arg(k)), 1) << k;
    // The key is written in capitals here and as MAVE_ListaPr above. Both must find the row, so
    // keys are matched without regard to case.
    EXPECT_EQ(main->value("SELECT VALOR FROM ta_configuracion WHERE CLAVE = 'MAVE_LISTAPR'").toString(), "   1");
    EXPECT_EQ(main->value("SELECT valoraux FROM ta_configuracion WHERE CLAVE = 'GRP_Tablas'").toString(),
              "|V_MA_ARTICULOS|");
    // no password of any kind is stored in the settings
    EXPECT_EQ(main->count("SELECT COUNT(*) FROM TA_CONFIGURACION WHERE Clave LIKE '%PASS%' AND Valor <> ''"), 0);

    // currencies come back in code order without ORDER BY
    QStringList codes;
    for (const auto &r : main->rows("SELECT * FROM TA_MONEDAS"))
        codes << r[0].toString();
    EXPECT_EQ(codes, QStringList({"   1", "   2", "   3", "   4", "   5"}));

    EXPECT_EQ(main->count("SELECT Administrador FROM ta_usuarios WHERE nombre = 'admin'"), 1);
    EXPECT_EQ(main->count("SELECT Administrador FROM ta_usuarios WHERE nombre = 'VENDEDOR'"), 0);
    // The middle % stands for the running number the test cipher adds, as in enc:1:demo. Its value
    // is left open because it depends on how many texts were enciphered before.
    EXPECT_EQ(main->count("SELECT COUNT(*) FROM TA_USUARIOS WHERE Password LIKE 'enc:%:demo' AND SISTEMA = 'KT412VX'"),
              2);
    // each user enciphered on its own: the same password, two stored texts
    EXPECT_EQ(main->count("SELECT COUNT(DISTINCT Password) FROM TA_USUARIOS"), 2);
    EXPECT_EQ(main->count("SELECT COUNT(*) FROM TA_TAREAS INNER JOIN TA_MENU ON TA_TAREAS.TAREA = TA_MENU.Clave "
                          "WHERE TA_TAREAS.USUARIO = 'VENDEDOR' AND TA_MENU.Proceso LIKE '%maestro_articulos%'"),
              1);

    // The active points of sale each have their database file.
    const auto tpv = main->rows("SELECT Dbname FROM V_TA_TPV WHERE INTERNET = 0 AND BAJA = 0 ORDER BY CODIGO");
    // Makes sure the loop below has two files to look for; with no rows it would pass without
    // checking anything.
    ASSERT_EQ(tpv.size(), 2u);
    for (const auto &r : tpv)
        EXPECT_TRUE(QFileInfo::exists(ado::EmbeddedDatabaseFile(home->file("data"), r[0].toString())));
    EXPECT_EQ(main->count("SELECT COUNT(*) FROM V_TA_TPV WHERE Password IS NOT NULL"), 0);

    Db stats(file(ado::kStatisticsDatabase));
    EXPECT_EQ(stats.value("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'TimeOut'").toString(), "90");
    EXPECT_EQ(stats.count("SELECT COUNT(*) FROM TA_CONFIGURACION WHERE Clave LIKE 'grpass%'"), 0);
}

// The replication copies V_MA_ARTICULOS column by column, so every target
// must list the same columns and already hold the same article rows.
TEST_F(Demo, ReplicationTargetsMatchTheMainDatabase)
{
    // SELECT * takes in every column, so one article compared whole also shows that the column
    // order and the stored values agree.
    const QString article5 = QStringLiteral("SELECT * FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'").arg(kCode5);
    for (const char *name : {ado::kDemoPointOfSale1, ado::kDemoPointOfSale2, ado::kDemoCompanyGroup}) {
        Db target(file(name));
        EXPECT_EQ(target.columns("V_MA_ARTICULOS"), main->columns("V_MA_ARTICULOS")) << name;
        EXPECT_EQ(target.rows(article5), main->rows(article5)) << name;
        EXPECT_EQ(target.count("SELECT Administrador FROM ta_usuarios WHERE nombre = 'ADMIN'"), 1) << name;
        EXPECT_EQ(target.count("SELECT COUNT(*) FROM V_TA_TPV"), 0) << name;
        // A target holds at most kDemoTargetArticleCount articles, or all of them when the demo
        // has fewer. Article 5 has to stay within that limit for the row comparison above.
        EXPECT_EQ(target.count("SELECT COUNT(*) FROM V_MA_ARTICULOS"),
                  std::min(ado::kDemoArticleCount, ado::kDemoTargetArticleCount))
            << name;
    }
}

TEST_F(Demo, PicturesAndThumbnailsAreReadableAndFitTheirBoxes)
{
    const QDir pictures(home->file("program/Imagenes/ImagenesWeb"));
    // Width and height limits in pixels, indexed by the number in the folder name: boxes[0]
    // belongs to thumbs0, boxes[4] to thumbs4.
    const int boxes[5][2] = {{20, 24}, {60, 80}, {100, 120}, {200, 240}, {300, 360}};
    for (const auto &r : main->rows("SELECT IdArticulo, RutaImagen FROM V_MA_ARTICULOS WHERE RutaImagen IS NOT NULL")) {
        const QString code = r[0].toString().trimmed();
        // The stored path is relative and uses backslashes, so the file itself is opened through
        // the pictures folder and the article code.
        EXPECT_EQ(r[1].toString(), QStringLiteral("Imagenes\\ImagenesWeb\\%1.bmp").arg(code));
        const QImage picture(pictures.filePath(code + ".bmp"));
        // QImage is null when the file is missing or cannot be decoded, so this covers both.
        ASSERT_FALSE(picture.isNull()) << code.toStdString();
        for (int t = 0; t < 5; ++t) {
            const QImage thumb(pictures.filePath(QStringLiteral("thumbs%1/%2.bmp").arg(t).arg(code)));
            ASSERT_FALSE(thumb.isNull()) << t;
            // The limit is the smaller of box and picture, so a small picture must not be
            // enlarged. A 640 x 480 picture in the 100 x 120 box may be at most 100 wide and 120
            // high.
            EXPECT_LE(thumb.width(), std::min(boxes[t][0], picture.width()));
            EXPECT_LE(thumb.height(), std::min(boxes[t][1], picture.height()));
            // At least one side must reach its limit, or the thumbnail is smaller than it need be.
            // With 640 x 480 in 100 x 120, a result of 100 x 75 passes by its width.
            EXPECT_TRUE(thumb.width() == std::min(boxes[t][0], picture.width())
                        || thumb.height() == std::min(boxes[t][1], picture.height()))
                << t;
        }
    }
    // Also shows that the loop above really ran over the expected number of pictures.
    EXPECT_EQ(main->count("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE RutaImagen IS NOT NULL"), ado::kDemoPictureCount);
}

// Benchmarks and tests rely on a size parameter that keeps the rows: a
// larger demo starts with exactly the articles of a smaller one.
TEST(DemoData, IsDeterministicAcrossSizes)
{
    testenv::TempHome home;
    // Creates only a main database with demo rows, and gives back its path. No cipher is set,
    // which the last check of this test relies on.
    auto make = [&](const char *name, int count) {
        ado::EmbeddedOptions o;
        o.demoData = true;
        o.articleCount = count;
        const QString path = home.file(name);
        ado::CreateEmbeddedDatabase(path, ado::EmbeddedKind::Main, o);
        return path;
    };
    Db small(make("small.db", 40));
    Db large(make("large.db", 90));
    // Shows that the size was obeyed; two files of equal size would make the comparisons below
    // prove nothing.
    EXPECT_EQ(large.count("SELECT COUNT(*) FROM MA_ARTICULOS"), 90);
    // Rows are compared one by one in the order they arrive, so the order has to be fixed.
    const char *q = "SELECT * FROM MA_ARTICULOS WHERE ID <= 40 ORDER BY ID";
    EXPECT_EQ(small.rows(q), large.rows(q));
    // IDARTICULO is text, so the limit is padded to the full 25 characters; only then does <=
    // follow the numeric order. An article can be on several lists, hence the three sort columns.
    const char *qp = "SELECT * FROM MA_PRECIOS WHERE IDARTICULO <= '                       40' ORDER BY IDLISTA, "
                     "TIPOLISTA, IDARTICULO";
    EXPECT_EQ(small.rows(qp), large.rows(qp));
    // without a cipher the users have no password: the empty one logs in
    EXPECT_EQ(small.count("SELECT COUNT(*) FROM TA_USUARIOS WHERE Password IS NULL"), 2);
}

TEST(DemoData, FirstRunCreatesTheDemoOnce)
{
    testenv::TempHome home;
    ado::DemoOptions o;
    o.articleCount = 10;
    // True means that the set was created by this call, false that one was already there.
    EXPECT_TRUE(ado::EnsureDemoDatabases(home.file("data"), o));
    {
        // The inner block closes this connection before the next call works on the same files.
        Db db(ado::EmbeddedDatabaseFile(home.file("data"), ado::kDemoMainDatabase));
        // The missing article is the mark that tells the old files from new ones. exec gives an
        // empty text when the statement succeeds.
        ASSERT_EQ(db.exec("DELETE FROM MA_ARTICULOS WHERE ID = 1"), "");
    }
    EXPECT_FALSE(ado::EnsureDemoDatabases(home.file("data"), o));
    Db db(ado::EmbeddedDatabaseFile(home.file("data"), ado::kDemoMainDatabase));
    // 10 articles less the deleted one. A set created again would show 10.
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM MA_ARTICULOS"), 9);
}
