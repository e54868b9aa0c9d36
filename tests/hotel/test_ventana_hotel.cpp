// The main window in hotel mode opens its articles in the hotel edit form.
#include "tests/articles/VentanaDePrueba.h"

#include "articles/forms/FrmEditArt.h"
#include "articles/forms/FrmEditArticulos.h"
#include "grid/forms/QvDbGrid.h"
#include "hotel/forms/FrmEditArtHotel.h"
#include "platform/controls/FlexGrid.h"
#include "platform/util/UtilControles.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Constants.h"
#include "startup/InicioAplicacion.h"
#include "startup/ValoresInicio.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>

namespace {

// The settings in this fixture decide what the test expects: list 2, price class 2, and seasons on
// classes 3, 1 and 8, with the high season left unset so that its default collides. Article 102
// gets distinct prices in columns 3 and 8, so a box bound to the wrong column shows a different
// number.
class VentanaHotel : public BaseVentana {
protected:
    QString FixtureArticulos() const override
    {
        return QStringLiteral(
            "INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, Administrador) VALUES ('ANA', 'kt412vx', 1);\n"
            "INSERT INTO TA_CONFIGURACION (Grupo, Clave, Valor) VALUES ('DATOS', 'MAVE_LISTAPR', ' 2 '), "
            "('DATOS', 'CLASEPRECIOVENTA', '2'), ('DATOS', 'HCLASE_BAJA', '3'), ('DATOS', 'HCLASE_MEDIA', '1'), "
            "('DATOS', 'HCLASE_ESPECIAL', '8');\n"
            "UPDATE MA_ARTICULOS SET PRECIO3 = 230, PRECIO8 = 280, TalleDefault = 'B,X,' "
            "WHERE IdArticulo = '                      102';\n");
    }

    QString ParametroAdicional() const override { return QStringLiteral("HOTEL"); }
    bool ConFormularioHotel() const override { return true; }
    bool ErroresDeScriptFallan() const override { return false; }
};

// Follows one article from the main window's grid to the edit form: choose the list, find the row,
// double click, then read back what the window handed over and what the form loaded.
TEST_F(VentanaHotel, DoubleClickOpensTheRowInTheHotelFormWithItsSeasonsAndDestinations)
{
    ui::Script s;
    FrmEditArticulos &w = FrmEditArticulos::Instancia();
    w.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(w.esHotel);
    w.CmbListas->setCurrentIndex(1);
    w.CmbListas_Click();
    ctl::FlexGrid &g = *w.QvDbGrid1->MsFlexGrid;
    int fila = -1;
    // The search starts at row 1 and compares trimmed text, as the codes are stored padded with
    // blanks. Without a match fila stays at -1 and the ASSERT below ends the test before a row is
    // selected.
    for (int i = 1; i < g.Rows(); ++i)
        if (g.TextMatrix(i, 2).trimmed() == QLatin1String("102"))
            fila = i;
    ASSERT_GT(fila, 0);
    g.setRow(fila);
    // High season defaults to class 3, which low already shows: told once.
    s.expectMsgBox(vb::vbOK, QStringLiteral("HCLASE_ALTA"));
    // The box appears while the form is opening, so its expectation has to be in place before this
    // call.
    w.QvDbGrid1_MsFlexGridDblClick();
    s.verify();

    ASSERT_TRUE(FrmEditArtHotel::Existe());
    // The plain edit form must not have been created along with the hotel one.
    EXPECT_FALSE(FrmEditArt::Existe());
    FrmEditArtHotel &f = FrmEditArtHotel::Instancia();
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.isModal());
    EXPECT_EQ(f.ListaDef, QStringLiteral("2"));
    EXPECT_EQ(f.ClasePRdef, QStringLiteral("2"));
    EXPECT_TRUE(f.EsModificacion());
    QStringList temporadas;
    // Boxes 2, 10, 11 and 12 are the low, mid, high and special seasons. Low is set to 3 and shows
    // 230, mid is set to 1 and shows 200, special is set to 8 and shows 280. High falls back to 3,
    // already taken by low, so its box is bound to pAlta and stays empty.
    for (int i : {2, 10, 11, 12})
        temporadas << util::DataField(f.txtFields(i)) + QLatin1Char('=') + f.txtFields(i)->text();
    EXPECT_EQ(temporadas, (QStringList{QStringLiteral("PRECIO3=230"), QStringLiteral("PRECIO1=200"), QStringLiteral("pAlta="),
                                       QStringLiteral("PRECIO8=280")}));
    QString marcas;
    // Builds one digit per check box. The two entries of TalleDefault, 'B,X,', leave the boxes at
    // 1 and 3 checked, which reads 0101.
    for (int i = 0; i < 4; ++i)
        marcas += f.ChkComanda(i)->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    EXPECT_EQ(marcas, QStringLiteral("0101"));
    // Just the first 50 characters of the entry are compared, whatever follows them in its text.
    EXPECT_EQ(f.CmbMoneda()->currentText().left(50).trimmed(), QStringLiteral("Dolares"));
}

} // namespace
