// The hotel edit form's field events, offscreen: the category lookup from
// the toolbar, Enter on a box, the keys of the season boxes.
#include "tests/articles/CajaRechazada.h"
#include "tests/articles/test_frmeditart_base.h"

#include "hotel/forms/FrmEditArtHotel.h"
#include "lookup/Lib_ClsCons3.h"
#include "lookup/MascarasConsulta.h"
#include "platform/util/UtilControles.h"
#include "platform/util/UtilTexto.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

struct ListaFija : lookup::DialogoLista {
    QStringList *tablas;
    QString respuesta;
    ListaFija(QStringList *t, QString r) : tablas(t), respuesta(std::move(r)) {}
    lookup::ResultadoLista Mostrar(const lookup::ParametrosLista &p) override
    {
        *tablas << p.Sql;
        lookup::ResultadoLista r;
        r.ValorDevuelto = respuesta;
        return r;
    }
};

class CamposHotel : public BaseArticulos {
protected:
    void SetUp() override
    {
        BaseArticulos::SetUp();
        gClsCons3.Libera();
        gClsCons3->gRutaMascaraConsultas = consultas::RutaMascarasDefault();
        gClsCons3->gUsarMascarasConsultas = true;
        CreaConsultasDefault();
        lookup::EstableceDialogoLista([this] { return std::make_unique<ListaFija>(&vistas, respuesta); });
    }
    void TearDown() override
    {
        if (FrmEditArtHotel::Existe())
            FrmEditArtHotel::Instancia().Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        lookup::EstableceDialogoLista({});
        gClsCons3.Libera();
        BaseArticulos::TearDown();
    }
    FrmEditArtHotel &Abrir(const QString &codigo)
    {
        FrmEditArtHotel &f = FrmEditArtHotel::Instancia();
        f.ClasePRdef = QStringLiteral("1");
        f.ListaDef = QStringLiteral("1");
        f.pIdArticulo = codigo;
        f.txtFields(0)->setText(codigo);
        f.CampoValida(f.txtFields(0));
        f.show();
        QApplication::processEvents();
        return f;
    }
    QStringList vistas;
    QString respuesta;
};

TEST_F(CamposHotel, CategoryLookupWritesTheCodeAndItsDescription)
{
    FrmEditArtHotel &f = Abrir(QStringLiteral("101"));
    QLineEdit *rubro = f.txtFields(4);
    ASSERT_EQ(util::DataField(rubro), QStringLiteral("IdRubro"));
    EXPECT_EQ(f.lblDesc(0)->text(), QStringLiteral("Bebidas"));
    rubro->setFocus();
    QApplication::processEvents();
    respuesta = QStringLiteral("   8");
    f.Brixel1_Click(QStringLiteral("CONSULTAR"));
    ASSERT_EQ(vistas.size(), 1);
    EXPECT_TRUE(vistas[0].contains(QStringLiteral("rubros"), Qt::CaseInsensitive));
    EXPECT_EQ(rubro->text(), QStringLiteral("8"));
    EXPECT_EQ(f.lblDesc(0)->text(), QStringLiteral("Lacteos"));
    // Cancelled: nothing written.
    respuesta.clear();
    f.Brixel1_Click(QStringLiteral("CONSULTAR"));
    EXPECT_EQ(rubro->text(), QStringLiteral("8"));
}

TEST_F(CamposHotel, EnterConfirmsAndTheSeasonBoxesReadTheirSeparators)
{
    FrmEditArtHotel &f = Abrir(QStringLiteral("101"));
    QLineEdit *unidad = f.txtFields(5);
    unidad->setFocus();
    QApplication::processEvents();
    unidad->setText(QStringLiteral("KG"));
    QTest::keyClick(unidad, Qt::Key_Return);
    EXPECT_EQ(f.lblDesc(1)->text(), QStringLiteral("Kilogramo"));
    EXPECT_FALSE(unidad->hasFocus());

    QLineEdit *baja = f.txtFields(2);
    baja->setFocus();
    QApplication::processEvents();
    // A second separator stays as typed and the box refuses the number.
    baja->clear();
    QTest::keyClicks(baja, QStringLiteral("12,5,"));
    EXPECT_EQ(baja->text(), QStringLiteral("12,5,"));
    {
        ui::Script s;
        s.expectMsgBox(vb::vbOK, QStringLiteral("es Incorrecto"));
        QTest::keyClick(baja, Qt::Key_Return);
        s.verify();
    }
    EXPECT_EQ(baja->text(), QStringLiteral("12,5,"));
    // A lone comma is the decimal separator.
    baja->clear();
    QTest::keyClicks(baja, QStringLiteral("12,5"));
    QTest::keyClick(baja, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(util::UtilTexto::TextoANumero(baja->text()), 12.5);
}

TEST_F(CamposHotel, EnterAndTabGoThroughTheBoxesAsTheyAreLaidOut)
{
    // The season boxes are not consecutive by index (2, 10, 11, 12): moving
    // by index would take Enter from the low season to the category box,
    // where the next price typed would replace the category's code. The
    // currency beside the season frame comes next, the picture path last.
    FrmEditArtHotel &f = Abrir(QStringLiteral("101"));
    constexpr int kMoneda = -1;
    const struct {
        int desde, hasta;
        bool conEnter; // Enter moves too (the currency list takes only Tab)
    } pasos[] = {{1, 5, true},   {5, 4, true},        {4, 2, true},        {2, 10, true},
                 {10, 11, true}, {11, 12, true},      {12, kMoneda, true}, {kMoneda, 9, false},
                 {9, 8, true},   {8, 7, true},        {7, 6, true}};
    auto control = [&](int i) -> QWidget * {
        return i == kMoneda ? static_cast<QWidget *>(f.CmbMoneda()) : f.txtFields(i);
    };
    for (Qt::Key tecla : {Qt::Key_Return, Qt::Key_Tab}) {
        for (const auto &p : pasos) {
            if (tecla == Qt::Key_Return && !p.conEnter)
                continue;
            QWidget *desde = control(p.desde);
            desde->setFocus();
            QApplication::processEvents();
            ASSERT_TRUE(desde->hasFocus()) << p.desde;
            QTest::keyClick(desde, tecla);
            QApplication::processEvents();
            EXPECT_TRUE(control(p.hasta)->hasFocus())
                << "key " << tecla << " from " << p.desde << " should reach " << p.hasta << " (-1: currency)";
        }
    }
}

TEST_F(CamposHotel, SavingFromAFocusedBoxChecksNothingTheClearedFormShows)
{
    // Clearing the form after the save disables the boxes one by one; the
    // focus passing through them is no leaving by the user.
    FrmEditArtHotel &f = Abrir(QStringLiteral("101"));
    QLineEdit *baja = f.txtFields(2);
    baja->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(baja->hasFocus());
    baja->setText(QStringLiteral("4000.5"));
    ui::Script script;
    f.Brixel1_Click(QStringLiteral("GRABAR"));
    QApplication::processEvents();
    EXPECT_TRUE(script.shown().empty());
    EXPECT_TRUE(f.pAceptar);
    EXPECT_DOUBLE_EQ(Dato("SELECT PRECIO1 FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'").toDouble(), 4000.5);
    EXPECT_TRUE(f.txtFields(0)->isEnabled());
}

// A season box whose formula divides by zero, saved with F2 from the box:
// one message, naming the box as its caption does, and nothing stored.
TEST_F(CamposHotel, F2OnAFormulaDividingByZeroSaysSoOnceByTheBoxsCaption)
{
    FrmEditArtHotel &f = Abrir(QStringLiteral("101"));
    QApplication::setActiveWindow(&f);
    QLineEdit *baja = f.txtFields(2);
    ASSERT_EQ(util::DataField(baja), QStringLiteral("PRECIO1"));
    baja->setFocus();
    QApplication::processEvents();
    baja->selectAll();
    QTest::keyClicks(baja, QStringLiteral("9/0"));
    const double antes = Dato("SELECT PRECIO1 FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'").toDouble();
    ui::Script script;
    script.expectMsgBox(vb::vbOK, QStringLiteral("La fórmula del campo Baja divide por cero"));
    QTest::keyClick(baja, Qt::Key_F2);
    QApplication::processEvents();
    EXPECT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.pending(), 0);
    EXPECT_FALSE(f.pAceptar);
    EXPECT_EQ(baja->text(), QStringLiteral("9/0"));
    EXPECT_TRUE(baja->hasFocus());
    EXPECT_DOUBLE_EQ(Dato("SELECT PRECIO1 FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'").toDouble(), antes);
}

TEST_F(CamposHotel, CajaRechazadaSeCompruebaOtraVezAlDejarla)
{
    FrmEditArtHotel &f = Abrir(QStringLiteral("101"));
    QApplication::setActiveWindow(&f);
    cajarechazada::SeCompruebaOtraVez(f);
}

} // namespace
