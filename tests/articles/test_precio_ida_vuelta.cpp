// The price box shows a net local price (currency converted, internal
// taxes and VAT taken out); a typed price is stored in the terms of each
// column it is written to, so that opening the article again shows what
// was typed. One table of cases, each saved through the form and reopened.
#include "test_frmeditart_base.h"

#include "articles/forms/FrmEditArt.h"
#include "lookup/Lib_ClsCons3.h"
#include "platform/util/UtilControles.h"
#include "platform/util/UtilTexto.h"
#include "platform/ui/Script.h"
#include "platform/vb/Constants.h"
#include "platform/vb/Format.h"
#include "startup/CargaConfiguracion.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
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
        // A price the stored precision cannot keep: the save says what it stored.
        ui::Script script;
        if (c.tolerancia > kCentavo)
            script.expectMsgBox(vb::vbOK, QStringLiteral("no se puede guardar exacto"));
        f.Brixel1_Click(QStringLiteral("GRABAR"));
        script.verify();
        ASSERT_FALSE(f.HayError());
        ASSERT_TRUE(f.pAceptar);
        Cierra();
    }
    if (*c.columnaFila) {
        EXPECT_NEAR(Dato(QStringLiteral("SELECT %1 FROM MA_PRECIOS WHERE IDLISTA = '   1' AND IDARTICULO = '%2'")
                             .arg(QString::fromLatin1(c.columnaFila), Cod(QStringLiteral("101"))))
                        .toDouble(),
                    c.enFila, 0.00005);
    }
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

// A list in dollars at 1,200 with VAT 21: the box shows the net price in
// pesos and its caption says so; a price that a ten-thousandth of a dollar
// can keep reopens as typed, one that it cannot is stored as near as it
// can, and the save says which price that is.
class PrecioEnDolares : public BaseArticulos {
protected:
    QString FixtureArticulos() const override
    {
        return QStringLiteral(
            "INSERT INTO ta_cotizacion (fecha_hora, Moneda1, moneda2) VALUES ('2020-01-01 00:00:00', 1, 1200);\n"
            "UPDATE MA_ARTICULOS SET Moneda = '   2' WHERE IdArticulo = '                      101';\n"
            "UPDATE MA_PRECIOS SET IDMONEDA = '   2', PRECIO1 = 0.1, COSTO = 0.05 WHERE IDLISTA = '   1';\n");
    }
    void SetUp() override
    {
        BaseArticulos::SetUp();
        gUsaMultilesMonedas = true;
    }
    void TearDown() override
    {
        gUsaMultilesMonedas = false;
        if (FrmEditArt::Existe())
            FrmEditArt::Instancia().Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gClsCons3.Libera();
        BaseArticulos::TearDown();
    }
    static FrmEditArt &Abrir()
    {
        FrmEditArt &f = FrmEditArt::Instancia();
        f.ClasePRdef = QStringLiteral("1");
        f.ListaDef = QStringLiteral("1");
        f.pIdArticulo = QStringLiteral("101");
        f.txtFields(0)->setText(QStringLiteral("101"));
        f.CampoValida(f.txtFields(0));
        return f;
    }
    static QLineEdit *Precio(FrmEditArt &f)
    {
        return UtilControles::Control(f.txtFieldsArray(), UtilControles::IndiceCampo(QStringLiteral("PRECIO1"), f.txtFieldsArray()));
    }
    // The caption beside the price box.
    static QString Etiqueta(FrmEditArt &f)
    {
        QLabel *cerca = nullptr;
        for (QLabel *l : f.findChildren<QLabel *>())
            if (l->geometry().top() == Precio(f)->geometry().top() + 2 && l->geometry().right() < Precio(f)->geometry().left())
                cerca = l;
        return cerca ? cerca->text() : QString();
    }
    static double Fila(const char *columna)
    {
        return Dato(QStringLiteral("SELECT %1 FROM MA_PRECIOS WHERE IDLISTA = '   1' AND IDARTICULO = '%2'")
                        .arg(QString::fromLatin1(columna), Cod(QStringLiteral("101"))))
            .toDouble();
    }
};

TEST_F(PrecioEnDolares, LaCajaDiceSusTerminosYElPrecioVuelveComoSeTecleoOSeAvisa)
{
    struct Caso {
        double tecleado;
        double guardado; // the list row's PRECIO1, in dollars with VAT
        double reabierto;
        bool avisa;
    };
    const Caso casos[] = {
        {120, 0.121, 120, false},       // 0.1210 x 1200 / 1.21 = 120.00
        {70, 0.0706, 70.0165, true},    // 70 x 1.21 / 1200 = 0.070583...
    };
    for (const Caso &c : casos) {
        {
            FrmEditArt &f = Abrir();
            EXPECT_EQ(Etiqueta(f), QStringLiteral("Precio Pesos sin IVA"));
            EXPECT_EQ(f.CmbMoneda()->currentText().left(50).trimmed(), QStringLiteral("Dolares"));
            EXPECT_NEAR(util::UtilTexto::TextoANumero(Precio(f)->text()), 0.1 * 1200 / 1.21, 0.0001);
            Precio(f)->setText(vb::Format(c.tecleado));
            ui::Script script;
            if (c.avisa)
                script.expectMsgBox(vb::vbOK, QStringLiteral("se guardó 0.0706 Dolares con IVA, que se mostrará como 70.0165"));
            f.Brixel1_Click(QStringLiteral("GRABAR"));
            script.verify();
            ASSERT_TRUE(f.pAceptar) << c.tecleado;
            f.Unload();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_NEAR(Fila("PRECIO1"), c.guardado, 0.00001) << c.tecleado;
        EXPECT_EQ(Dato(QStringLiteral("SELECT IDMONEDA FROM MA_PRECIOS WHERE IDLISTA = '   1' AND IDARTICULO = '") +
                       Cod(QStringLiteral("101")) + QLatin1Char('\''))
                      .toString(),
                  QStringLiteral("   2"));
        FrmEditArt &f = Abrir();
        EXPECT_NEAR(util::UtilTexto::TextoANumero(Precio(f)->text()), c.reabierto, 0.00005) << c.tecleado;
        f.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gConexion->gCnn.Execute(QStringLiteral("UPDATE MA_PRECIOS SET PRECIO1 = 0.1 WHERE IDLISTA = '   1'"));
    }
}

// Opened without a price class (the grid's Enter key) the price box holds
// the cost and the save stores it there: its caption names the cost, for
// the article shown as for a new one.
TEST_F(PrecioEnDolares, SinClaseLaCajaSeLlamaCosto)
{
    FrmEditArt &f = FrmEditArt::Instancia();
    f.pIdArticulo = QStringLiteral("101");
    f.txtFields(0)->setText(QStringLiteral("101"));
    f.CampoValida(f.txtFields(0));
    EXPECT_EQ(Etiqueta(f), QStringLiteral("Costo Pesos"));
    EXPECT_TRUE(Precio(f)->toolTip().startsWith(QStringLiteral("Costo neto"))) << Precio(f)->toolTip().toStdString();
    f.Brixel1_Click(QStringLiteral("NUEVO"));
    f.CampoValida(f.txtFields(0));
    EXPECT_EQ(Etiqueta(f), QStringLiteral("Costo"));
    // With a class it is the sale price, as designed.
    f.ClasePRdef = QStringLiteral("1");
    f.Brixel1_Click(QStringLiteral("NUEVO"));
    EXPECT_EQ(Etiqueta(f), QStringLiteral("Precio Venta"));
}

// A currency change re-expresses every price of the article and of its
// list row, not only the class the box shows: each keeps its worth.
class CambioDeMoneda : public PrecioEnDolares {
protected:
    QString FixtureArticulos() const override
    {
        return QStringLiteral("INSERT INTO ta_cotizacion (fecha_hora, Moneda1, moneda2) VALUES ('2020-01-01 00:00:00', 1, 25);\n");
    }
};

TEST_F(CambioDeMoneda, TodosLosPreciosConservanSuValor)
{
    FrmEditArt &f = FrmEditArt::Instancia();
    f.ClasePRdef = QStringLiteral("2");
    f.ListaDef = QStringLiteral("1");
    f.pIdArticulo = QStringLiteral("101");
    f.txtFields(0)->setText(QStringLiteral("101"));
    f.CampoValida(f.txtFields(0));
    const QString antes = Precio(f)->text();
    EXPECT_NEAR(util::UtilTexto::TextoANumero(antes), 150 / 1.21, 0.0001);
    f.CmbMoneda()->setCurrentIndex(1);
    f.Brixel1_Click(QStringLiteral("GRABAR"));
    ASSERT_TRUE(f.pAceptar);
    // Pesos to dollars at 25: the list row (with VAT) and the article.
    const QString art = QStringLiteral("FROM MA_ARTICULOS WHERE IDARTICULO = '") + Cod(QStringLiteral("101")) + QLatin1Char('\'');
    struct Columna {
        const char *consulta;
        double valor;
    };
    const Columna columnas[] = {
        {"SELECT PRECIO2 FROM MA_PRECIOS WHERE IDLISTA = '   1' AND IDARTICULO = '%1'", 6},
        {"SELECT PRECIO1 FROM MA_PRECIOS WHERE IDLISTA = '   1' AND IDARTICULO = '%1'", 4.84},
        {"SELECT COSTO FROM MA_PRECIOS WHERE IDLISTA = '   1' AND IDARTICULO = '%1'", 2.4},
        {"SELECT PRECIO1 FROM MA_ARTICULOS WHERE IDARTICULO = '%1'", 4.84},
        {"SELECT PRECIO2 FROM MA_ARTICULOS WHERE IDARTICULO = '%1'", 6},
        {"SELECT Costo FROM MA_ARTICULOS WHERE IDARTICULO = '%1'", 2.4},
        // The other list's row keeps its prices and its currency.
        {"SELECT PRECIO1 FROM MA_PRECIOS WHERE IDLISTA = '   2' AND IDARTICULO = '%1'", 110},
        {"SELECT PRECIO2 FROM MA_PRECIOS WHERE IDLISTA = '   2' AND IDARTICULO = '%1'", 140},
    };
    for (const Columna &c : columnas)
        EXPECT_NEAR(Dato(QString::fromLatin1(c.consulta).arg(Cod(QStringLiteral("101")))).toDouble(), c.valor, 0.00005)
            << c.consulta;
    EXPECT_EQ(Dato(QStringLiteral("SELECT Moneda ") + art).toString(), QStringLiteral("   2"));
    f.Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The same price shows again.
    FrmEditArt &g = FrmEditArt::Instancia();
    g.ClasePRdef = QStringLiteral("2");
    g.ListaDef = QStringLiteral("1");
    g.pIdArticulo = QStringLiteral("101");
    g.txtFields(0)->setText(QStringLiteral("101"));
    g.CampoValida(g.txtFields(0));
    EXPECT_EQ(Precio(g)->text(), antes);
}

// A currency with no rate: a price in it cannot be worked out, so the
// save is refused with a message saying so, and nothing of the change is
// stored (the description typed with it neither).
class MonedaSinCotizacion : public PrecioEnDolares {
protected:
    QString FixtureArticulos() const override
    {
        return QStringLiteral("INSERT INTO ta_cotizacion (fecha_hora, Moneda1, moneda2) VALUES ('2020-01-01 00:00:00', 1, NULL);\n");
    }
    static QString Descripcion()
    {
        return Dato(QStringLiteral("SELECT Descripcion FROM MA_ARTICULOS WHERE IDARTICULO = '") + Cod(QStringLiteral("101")) +
                    QLatin1Char('\''))
            .toString();
    }
};

TEST_F(MonedaSinCotizacion, LaGrabacionSeRechazaSinGuardarNada)
{
    struct Caso {
        const char *nombre;
        const char *preparacion;
        bool cambiaMoneda; // the currency chosen in the form, else a price typed
    };
    const Caso casos[] = {
        {"precio en una moneda sin cotizacion",
         "UPDATE MA_ARTICULOS SET Moneda = '   2'; UPDATE MA_PRECIOS SET IDMONEDA = '   2' WHERE IDLISTA = '   1'", false},
        {"cambio a una moneda sin cotizacion", "", true},
    };
    for (const Caso &c : casos) {
        for (const QString &sql : QString::fromLatin1(c.preparacion).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            gConexion->gCnn.Execute(sql);
        const QString descripcion = Descripcion();
        const double precio = Fila("PRECIO1"), costo = Fila("COSTO");
        {
            FrmEditArt &f = Abrir();
            QLineEdit *desc = UtilControles::Control(
                f.txtFieldsArray(), UtilControles::IndiceCampo(QStringLiteral("descripcion"), f.txtFieldsArray()));
            desc->setText(QStringLiteral("Cambiada"));
            if (c.cambiaMoneda)
                f.CmbMoneda()->setCurrentIndex(1);
            else
                Precio(f)->setText(QStringLiteral("120"));
            ui::Script script;
            script.expectMsgBox(vb::vbOK, QStringLiteral("no tiene cotización"));
            f.Brixel1_Click(QStringLiteral("GRABAR"));
            script.verify();
            EXPECT_FALSE(f.pAceptar) << c.nombre;
            EXPECT_TRUE(f.HayError()) << c.nombre;
            EXPECT_EQ(desc->text(), QStringLiteral("Cambiada")) << c.nombre;
            f.Unload();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_EQ(Descripcion(), descripcion) << c.nombre;
        EXPECT_EQ(Fila("PRECIO1"), precio) << c.nombre;
        EXPECT_EQ(Fila("COSTO"), costo) << c.nombre;
        gConexion->gCnn.Execute(QStringLiteral("UPDATE MA_ARTICULOS SET Moneda = '   1'"));
        gConexion->gCnn.Execute(QStringLiteral("UPDATE MA_PRECIOS SET IDMONEDA = '   1'"));
    }
}

} // namespace

// A new VAT rate (or new internal taxes) typed into the form changes what
// the stored price shows as: the box shows it before the save, and the
// article reopens showing the same. A price typed first stays as typed.
class CambioDeTasa : public PrecioIdaVuelta {};

TEST_P(CambioDeTasa, LaCajaMuestraAntesDeGrabarLoQueSeReabre)
{
    struct Paso {
        const char *nombre;
        const char *campo;
        const char *valor;
        double tecleado; // NaN: the price box is left as shown
        double esperado; // the box after the field is left, and reopened
    };
    const Paso pasos[] = {
        // The list row holds 150 with VAT (class 2): 150 / 1.21, then / 1.105.
        {"tasa reducida", "TasaIVA", "10.5", kNada, 150 / 1.105},
        {"tasa de vuelta", "TasaIVA", "21", kNada, 150 / 1.21},
        // A price typed, then the rate: the typed one is kept.
        {"precio y tasa", "TasaIVA", "10.5", 100, 100},
    };
    for (const Paso &p : pasos) {
        {
            FrmEditArt &f = Abrir(QStringLiteral("1"), QStringLiteral("2"));
            if (!std::isnan(p.tecleado))
                Precio(f)->setText(vb::Format(p.tecleado));
            QLineEdit *caja =
                UtilControles::Control(f.txtFieldsArray(), UtilControles::IndiceCampo(QString::fromLatin1(p.campo), f.txtFieldsArray()));
            ASSERT_NE(caja, nullptr) << p.nombre;
            caja->setText(QString::fromLatin1(p.valor));
            f.CampoValida(caja);
            ASSERT_FALSE(f.HayError()) << p.nombre;
            EXPECT_NEAR(Numero(Precio(f)->text()), p.esperado, 0.00015) << p.nombre;
            f.Brixel1_Click(QStringLiteral("GRABAR"));
            ASSERT_FALSE(f.HayError()) << p.nombre;
            ASSERT_TRUE(f.pAceptar) << p.nombre;
            Cierra();
        }
        FrmEditArt &f = Abrir(QStringLiteral("1"), QStringLiteral("2"));
        EXPECT_NEAR(Numero(Precio(f)->text()), p.esperado, 0.00015) << p.nombre;
        Cierra();
    }
}

const Caso kCasosTasa[] = {kCasos[0]};
INSTANTIATE_TEST_SUITE_P(Casos, CambioDeTasa, ::testing::ValuesIn(kCasosTasa),
                         [](const ::testing::TestParamInfo<Caso> &i) { return std::string(i.param.nombre); });
