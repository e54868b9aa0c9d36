// The edit form's family lookup through the real tree dialog: the family
// found by typing and accepted is written into the box; a cancelled lookup
// leaves the box as it was.
#include "test_frmeditart_base.h"

#include "articles/forms/FrmEditArt.h"
#include "lookup/Lib_ClsCons3.h"
#include "lookup/forms/Lib_FrmCons3Tree.h"
#include "platform/util/UtilControles.h"
#include "tests/support/FormChecks.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using util::UtilControles;

namespace {

class FamiliaDelFormulario : public BaseArticulos {
protected:
    QString FixtureArticulos() const override
    {
        return QStringLiteral("INSERT INTO V_TA_FAMILIAS (IdFamilia, Descripcion) VALUES ('01', 'Bebidas'), "
                              "('0101', 'Gaseosas'), ('010101', 'Colas'), ('010102', 'Limas'), ('0102', 'Aguas'), "
                              "('02', 'Comidas'), ('0201', 'Pastas'), ('0202', 'Carnes'), ('03', 'Limpieza');\n");
    }
    void SetUp() override
    {
        BaseArticulos::SetUp();
        gClsCons3.Libera();
        lookup::InstalaDialogoArbol();
    }
    void TearDown() override
    {
        if (FrmEditArt::Existe())
            FrmEditArt::Instancia().Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        lookup::EstableceDialogoArbol({});
        gClsCons3.Libera();
        BaseArticulos::TearDown();
    }
    // The article opened as the main window opens it, one of its boxes
    // playing the family box (this form designs none).
    QLineEdit *CajaFamilia()
    {
        FrmEditArt &f = FrmEditArt::Instancia();
        f.ClasePRdef = QStringLiteral("1");
        f.ListaDef = QStringLiteral("1");
        f.pIdArticulo = QStringLiteral("101");
        const auto &cajas = f.txtFieldsArray();
        QLineEdit *codigo = UtilControles::Control(cajas, UtilControles::IndiceCampo(QStringLiteral("IDArticulo"), cajas));
        codigo->setText(QStringLiteral("101"));
        f.CampoValida(codigo);
        f.show();
        f.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        QLineEdit *caja = UtilControles::Control(cajas, UtilControles::IndiceCampo(QStringLiteral("CantidadPropuesta"), cajas));
        util::SetTag(caja, QStringLiteral("v_ta_familias"));
        util::SetDataField(caja, QStringLiteral("IdFamilia"));
        return caja;
    }
    static void Consultar(QLineEdit *caja)
    {
        caja->setFocus();
        QApplication::processEvents();
        FrmEditArt::Instancia().Brixel1_Click(QStringLiteral("CONSULTAR"));
    }
};

} // namespace

TEST_F(FamiliaDelFormulario, LaFamiliaElegidaEnElArbolLlegaASuCaja)
{
    QLineEdit *caja = CajaFamilia();
    caja->setText(QStringLiteral("02"));
    ui::Script script;
    script.expectModal(QStringLiteral("Lib_FrmCons3Tree"), [](ui::ModalDialog &d) {
        auto &t = dynamic_cast<Lib_FrmCons3Tree &>(d);
        t.show();
        EXPECT_EQ(t.TreeV->NodeCount(), 10);
        EXPECT_EQ(t.TreeV->Nodes(QStringLiteral("A0102")).Parent().Key(), QStringLiteral("A01"));
        QTest::keyClicks(t.CmbSearch[0]->lineEdit(), QStringLiteral("agu"));
        EXPECT_EQ(t.TreeV->SelectedItem().Text(), QStringLiteral("0102 - Aguas"));
        t.CmdAceptar->click();
    });
    Consultar(caja);
    EXPECT_EQ(caja->text(), QStringLiteral("0102"));
    EXPECT_EQ(gClsCons3->CampoDevuelto, QString());

    script.expectModal(QStringLiteral("Lib_FrmCons3Tree"), [](ui::ModalDialog &d) {
        auto &t = dynamic_cast<Lib_FrmCons3Tree &>(d);
        t.show();
        t.TreeV->setSelectedItem(t.TreeV->Nodes(QStringLiteral("A02")));
        t.CmdCancelar->click();
    });
    Consultar(caja);
    EXPECT_EQ(caja->text(), QStringLiteral("0102"));
}

TEST_F(FamiliaDelFormulario, ElArbolComoLoVeElOperador)
{
    QLineEdit *caja = CajaFamilia();
    ui::Script script;
    script.expectModal(QStringLiteral("Lib_FrmCons3Tree"), [](ui::ModalDialog &d) {
        auto &t = dynamic_cast<Lib_FrmCons3Tree &>(d);
        t.show();
        t.activateWindow();
        QApplication::processEvents();
        EXPECT_TRUE(t.CmbSearch[0]->hasFocus());
        QTest::keyClicks(t.CmbSearch[0]->lineEdit(), QStringLiteral("gas"));
        formchecks::Foto(t, QStringLiteral("Lib_FrmCons3Tree_familias"));
        // The whole screen too, the edit form behind the dialog (a window system only).
        const QString carpeta = qEnvironmentVariable("QV_SCREENSHOT_DIR");
        if (!carpeta.isEmpty() && QGuiApplication::platformName() == QLatin1String("xcb"))
            QGuiApplication::primaryScreen()->grabWindow(0).save(carpeta + QStringLiteral("/FrmEditArt_familia_pantalla.png"));
        EXPECT_EQ(formchecks::Recortes(t).join(QStringLiteral("; ")).toStdString(), "");
        EXPECT_EQ(formchecks::Solapes(t).join(QStringLiteral("; ")).toStdString(), "");
        // The buttons show whole inside the window.
        const QRect botones(t.CmdNueva->mapTo(&t, QPoint(0, 0)), t.CmdNueva->size());
        EXPECT_TRUE(t.rect().contains(botones));
        t.CmdAceptar->click();
    });
    Consultar(caja);
    EXPECT_EQ(caja->text(), QStringLiteral("0101"));
}
