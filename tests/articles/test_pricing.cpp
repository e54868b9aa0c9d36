// The list price of an article on a fixture database: a table of articles
// (VAT-inclusive, exempt, internal taxes, currency conversion, cost, the
// master and the base-list fallback), the messages, purchases with their
// discounts and surcharges, the final surcharge and the error tail.
#include "articles/ImporteLista.h"
#include "platform/vb/Conversion.h"
#include "startup/CargaConfiguracion.h"
#include "tests/support/BaseDePrueba.h"

#include <QDateTime>
#include <map>

namespace {

using vb::Moneda;

Moneda D(double v)
{
    return Moneda::FromDouble(v);
}

QString C25(const QString &c)
{
    return c.rightJustified(25, QLatin1Char(' '));
}

// A money value as the test shows it on failure.
std::string S(Moneda m)
{
    return QString::number(m.toDouble(), 'f', 4).toStdString();
}

// Articles of list 1 (sale) and their prices; TasaIVA 21 unless said.
//   code  list PRECIO1 coniva Exento Impuestos IdMoneda COSTO
//   1     121      1     0                              80
//   2     121      1     1
//   3      50      0     0
//   4     121      1     0      5
//   5      10      0     0                  2
//   6      70   Null     0
//   7 (master only: PRECIO1 12.3456, PRECIO2 121)
//   8 (purchase list 2, 'C': COSTO/PRECIO1 100, Dto4 10, Dto5 10, Rec1 10)
//   9 (purchase list 2: 100, FhDtoDesde only, Dto4 50, Dto7 10, Rec2 10)
class Precios : public BaseDePrueba {
protected:
    QString Fixture() const override
    {
        QString s;
        auto art = [&](const char *code, const char *extra = "", const char *vals = "") {
            s += QStringLiteral("INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad, TasaIVA%1) VALUES ('%2', 'Art', "
                                "'   1', 21%3);\n")
                     .arg(QLatin1String(extra), C25(QLatin1String(code)), QLatin1String(vals));
        };
        auto pre = [&](const char *list, const char *tipo, const char *code, const char *cols, const char *vals) {
            s += QStringLiteral("INSERT INTO MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO%1) VALUES ('%2', '%3', '%4'%5);\n")
                     .arg(QLatin1String(cols), QString::fromLatin1(list).rightJustified(4), QLatin1String(tipo),
                          C25(QLatin1String(code)), QLatin1String(vals));
        };
        art("1");
        pre("1", "V", "1", ", PRECIO1, ConIVA, COSTO, IDARTICULOPROVEEDOR", ", 121, 1, 80, 'PROV-1'");
        art("2", ", Exento", ", 1");
        pre("1", "V", "2", ", PRECIO1, ConIVA", ", 121, 1");
        art("3");
        pre("1", "V", "3", ", PRECIO1, ConIVA", ", 50, 0");
        art("4", ", Impuestos", ", 5");
        pre("1", "V", "4", ", PRECIO1, ConIVA", ", 121, 1");
        art("5");
        pre("1", "V", "5", ", PRECIO1, ConIVA, IDMONEDA", ", 10, 0, '2'");
        art("6");
        pre("1", "V", "6", ", PRECIO1", ", 70");
        art("7", ", PRECIO1, PRECIO2, Moneda", ", 12.3456, 121, '   1'");
        art("8", ", Dto4, Dto5, Rec1", ", 10, 10, 10");
        pre("2", "C", "8", ", PRECIO1", ", 100");
        art("9", ", FhDtoDesde, Dto4, Dto7, Rec2", ", '2020-01-01 00:00:00', 50, 10, 10");
        pre("2", "C", "9", ", PRECIO1", ", 100");
        s += QStringLiteral("INSERT INTO ta_cotizacion (fecha_hora, Moneda1, moneda2) VALUES ('2024-01-01 00:00:00', 1, 350);\n");
        return s;
    }

    void SetUp() override
    {
        BaseDePrueba::SetUp();
        Abre(*gConexion);
        gUsaMultilesMonedas = false;
        gCantidadDecimales = QStringLiteral("2");
    }
    void TearDown() override
    {
        gUsaMultilesMonedas = false;
        BaseDePrueba::TearDown();
    }

    void Setting(const char *clave, const char *valor)
    {
        gConexion->gCnn.Execute(QStringLiteral("INSERT INTO TA_CONFIGURACION (Grupo, Clave, Valor) VALUES ('DATOS', '%1', '%2')")
                                    .arg(QLatin1String(clave), QLatin1String(valor)));
    }

    struct Resultado {
        Moneda precio;
        bool tieneIva = false;
        Moneda conIva;
        QString codArtPro;
        Moneda precioLista;
        QString fecha;
    };

    // The call of the edit form's fill (sale, no grid, no surcharge), with
    // sentinels in the outputs so "left unchanged" shows.
    Resultado Venta(const QString &lista, short clase, const QString &codigo, double tasa = 21,
                    const QString &monedaCpte = QStringLiteral("1"), const QString &fecha = QString(), double recargo = 0,
                    Moneda conIvaInicial = D(-1))
    {
        Resultado r;
        r.tieneIva = true;
        r.conIva = conIvaInicial;
        r.fecha = fecha;
        r.precioLista = D(-2);
        QString cod = C25(codigo);
        r.precio = pl.ImporteLista(lista, clase, cod, r.tieneIva, r.conIva, QStringLiteral("V"), tasa, r.fecha, recargo,
                                   monedaCpte, r.codArtPro, r.precioLista, false, nullptr, false);
        return r;
    }

    PrecioLista pl;
};

TEST_F(Precios, ListPricesOfATableOfArticles)
{
    Setting("PreciosFinales", "SI");
    gUsaMultilesMonedas = true;
    struct Case {
        const char *code;
        short clase;
        double tasa;
        const char *monedaCpte;
        double precio;
        bool tieneIva;
        double conIva; // -1: left as the caller had it
    } cases[] = {
        {"1", 1, 21, "1", 100, true, 121},    // VAT taken out
        {"1", 1, 0, "1", 121, true, 121},     // rate 0: divided by 1
        {"2", 1, 21, "1", 121, false, 0},     // exempt
        {"3", 1, 21, "1", 50, true, -1},      // price without VAT: outputs untouched
        {"6", 1, 21, "1", 70, true, -1},      // a Null coniva is not true
        {"4", 1, 21, "1", 95.8678, true, 116}, // internal taxes first: (121 - 5) / 1.21
        {"1", 0, 21, "1", 80, true, -1},      // class 0: the cost, never VAT
        {"5", 1, 21, "1", 3500, true, -1},    // currency 2 at its rate
        {"5", 1, 21, "2", 10, true, -1},      // a foreign-currency document keeps it
        {"5", 1, 21, "", 3500, true, -1},     // an empty document currency is local
    };
    for (const Case &c : cases) {
        const Resultado r = Venta(QStringLiteral("1"), c.clase, QLatin1String(c.code), c.tasa,
                                  QLatin1String(c.monedaCpte), QStringLiteral("15/03/2024 10:00:00"));
        const std::string what = std::string("article ") + c.code + " class " + std::to_string(c.clase);
        EXPECT_EQ(r.precio, D(c.precio)) << what << ": " << S(r.precio);
        EXPECT_EQ(r.tieneIva, c.tieneIva) << what;
        EXPECT_EQ(r.conIva, D(c.conIva)) << what << ": " << S(r.conIva);
    }
    // The list's char(25) column as read, untrimmed.
    EXPECT_EQ(Venta(QStringLiteral("1"), 1, QStringLiteral("1")).codArtPro, QStringLiteral("PROV-1").leftJustified(25));
    EXPECT_EQ(Venta(QStringLiteral("1"), 1, QStringLiteral("3")).codArtPro, QString());
}

TEST_F(Precios, TheListCodeIsAlignedAndQuotedAndTheDateFilled)
{
    // A list typed without its blanks finds the row; an empty date becomes
    // the server's date and time.
    Resultado r = Venta(QStringLiteral("   1"), 1, QStringLiteral("1"));
    EXPECT_EQ(r.precio, D(100));
    EXPECT_FALSE(r.fecha.isEmpty());
    EXPECT_TRUE(vb::IsDate(r.fecha)) << r.fecha.toStdString();

    // A code with a quote is a literal, not SQL.
    ui::Script s;
    s.expectMsgBox(vb::vbOK, QStringLiteral("El Artículo informado no existe!!!"));
    r = Venta(QStringLiteral("1"), 1, QStringLiteral("1' OR '1'='1"));
    EXPECT_EQ(r.precio, Moneda());
}

TEST_F(Precios, MasterPricesFollowTheVatSettings)
{
    Resultado r = Venta(QString(), 1, QStringLiteral("7"));
    EXPECT_EQ(r.precio, D(12.3456));
    EXPECT_FALSE(r.tieneIva);
    EXPECT_EQ(r.conIva, Moneda());

    r = Venta(QString(), 2, QStringLiteral("7"));
    EXPECT_EQ(r.precio, D(121)) << "Clase2ConIVA off";
    Setting("Clase2ConIVA", "si");
    r = Venta(QString(), 2, QStringLiteral("7"));
    EXPECT_EQ(r.precio, D(100));
    EXPECT_TRUE(r.tieneIva);
    EXPECT_EQ(r.conIva, D(121));

    Setting("MaestroArticuloConIVA", "SI");
    r = Venta(QString(), 1, QStringLiteral("7"));
    EXPECT_EQ(r.precio, D(10.2030)) << S(r.precio);
    pl.gDevolucionProveedor = true;
    r = Venta(QString(), 1, QStringLiteral("7"));
    EXPECT_EQ(r.precio, D(12.3456)) << "a supplier return never takes VAT out of the master";
    EXPECT_FALSE(r.tieneIva);
}

TEST_F(Precios, MissingArticlesAndWrongClasses)
{
    ui::Script s;
    s.expectMsgBox(vb::vbOK, QStringLiteral("La Clase de Precio informada no es válida!!!"));
    EXPECT_EQ(Venta(QStringLiteral("1"), 9, QStringLiteral("1")).precio, Moneda());
    s.expectMsgBox(vb::vbOK, QStringLiteral("La Clase de Precio informada no es válida!!!"));
    EXPECT_EQ(Venta(QStringLiteral("1"), -1, QStringLiteral("1")).precio, Moneda());

    // Not in the list, in the master: the base-list price rounded to the
    // configured decimals, VAT outputs untouched.
    bool cerrado = false;
    pl.CerrarCartel = [&] { cerrado = true; };
    s.expectMsgBox(vb::vbOK, QStringLiteral("se tomaran los precios de la lista base"));
    Resultado r = Venta(QStringLiteral("1"), 1, QStringLiteral("7"));
    EXPECT_EQ(r.precio, D(12.35)) << S(r.precio);
    EXPECT_TRUE(r.tieneIva);
    EXPECT_EQ(r.conIva, D(-1));
    EXPECT_TRUE(cerrado) << "the progress notice is closed before the message";

    // Nowhere: no list -> 0 at once; with a list -> 0 after the message.
    s.expectMsgBox(vb::vbOK, QStringLiteral("El Artículo informado no existe!!!"));
    EXPECT_EQ(Venta(QString(), 1, QStringLiteral("404")).precio, Moneda());
    s.expectMsgBox(vb::vbOK, QStringLiteral("El Artículo informado no existe!!!"));
    EXPECT_EQ(Venta(QStringLiteral("1"), 1, QStringLiteral("404")).precio, Moneda());
    const auto boxes = s.msgBoxes();
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Error de Carga!!!"));
    EXPECT_EQ(boxes[0].icon, vb::vbCritical);
    EXPECT_EQ(boxes[2].title, QStringLiteral("Aviso al operador"));
    EXPECT_EQ(boxes[2].icon, vb::vbQuestion);

    // An empty code: nothing read, nothing shown, 0.
    r = Venta(QStringLiteral("1"), 1, QStringLiteral("   "));
    EXPECT_EQ(r.precio, Moneda());
    EXPECT_FALSE(r.fecha.isEmpty());
}

TEST_F(Precios, WithoutMessagesAMissingRowIsZero)
{
    short clase = 1;
    bool tiene = false;
    Moneda conIva, lista;
    QString cod = C25(QStringLiteral("7")), fecha, pro;
    EXPECT_EQ(pl.ImporteLista(QStringLiteral("1"), clase, cod, tiene, conIva, QStringLiteral("V"), 21, fecha, 0,
                              QStringLiteral("1"), pro, lista, false, nullptr, true),
              Moneda());
}

// A grid of the document with one current row.
struct Grilla : GrillaDocumento {
    std::map<long, QString> celdas;
    long Row() const override { return 1; }
    QString TextMatrix(long row, long col) const override
    {
        EXPECT_EQ(row, 1);
        auto it = celdas.find(col);
        return it == celdas.end() ? QString() : it->second;
    }
    void SetTextMatrix(long row, long col, const QString &text) override
    {
        EXPECT_EQ(row, 1);
        celdas[col] = text;
    }
};

class Compras : public Precios {
protected:
    Moneda Compra(const char *codigo, GrillaDocumento *grilla = nullptr, double recargo = 0)
    {
        short clase = 1;
        bool tiene = false;
        QString cod = C25(QLatin1String(codigo)), fecha, pro;
        conIva = Moneda();
        lista = D(-2);
        return pl.ImporteLista(QStringLiteral("2"), clase, cod, tiene, conIva, QStringLiteral("C"), 21, fecha, recargo,
                               QStringLiteral("1"), pro, lista, true, grilla, false);
    }
    Moneda conIva, lista;
};

TEST_F(Compras, DiscountsActOneAfterAnotherThenSurcharges)
{
    // 100 - 10% = 90, - 10% = 81, x 1.10 = 89.10 (window open: no dates).
    EXPECT_EQ(Compra("8"), D(89.10));
    EXPECT_EQ(lista, D(100));

    // The document's three discounts come first, and the row's percentages
    // go back into the grid.
    Grilla g;
    g.celdas[49] = QStringLiteral("10");
    g.celdas[50] = QStringLiteral("10");
    EXPECT_EQ(Compra("8", &g), D(72.171)) << "100 -10% -10% -10% -10% x1.1";
    EXPECT_EQ(g.celdas[52], QStringLiteral("10"));
    EXPECT_EQ(g.celdas[53], QStringLiteral("10"));
    EXPECT_EQ(g.celdas[54], QStringLiteral("0"));
    EXPECT_EQ(g.celdas[58], QStringLiteral("10"));
    EXPECT_EQ(g.celdas[60], QStringLiteral("0"));

    // One date only: Dto4..6 do not apply; Dto7..9 follow NoCalculaDescuentos alone.
    EXPECT_EQ(Compra("9"), D(99)) << "100 -10% (Dto7) x1.10 (Rec2)";
    pl.NoCalculaDescuentos = true;
    EXPECT_EQ(Compra("9"), D(110));
}

TEST_F(Compras, GrossListPriceAndZeroPricesSkipTheAdjustments)
{
    Setting("CompraImporteListaBruto", "SI");
    EXPECT_EQ(Compra("8", nullptr, 5), D(100)) << "no discount, no final surcharge";
    EXPECT_EQ(lista, D(100));

    // Missing from the list with CompraSoloLoDeLista: 0, the message, and
    // Precio_Lista untouched.
    Setting("CompraSoloLoDeLista", "SI");
    ui::Script s;
    s.expectMsgBox(vb::vbOK, QStringLiteral("no existe en la lista de precios especificada"));
    EXPECT_EQ(Compra("1"), Moneda());
    EXPECT_EQ(lista, D(-2));
}

TEST_F(Precios, FinalSurchargeRaisesBothPrices)
{
    // 96.80 with 21% VAT is 80; +5% gives 84 and 101.64.
    gConexion->gCnn.Execute(QStringLiteral("UPDATE MA_PRECIOS SET PRECIO3 = 96.80, ConIVA = 1 WHERE IDARTICULO = '%1'")
                                .arg(C25(QStringLiteral("3"))));
    Resultado r = Venta(QStringLiteral("1"), 3, QStringLiteral("3"), 21, QStringLiteral("1"), QString(), 5);
    EXPECT_EQ(r.precio, D(84));
    EXPECT_EQ(r.conIva, D(101.64));
    r = Venta(QStringLiteral("1"), 3, QStringLiteral("3"), 21, QStringLiteral("1"), QString(), -5);
    EXPECT_EQ(r.precio, D(80)) << "a negative surcharge is ignored";
}

TEST_F(Precios, ARunTimeErrorGoesToTheDialogAndLeavesWithThePriceReached)
{
    // A rate of -100 divides by zero while taking the VAT out.
    ui::Script s;
    s.expectMsgBox(vb::vbAbort, QStringLiteral("ImporteLista"));
    Resultado r = Venta(QStringLiteral("1"), 1, QStringLiteral("1"), -100);
    EXPECT_EQ(r.precio, D(121));
    EXPECT_EQ(r.conIva, D(121)) << "set before the failing division";

    // Ignore goes on with the next step: the surcharge still applies.
    s.expectMsgBox(vb::vbIgnore, QStringLiteral("ImporteLista"));
    r = Venta(QStringLiteral("1"), 1, QStringLiteral("1"), -100, QStringLiteral("1"), QString(), 10);
    EXPECT_EQ(r.precio, D(133.1));
}

TEST(PrecioListaAritmetica, VatAndPercentages)
{
    EXPECT_EQ(PrecioLista::ImporteSinAlicIva(D(121), 21), D(100));
    EXPECT_EQ(PrecioLista::ImporteSinAlicIva(D(100), 10.5), D(90.4977));
    EXPECT_EQ(PrecioLista::ImportePorcentajeDto(D(100), 10), D(10));
    EXPECT_EQ(PrecioLista::ImportePorcentajeDto(D(0), 10), Moneda());
    EXPECT_EQ(PrecioLista::ImportePorcentajeDto(D(100), 0), Moneda());
    EXPECT_EQ(PrecioLista::ImportePorcentajeDto(D(33.33), 7.5), D(2.4998)) << "half to even at 4 decimals";
    EXPECT_THROW(PrecioLista::ImporteSinAlicIva(D(1), -100), vb::ErrorVB);
}

} // namespace
