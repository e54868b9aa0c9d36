// The price box shows a net local price (currency converted, internal
// taxes and VAT taken out); a typed price is stored in the terms of each
// column it is written to, so that opening the article again shows what
// was typed. One table of cases, each saved through the form and reopened.
#include "test_frmeditart_base.h"

#include "articles/forms/FrmEditArt.h"
#include "lookup/Lib_ClsCons3.h"
#include "platform/util/UtilControles.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Format.h"
#include "startup/CargaConfiguracion.h"

#include <QCoreApplication>
#include <QLineEdit>

#include <cmath>

namespace {

using util::UtilControles;

struct Caso {
    const char *nombre;
    const char *preparacion;  // statements run on the fixture first
    bool multimoneda;
    const char *lista;        // "" opens the article alone
    const char *clase;        // "" shows the cost
    double mostradoAntes;     // what the box shows before typing
    double tecleado;
    const char *columnaFila;  // the list row's column written ("" none)
    double enFila;
    const char *columnaArticulo; // the article's column written ("" none)
    double enArticulo;
    double tolerancia;        // of the price shown on reopening
};

constexpr double kCentavo = 0.005;
constexpr double kNada = std::numeric_limits<double>::quiet_NaN();

const Caso kCasos[] = {
    // List row with VAT included (21 %), a class other than 1: only the row.
    {"IvaIncluidoOtraClase", "", false, "1", "2", 150 / 1.21, 110, "PRECIO2", 133.1, "PRECIO2", 150, kCentavo},
    // Class 1 writes the row and the article's base price, each in its own
    // terms: the article's prices carry no VAT unless MaestroArticuloConIVA.
    {"Clase1ArticuloSinIva", "", false, "1", "1", 100, 110, "PRECIO1", 133.1, "PRECIO1", 110, kCentavo},
    {"Clase1ArticuloConIva",
     "INSERT INTO TA_CONFIGURACION (Grupo, Clave, Valor) VALUES ('DATOS', 'MaestroArticuloConIVA', 'SI');", false, "1",
     "1", 100, 110, "PRECIO1", 133.1, "PRECIO1", 133.1, kCentavo},
    // An exempt article: the row's price is net as it is.
    {"Exento", "UPDATE MA_ARTICULOS SET Exento = 1;", false, "1", "2", 150, 110, "PRECIO2", 110, "PRECIO2", 150, kCentavo},
    // Internal taxes are put back after the VAT: 100 x 1.21 + 5.
    {"ImpuestosInternos",
     "INSERT INTO TA_CONFIGURACION (Grupo, Clave, Valor) VALUES ('DATOS', 'PreciosFinales', 'SI');"
     "UPDATE MA_ARTICULOS SET Impuestos = 5;",
     false, "1", "2", (150 - 5) / 1.21, 100, "PRECIO2", 126, "PRECIO2", 150, kCentavo},
    // A row in dollars at 25: stored in dollars, VAT included.
    {"MonedaExtranjera",
     "INSERT INTO ta_cotizacion (fecha_hora, Moneda1, moneda2) VALUES ('2020-01-01 00:00:00', 1, 25);"
     "UPDATE MA_ARTICULOS SET Moneda = '   2'; UPDATE MA_PRECIOS SET IDMONEDA = '   2', PRECIO2 = 28.2 WHERE IDLISTA = '   1';",
     true, "1", "2", 28.2 * 25 / 1.21, 121, "PRECIO2", 121 * 1.21 / 25, "PRECIO2", 150, kCentavo},
    // At 1,200 a ten-thousandth of a dollar is 0.0992 shown: the stored
    // value is the nearest one, within half of that step.
    {"MonedaExtranjeraCotizacionAlta",
     "INSERT INTO ta_cotizacion (fecha_hora, Moneda1, moneda2) VALUES ('2020-01-01 00:00:00', 1, 1200);"
     "UPDATE MA_ARTICULOS SET Moneda = '   2'; UPDATE MA_PRECIOS SET IDMONEDA = '   2', PRECIO2 = 28.2 WHERE IDLISTA = '   1';",
     true, "1", "2", 27966.9421, 121, "PRECIO2", 0.1220, "PRECIO2", 150, 0.0992 / 2},
    // Opened without a list: the article's own column of the class, here
    // VAT included through Clase2ConIVA.
    {"SinListaClase2ConIva",
     "INSERT INTO TA_CONFIGURACION (Grupo, Clave, Valor) VALUES ('DATOS', 'Clase2ConIVA', 'SI');", false, "", "2",
     150 / 1.21, 100, "", kNada, "PRECIO2", 121, kCentavo},
    // Without list and class (the grid's Enter key) the box shows the cost:
    // a changed cost is saved there.
    {"SinClaseElCosto", "", false, "", "", 60, 70, "", kNada, "Costo", 70, kCentavo},
};

class PrecioIdaVuelta : public BaseArticulos, public ::testing::WithParamInterface<Caso> {
protected:
    void SetUp() override
    {
        BaseArticulos::SetUp();
        multimoneda_ = gUsaMultilesMonedas;
        gUsaMultilesMonedas = GetParam().multimoneda;
        for (const QString &s : QString::fromLatin1(GetParam().preparacion).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!s.trimmed().isEmpty())
                gConexion->gCnn.Execute(s);
    }
    void TearDown() override
    {
        gUsaMultilesMonedas = multimoneda_;
        Cierra();
        gClsCons3.Libera();
        BaseArticulos::TearDown();
    }
    static void Cierra()
    {
        if (FrmEditArt::Existe())
            FrmEditArt::Instancia().Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static FrmEditArt &Abrir(const QString &lista, const QString &clase)
    {
        FrmEditArt &f = FrmEditArt::Instancia();
        f.ClasePRdef = clase;
        f.ListaDef = lista;
        f.pIdArticulo = QStringLiteral("101");
        f.txtFields(0)->setText(QStringLiteral("101"));
        f.CampoValida(f.txtFields(0));
        return f;
    }
    static QLineEdit *Precio(FrmEditArt &f)
    {
        return UtilControles::Control(f.txtFieldsArray(), UtilControles::IndiceCampo(QStringLiteral("PRECIO1"), f.txtFieldsArray()));
    }
    static double Numero(const QString &t) { return util::UtilTexto::TextoANumero(t); }

private:
    bool multimoneda_ = false;
};

TEST_P(PrecioIdaVuelta, LoTecleadoSeVuelveAVer)
{
    const Caso &c = GetParam();
    const QString lista = QString::fromLatin1(c.lista), clase = QString::fromLatin1(c.clase);
    {
        FrmEditArt &f = Abrir(lista, clase);
        EXPECT_NEAR(Numero(Precio(f)->text()), c.mostradoAntes, 0.0001);
        Precio(f)->setText(vb::Format(c.tecleado));
        f.Brixel1_Click(QStringLiteral("GRABAR"));
        ASSERT_FALSE(f.HayError());
        ASSERT_TRUE(f.pAceptar);
        Cierra();
    }
    if (*c.columnaFila)
        EXPECT_NEAR(Dato(QStringLiteral("SELECT %1 FROM MA_PRECIOS WHERE IDLISTA = '   1' AND IDARTICULO = '%2'")
                             .arg(QString::fromLatin1(c.columnaFila), Cod(QStringLiteral("101"))))
                        .toDouble(),
                    c.enFila, 0.00005);
    EXPECT_NEAR(Dato(QStringLiteral("SELECT %1 FROM MA_ARTICULOS WHERE IDARTICULO = '%2'")
                         .arg(QString::fromLatin1(c.columnaArticulo), Cod(QStringLiteral("101"))))
                    .toDouble(),
                c.enArticulo, 0.00005);
    // The other list keeps its row as it was.
    EXPECT_DOUBLE_EQ(Dato(QStringLiteral("SELECT PRECIO2 FROM MA_PRECIOS WHERE IDLISTA = '   2' AND IDARTICULO = '") +
                          Cod(QStringLiteral("101")) + QLatin1Char('\''))
                         .toDouble(),
                     140);

    FrmEditArt &f = Abrir(lista, clase);
    EXPECT_NEAR(Numero(Precio(f)->text()), c.tecleado, c.tolerancia);
    // Class 1 of a list: the article opened alone shows the same price.
    if (lista == QLatin1String("1") && clase == QLatin1String("1")) {
        Cierra();
        FrmEditArt &g = Abrir(QString(), QStringLiteral("1"));
        EXPECT_NEAR(Numero(Precio(g)->text()), c.tecleado, c.tolerancia);
    }
}

INSTANTIATE_TEST_SUITE_P(Casos, PrecioIdaVuelta, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<Caso> &i) { return std::string(i.param.nombre); });

} // namespace
