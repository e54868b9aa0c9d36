// The edit form as a clerk uses it: what stays on screen when the article
// changes, where the focus goes after the unit box, codes of related
// tables that do not exist, codes a new article may not take, and an
// article opened by an alternative barcode.
#include "test_frmeditart_base.h"

#include "articles/ImagenArticulo.h"
#include "articles/forms/FrmEditArt.h"
#include "lookup/Lib_ClsCons3.h"
#include "platform/controls/Brixel2021.h"
#include "platform/util/UtilControles.h"
#include "platform/ado/FaultInjection.h"
#include "platform/vb/Constants.h"
#include "tests/support/Respondedor.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

namespace {

using util::UtilControles;

class FormEstado : public BaseArticulos {
protected:
    QString FixtureArticulos() const override
    {
        return QStringLiteral("UPDATE MA_ARTICULOS SET CODIGOBARRADUN = '                   DUN101', UD_TTE = '  CJ' "
                              "WHERE IdArticulo = '                      101';\n");
    }
    void TearDown() override
    {
        if (FrmEditArt::Existe())
            FrmEditArt::Instancia().Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gClsCons3.Libera();
        BaseArticulos::TearDown();
    }

    // What the main window does to open an article (again, in the same form).
    static FrmEditArt &Abrir(const QString &codigo, const QString &lista = QString(), const QString &clase = QString())
    {
        FrmEditArt &f = FrmEditArt::Instancia();
        f.ClasePRdef = clase;
        f.ListaDef = lista;
        f.pIdArticulo = codigo;
        f.txtFields(0)->setText(codigo);
        f.CampoValida(f.txtFields(0));
        return f;
    }
    static QLineEdit *Caja(FrmEditArt &f, const char *campo)
    {
        const auto &cajas = f.txtFieldsArray();
        return UtilControles::Control(cajas, UtilControles::IndiceCampo(QString::fromLatin1(campo), cajas));
    }
    // Nothing of an article is on screen.
    static void SinArticulo(FrmEditArt &f, const char *donde)
    {
        EXPECT_EQ(f.lblDesc(0)->text(), QStringLiteral("...")) << donde;
        EXPECT_EQ(f.lblDesc(1)->text(), QStringLiteral("...")) << donde;
        EXPECT_TRUE(f.PicLogoImagen().isNull()) << donde;
        EXPECT_TRUE(f.imglogo().isNull()) << donde;
        EXPECT_EQ(f.CmbMoneda()->currentIndex(), -1) << donde;
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(f.ChkComanda(i)->isChecked()) << donde << " " << i;
        EXPECT_TRUE(Caja(f, "descripcion")->text().isEmpty()) << donde;
    }
};

TEST_F(FormEstado, NadaDelArticuloAnteriorQuedaEnPantalla)
{
    const QString carpeta = Rt_ImgThumbs::RutaAbsoluta(QString::fromLatin1(Rt_ImgThumbs::kCarpetaPorDefecto));
    QDir().mkpath(carpeta);
    QImage img(300, 200, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(carpeta + QStringLiteral("101.jpg"), "JPEG"));
    gConexion->gCnn.Execute(QStringLiteral("UPDATE MA_ARTICULOS SET Moneda = '   9' WHERE IdArticulo = '") + Cod("104") + "'");

    FrmEditArt &f = Abrir(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
    ASSERT_FALSE(f.PicLogoImagen().isNull());
    EXPECT_EQ(f.lblDesc(0)->text(), QStringLiteral("Bebidas"));
    EXPECT_EQ(f.CmbMoneda()->currentIndex(), 0);

    // Another article in the same form: its own picture (none), labels and currency.
    f.ListaDef.clear();
    f.txtFields(0)->setText(QStringLiteral("102"));
    f.CampoValida(f.txtFields(0));
    EXPECT_TRUE(f.PicLogoImagen().isNull());
    EXPECT_TRUE(f.imglogo().isNull());
    EXPECT_EQ(f.lblDesc(0)->text(), QStringLiteral("Lacteos"));
    EXPECT_EQ(f.CmbMoneda()->currentIndex(), 1);
    EXPECT_FALSE(f.ChkComanda(0)->isChecked());

    // A currency the list does not offer: none shown, and a save keeps it stored.
    f.txtFields(0)->setText(QStringLiteral("104"));
    f.CampoValida(f.txtFields(0));
    EXPECT_EQ(f.CmbMoneda()->currentIndex(), -1);
    f.Brixel1_Click(QStringLiteral("GRABAR"));
    ASSERT_FALSE(f.HayError());
    EXPECT_EQ(Dato(QStringLiteral("SELECT Moneda FROM MA_ARTICULOS WHERE IdArticulo = '") + Cod("104") + "'").toString(),
              QStringLiteral("   9"));
    SinArticulo(f, "after GRABAR");

    // Cancel, and the new-article command, reset everything shown.
    Abrir(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
    ASSERT_FALSE(f.PicLogoImagen().isNull());
    {
        ui::Script s;
        s.expectMsgBox(vb::vbYes, QStringLiteral("abandonar la carga"));
        f.Brixel1_Click(QStringLiteral("CANCELAR"));
        s.verify();
    }
    SinArticulo(f, "after CANCELAR");

    Abrir(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
    f.Brixel1_Click(QStringLiteral("NUEVO"));
    SinArticulo(f, "after NUEVO");
    // The new article takes no currency from the one shown before.
    const QString nuevo = f.txtFields(0)->text().trimmed();
    f.CampoValida(f.txtFields(0));
    ASSERT_TRUE(f.EsNuevo());
    SinArticulo(f, "new article");
    Caja(f, "descripcion")->setText(QStringLiteral("Soda"));
    Caja(f, "IdUnidad")->setText(QStringLiteral("UD"));
    f.Brixel1_Click(QStringLiteral("GRABAR"));
    ASSERT_FALSE(f.HayError());
    EXPECT_TRUE(Dato(QStringLiteral("SELECT Moneda FROM MA_ARTICULOS WHERE IdArticulo = '") + Cod(nuevo) + "'").isNull());
}

TEST_F(FormEstado, LaUnidadSoloRetieneElFocoCuandoRechaza)
{
    FrmEditArt &f = Abrir(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
    f.show();
    QApplication::setActiveWindow(&f);
    QLineEdit *unidad = Caja(f, "IdUnidad");
    QLineEdit *descripcion = Caja(f, "descripcion");
    QLineEdit *rubro = Caja(f, "IdRubro");
    unidad->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(unidad->hasFocus());
    unidad->setText(QStringLiteral("KG"));
    // A click on another box takes the focus there.
    QTest::mouseClick(descripcion, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(descripcion->hasFocus());
    EXPECT_EQ(f.lblDesc(1)->text(), QStringLiteral("Kilogramo"));
    // So does Shift+Tab.
    unidad->setFocus();
    QApplication::processEvents();
    QTest::keyClick(unidad, Qt::Key_Backtab, Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_TRUE(rubro->hasFocus());
    // Refused, the box takes the focus back, saying why.
    unidad->setFocus();
    QApplication::processEvents();
    unidad->clear();
    const QString resaltada = unidad->styleSheet();
    // One message per attempt: each click elsewhere is told once, and the
    // box keeps the focus and its highlight.
    for (int intento = 1; intento <= 2; ++intento) {
        ui::Script s;
        s.expectMsgBox(vb::vbOK, QStringLiteral("Debe Informar la Unidad!!!"));
        QTest::mouseClick(descripcion, Qt::LeftButton);
        QApplication::processEvents();
        s.verify();
        EXPECT_TRUE(unidad->hasFocus()) << intento;
        EXPECT_EQ(unidad->styleSheet(), resaltada) << intento;
    }
    // Filled, it lets the focus go.
    QTest::keyClicks(unidad, QStringLiteral("UD"));
    QTest::mouseClick(descripcion, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(descripcion->hasFocus());
}

TEST_F(FormEstado, UnCodigoRelacionadoInexistenteSeRechazaYNoSeGuarda)
{
    FrmEditArt &f = Abrir(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
    QLineEdit *rubro = Caja(f, "IdRubro");
    QLineEdit *unidad = Caja(f, "IdUnidad");
    rubro->setText(QStringLiteral("9999"));
    {
        ui::Script s;
        s.expectMsgBox(vb::vbOK, QStringLiteral("El código 9999 no existe en Rubros."));
        f.CampoValida(rubro);
        s.verify();
    }
    EXPECT_TRUE(f.HayError());
    EXPECT_EQ(f.lblDesc(0)->text(), QString());
    // The save refuses it too: nothing is written.
    {
        ui::Script s;
        s.expectMsgBox(vb::vbOK, QStringLiteral("El código 9999 no existe en Rubros."));
        f.Brixel1_Click(QStringLiteral("GRABAR"));
        s.verify();
    }
    EXPECT_FALSE(f.pAceptar);
    EXPECT_EQ(Dato(QStringLiteral("SELECT IdRubro FROM MA_ARTICULOS WHERE IdArticulo = '") + Cod("101") + "'").toString(),
              QStringLiteral("   7"));
    // A unit that does not exist, likewise; existing codes are saved.
    rubro->setText(QStringLiteral("8"));
    unidad->setText(QStringLiteral("ZZ"));
    {
        ui::Script s;
        s.expectMsgBox(vb::vbOK, QStringLiteral("El código ZZ no existe en Unidades de Medida."));
        f.Brixel1_Click(QStringLiteral("GRABAR"));
        s.verify();
    }
    unidad->setText(QStringLiteral("KG"));
    f.Brixel1_Click(QStringLiteral("GRABAR"));
    EXPECT_TRUE(f.pAceptar);
    EXPECT_EQ(Dato(QStringLiteral("SELECT IdRubro FROM MA_ARTICULOS WHERE IdArticulo = '") + Cod("101") + "'").toString(),
              QStringLiteral("   8"));
    EXPECT_EQ(Dato(QStringLiteral("SELECT IdUnidad FROM MA_ARTICULOS WHERE IdArticulo = '") + Cod("101") + "'").toString(),
              QStringLiteral("  KG"));
}

TEST_F(FormEstado, CodigosQueUnArticuloNuevoNoPuedeTomar)
{
    struct Caso {
        const char *codigo;
        const char *mensaje;
    } casos[] = {
        {"AB\tC", "caracteres de control"},
        {"AB\rC", "caracteres de control"},
        {"AB\nC", "caracteres de control"},
        {"AB\x1b", "caracteres de control"},
        {"1e308*101", "La cantidad 1e308 está fuera de rango."},
        // One past the stored width: cut, it would be the article below.
        {"12345678901234567890123456", "El código no puede tener más de 25 caracteres."},
        {" 1234567890123456789012345678901234567890 ", "El código no puede tener más de 25 caracteres."},
    };
    const QString ancho = QStringLiteral("1234567890123456789012345");
    gConexion->gCnn.Execute(QStringLiteral("INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) VALUES ('") +
                            ancho + QStringLiteral("', 'Codigo de 25', '  UD')"));
    // The form in its browse state, as the new-article command leaves it.
    FrmEditArt &f = Abrir(QStringLiteral("104"));
    f.Brixel1_Click(QStringLiteral("NUEVO"));
    for (const Caso &c : casos) {
        f.txtFields(0)->setText(QString::fromUtf8(c.codigo));
        ui::Script s;
        s.expectMsgBox(vb::vbOK, QString::fromUtf8(c.mensaje));
        f.CampoValida(f.txtFields(0));
        s.verify();
        EXPECT_TRUE(f.HayError()) << c.codigo;
        // Still in the browse state: only the code can be typed.
        EXPECT_TRUE(f.txtFields(0)->isEnabled()) << c.codigo;
        EXPECT_FALSE(Caja(f, "descripcion")->isEnabled()) << c.codigo;
        EXPECT_FALSE(f.EsModificacion()) << c.codigo;
    }
    // Typed key by key (a scanner), the 26th character is kept to be refused.
    f.txtFields(0)->clear();
    f.txtFields(0)->setFocus();
    QTest::keyClicks(f.txtFields(0), ancho + QLatin1Char('6'));
    EXPECT_EQ(f.txtFields(0)->text(), ancho + QLatin1Char('6'));
    // At the width, the article is found.
    f.txtFields(0)->setText(ancho);
    f.CampoValida(f.txtFields(0));
    EXPECT_TRUE(f.EsModificacion());
    EXPECT_EQ(Caja(f, "descripcion")->text(), QStringLiteral("Codigo de 25"));
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM MA_ARTICULOS")), 5);
}

TEST_F(FormEstado, PorBarraAlternativaElFormularioMuestraYGuardaLaUnidadDelArticulo)
{
    // The clerk types the box's barcode into the code box of the open form.
    FrmEditArt &f = Abrir(QStringLiteral("102"), QStringLiteral("2"), QStringLiteral("1"));
    f.txtFields(0)->setText(QStringLiteral("DUN101"));
    f.CampoValida(f.txtFields(0));
    ASSERT_TRUE(f.EsModificacion());
    EXPECT_EQ(f.txtFields(0)->text().trimmed(), QStringLiteral("101"));
    EXPECT_EQ(Caja(f, "IdUnidad")->text().trimmed(), QStringLiteral("UD"));
    f.Brixel1_Click(QStringLiteral("GRABAR"));
    ASSERT_TRUE(f.pAceptar);
    EXPECT_EQ(Dato(QStringLiteral("SELECT IdUnidad FROM MA_ARTICULOS WHERE IdArticulo = '") + Cod("101") + "'").toString(),
              QStringLiteral("  UD"));
}

} // namespace

TEST_F(FormEstado, UnaCargaQueNoPudoLeerSeRehaceAlAbrirElArticulo)
{
    // The currency list is lost to a broken link while the form loads; the
    // form stays loaded, so no later opening loads it again. Opening an
    // article reads what the load could not: the currency is shown and the
    // save goes through, instead of refusing every article of this form.
    testenv::Respondedor r;
    ado::fault::BreakLinkAtStatementContaining(QStringLiteral("TA_MONEDAS"));
    FrmEditArt &f = FrmEditArt::Instancia();
    ASSERT_EQ(f.CmbMoneda()->count(), 0) << "the load's read failed";
    r.cajas.clear();
    FrmEditArt &g = Abrir(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
    ASSERT_EQ(&g, &f) << "the same form, not loaded again";
    ASSERT_EQ(g.CmbMoneda()->count(), 2);
    EXPECT_EQ(g.CmbMoneda()->currentText().right(50).trimmed(), QStringLiteral("1"));
    Caja(g, "PRECIO1")->setText(QStringLiteral("130"));
    g.Brixel1_Click(QStringLiteral("GRABAR"));
    EXPECT_TRUE(g.pAceptar) << r.Titulos().toStdString();
    EXPECT_DOUBLE_EQ(Dato("SELECT PRECIO1 FROM MA_PRECIOS WHERE IDLISTA='   1' AND IDARTICULO='" + Cod("101") + "'").toDouble(),
                     157.3);
    EXPECT_EQ(Dato("SELECT Moneda FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'").toString(), QStringLiteral("   1"));
}

TEST_F(FormEstado, UnaLecturaQueSigueFallandoSigueImpidiendoGuardar)
{
    // While the reads keep failing, opening the article again reads nothing
    // new and the save still refuses, keeping what was typed.
    testenv::Respondedor r;
    ado::fault::BreakLinkAtStatementContaining(QStringLiteral("TA_MONEDAS"));
    FrmEditArt &f = FrmEditArt::Instancia();
    ASSERT_EQ(f.CmbMoneda()->count(), 0);
    ado::fault::BreakLinkAtStatementContaining(QStringLiteral("TA_MONEDAS"));
    Abrir(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
    EXPECT_EQ(f.CmbMoneda()->count(), 0);
    Caja(f, "PRECIO1")->setText(QStringLiteral("130"));
    r.cajas.clear();
    f.Brixel1_Click(QStringLiteral("GRABAR"));
    EXPECT_FALSE(f.pAceptar);
    ASSERT_EQ(r.cajas.size(), 1u) << r.Titulos().toStdString();
    EXPECT_EQ(r.cajas[0].texto, GuardarArticulo::MensajeLecturaFallida());
    EXPECT_EQ(Caja(f, "PRECIO1")->text(), QStringLiteral("130"));
    EXPECT_DOUBLE_EQ(Dato("SELECT PRECIO1 FROM MA_PRECIOS WHERE IDLISTA='   1' AND IDARTICULO='" + Cod("101") + "'").toDouble(),
                     121);
}

TEST_F(FormEstado, UnaCajaDeshabilitadaSeVeDeshabilitadaAunqueHayaTenidoElFoco)
{
    // Browse mode disables the detail boxes: one the operator passed
    // through must not keep an enabled box's white as if it could be typed
    // into.
    FrmEditArt &f = Abrir(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
    f.show();
    QApplication::setActiveWindow(&f);
    QLineEdit *descripcion = Caja(f, "descripcion");
    QLineEdit *cantidad = Caja(f, "CantidadPropuesta");
    QLineEdit *impuestos = Caja(f, "Impuestos");
    auto fondo = [](QLineEdit *t) { return t->grab().toImage().pixelColor(t->width() / 2, t->height() - 4); };
    for (QLineEdit *t : {descripcion, cantidad}) {
        t->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(t->hasFocus());
    }
    impuestos->setFocus();
    QApplication::processEvents();
    const QColor habilitada = fondo(descripcion);
    EXPECT_EQ(habilitada, fondo(Caja(f, "IdUnidad"))) << "left, a box looks like any enabled one";
    {
        ui::Script s;
        s.expectMsgBox(vb::vbYes, QStringLiteral("abandonar"));
        f.Brixel1_Click(QStringLiteral("CANCELAR"));
    }
    QApplication::processEvents();
    ASSERT_FALSE(descripcion->isEnabled());
    ASSERT_FALSE(Caja(f, "IdUnidad")->isEnabled());
    for (QLineEdit *t : {descripcion, cantidad, impuestos})
        EXPECT_EQ(fondo(t), fondo(Caja(f, "IdUnidad"))) << util::DataField(t).toStdString();
    EXPECT_NE(fondo(descripcion), habilitada);
}

// The currency list's items carry their code after 100 blanks, for the form
// to read back: the open list showed the codes too, each at its own place.
// Closed or open, the list draws as one whose items are the descriptions.
TEST_F(FormEstado, LaListaDeMonedasMuestraSoloLaDescripcion)
{
    FrmEditArt &f = Abrir(QStringLiteral("102"), QStringLiteral("2"), QStringLiteral("1"));
    f.show();
    QApplication::setActiveWindow(&f);
    QComboBox *m = f.CmbMoneda();
    ASSERT_EQ(m->count(), 2);
    EXPECT_EQ(m->itemText(1), QStringLiteral("Dolares") + QString(100, QLatin1Char(' ')) + QStringLiteral("2"));
    EXPECT_EQ(m->currentText().right(50).trimmed(), QStringLiteral("2")) << "the form reads the code off the item";
    const auto dibujos = [m] {
        const QImage cerrado = m->grab().toImage();
        m->showPopup();
        QApplication::processEvents();
        const QImage abierto = m->view()->grab().toImage();
        m->hidePopup();
        QApplication::processEvents();
        return std::pair{cerrado, abierto};
    };
    const auto [cerrado, abierto] = dibujos();
    QStringList descripciones;
    for (int i = 0; i < m->count(); ++i)
        descripciones << m->itemText(i).left(50).trimmed();
    const int actual = m->currentIndex();
    m->clear();
    m->addItems(descripciones);
    m->setCurrentIndex(actual);
    const auto [cerradoSolo, abiertoSolo] = dibujos();
    EXPECT_EQ(cerrado, cerradoSolo);
    EXPECT_EQ(abierto.size(), abiertoSolo.size()) << "the open list is as wide as its descriptions need";
    EXPECT_TRUE(abierto == abiertoSolo) << "the open list draws the codes";
}
