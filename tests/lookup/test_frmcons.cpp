// The older lookup dialog on the fixture database, opened as a caller
// opens it: columns sized by their longest values, search boxes holding
// each column's distinct values, searching, sorting, choosing one row or
// the ticked rows, cancelling and a statement the database refuses.
#include "BaseConsultas.h"

#include "data/DB_Dll.h"
#include "lookup/forms/FrmCons.h"
#include "platform/util/UtilControles.h"
#include "platform/vb/Constants.h"
#include "startup/forms/Dll_Display.h"
#include "tests/lookup/CancelaAviso.h"
#include "tests/support/FormChecks.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

const QString kRubros = QStringLiteral("SELECT IdRubro, Descripcion FROM TA_Rubros ORDER BY IdRubro");

QStringList Items(QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

QStringList Textos(FrmCons &f)
{
    QStringList out;
    for (int i = 1; i <= f.ListView1->ListItemCount(); ++i)
        out << f.ListView1->ListItems(i).Text();
    return out;
}

} // namespace

class ConsultaAntigua : public BaseConsultas {
protected:
    // The form shown modally by a caller, played by act; its results read afterwards.
    void Muestra(FrmCons &f, std::function<void(FrmCons &)> act)
    {
        ui::Script script;
        script.expectModal(QStringLiteral("FrmCons"), [act](ui::ModalDialog &d) {
            auto &f = dynamic_cast<FrmCons &>(d);
            f.show();
            act(f);
        });
        ui::ShowModal(f);
    }
    int Equis(FrmCons &f, int n) { return QFontMetrics(f.font()).horizontalAdvance(QString(n, QLatin1Char('X'))) * 15; }
};

TEST_F(ConsultaAntigua, ColumnasCajasYBusquedaPorColumna)
{
    FrmCons f;
    f.Sql = kRubros;
    f.CampoDevuelto = QStringLiteral("descripcion");
    Muestra(f, [this](FrmCons &f) {
        ASSERT_EQ(f.ListView1->ColumnHeaderCount(), 2);
        formchecks::Foto(f, QStringLiteral("FrmCons_rubros"));
        // The buttons show whole however narrow the columns (the boxes are as
        // wide as their columns, so their values may be cut).
        for (const QString &r : formchecks::Recortes(f, {QStringLiteral("picFields")}))
            EXPECT_FALSE(r.contains(QStringLiteral("outside"))) << r.toStdString();
        EXPECT_GE(f.Frame1->x(), 0);
        EXPECT_EQ(f.ListView1->ColumnHeaderText(2), QStringLiteral("Descripcion"));
        EXPECT_EQ(Textos(f), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
        // Widths by the longest values: "1" plus six X, "Lacteos" plus two.
        EXPECT_EQ(f.ListView1->ColumnHeaderWidth(1), Equis(f, 1) + Equis(f, 6));
        EXPECT_EQ(f.ListView1->ColumnHeaderWidth(2), Equis(f, 7) + Equis(f, 2));
        EXPECT_EQ(util::DataField(f.CmbSearch[1]), QStringLiteral("Descripcion"));
        EXPECT_EQ(Items(f.CmbSearch[1]), (QStringList{QStringLiteral("Almacen"), QStringLiteral("Bebidas"), QStringLiteral("Lacteos")}));
        EXPECT_EQ(f.CmbSearch[1]->x() * 15, f.ListView1->ColumnHeaderLeft(2));
        // Box 1 searches the descriptions, box 0 the codes.
        f.CmbSearch[1]->setEditText(QStringLiteral("be"));
        EXPECT_EQ(f.ListView1->SelectedItem().SubItems(1), QStringLiteral("Bebidas"));
        f.CmbSearch[1]->setEditText(QStringLiteral("zz"));
        EXPECT_EQ(f.ListView1->SelectedItem().SubItems(1), QStringLiteral("Bebidas"));
        f.CmbSearch[0]->setEditText(QStringLiteral("3"));
        EXPECT_EQ(f.ListView1->SelectedItem().SubItems(1), QStringLiteral("Almacen"));
        // Sorting: the first click descending, then ascending.
        f.ListView1_ColumnClick(2);
        EXPECT_EQ(Textos(f), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
        f.ListView1_ColumnClick(2);
        EXPECT_EQ(Textos(f), (QStringList{QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1")}));
        // Enter in the list accepts the selected row.
        f.ListView1->setFocus();
        QTest::keyClick(f.ListView1, Qt::Key_Return);
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(f.ListView1->ListItemCount(), 0);
    });
    EXPECT_EQ(f.ValorDevuelto.toString(), QStringLiteral("Almacen"));
}

TEST_F(ConsultaAntigua, ColumnaVaciaTomaElAnchoDeSuCampo)
{
    FrmCons f;
    f.Sql = QStringLiteral("SELECT IdArticulo, CuentaProveedor FROM MA_ARTICULOS WHERE IdArticulo = '%1'").arg(R(QStringLiteral("4444")));
    Muestra(f, [this](FrmCons &f) {
        EXPECT_EQ(util::Tag(f.CmbSearch[1]), QString(15, QLatin1Char('X')));
        EXPECT_EQ(f.ListView1->ColumnHeaderWidth(2), Equis(f, 15) + Equis(f, 2));
        EXPECT_EQ(f.CmbSearch[1]->count(), 0);
        f.CmdCancelar->click();
    });
}

// A long text column whose values are all empty: its size is the largest
// there is, and the column takes the width of the widest sized text.
TEST_F(ConsultaAntigua, ColumnaDeTextoLargoVaciaNoDaUnAnchoSinFin)
{
    gConexion->gCnn.Execute(QStringLiteral("INSERT INTO TA_CONFIG_FORM (FORMULARIO, USUARIO, VALOR) VALUES ('F', 'U', ''), "
                                           "('G', 'U', NULL)"));
    FrmCons f;
    f.Sql = QStringLiteral("SELECT FORMULARIO, VALOR FROM TA_CONFIG_FORM");
    Muestra(f, [this](FrmCons &f) {
        EXPECT_EQ(util::Tag(f.CmbSearch[1]), QString(255, QLatin1Char('X')));
        EXPECT_EQ(f.ListView1->ColumnHeaderWidth(2), Equis(f, 255) + Equis(f, 2));
        f.CmdCancelar->click();
    });
}

TEST_F(ConsultaAntigua, ElegirDevuelveLasColumnasPedidas)
{
    struct Caso {
        const char *nombre;
        std::optional<QStringList> cmps;
        const char *campo;
        QVariantList valores;
        const char *valor;
    } casos[] = {
        {"columnas y campo", QStringList{QStringLiteral("IdRubro"), QStringLiteral("DESCRIPCION")}, "IdRubro",
         {QStringLiteral("2"), QStringLiteral("Bebidas")}, "2"},
        {"sin campo: la ultima columna", QStringList{QStringLiteral("Descripcion"), QStringLiteral("IdRubro")}, "",
         {QStringLiteral("Bebidas"), QStringLiteral("2")}, "2"},
        // A name that is no column reads empty; a returned field that is none keeps the value before it.
        {"nombres que no son columnas", QStringList{QStringLiteral("Descripcion"), QStringLiteral("NoExiste")}, "Otra",
         {QStringLiteral("Bebidas"), QString()}, ""},
        {"sin columnas", std::nullopt, "Descripcion", {}, "Bebidas"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        FrmCons f;
        f.Sql = kRubros;
        f.CmpsDevueltos = c.cmps;
        f.CampoDevuelto = QString::fromLatin1(c.campo);
        Muestra(f, [](FrmCons &f) {
            f.ListView1->setSelectedItem(f.ListView1->ListItems(2));
            f.CmdAceptar->click();
            EXPECT_FALSE(f.isVisible());
        });
        ASSERT_TRUE(f.Valores.has_value());
        EXPECT_EQ(*f.Valores, c.valores);
        EXPECT_EQ(f.ValorDevuelto.toString(), QString::fromLatin1(c.valor));
    }
}

TEST_F(ConsultaAntigua, MarcadasSinSeleccionYCancelar)
{
    {
        FrmCons f;
        f.Sql = kRubros;
        f.CheckBoxes = true;
        f.CampoDevuelto = QStringLiteral("Descripcion");
        f.ValorDevuelto = QStringLiteral("antes");
        Muestra(f, [](FrmCons &f) {
            EXPECT_TRUE(f.ListView1->CheckBoxes());
            f.ListView1->ListItems(3).setChecked(true);
            f.ListView1->ListItems(1).setChecked(true);
            f.CmdAceptar->click();
        });
        EXPECT_EQ(*f.Valores, (QVariantList{QStringLiteral("Lacteos"), QStringLiteral("Almacen")}));
        EXPECT_EQ(f.ValorDevuelto.toString(), QStringLiteral("antes"));
    }
    {
        FrmCons f;
        f.Sql = kRubros;
        f.CampoDevuelto = QStringLiteral("Descripcion");
        f.ValorDevuelto = QStringLiteral("antes");
        Muestra(f, [](FrmCons &f) {
            f.CmdAceptar->click();
            EXPECT_FALSE(f.isVisible());
        });
        EXPECT_EQ(f.ValorDevuelto.toString(), QStringLiteral("antes"));
    }
    {
        FrmCons f;
        f.Sql = kRubros;
        f.CmpsDevueltos = QStringList{QStringLiteral("Descripcion")};
        Muestra(f, [](FrmCons &f) {
            f.ListView1->setSelectedItem(f.ListView1->ListItems(1));
            QTest::keyClick(f.ListView1, Qt::Key_Escape);
            EXPECT_FALSE(f.isVisible());
        });
        EXPECT_EQ(f.ValorDevuelto.toString(), QString());
        EXPECT_FALSE(f.Valores.has_value());
        EXPECT_FALSE(f.CmpsDevueltos.has_value());
    }
}

TEST_F(ConsultaAntigua, SentenciaRechazadaSeAvisaUnaVez)
{
    FrmCons f;
    f.Sql = QStringLiteral("SELECT Nada FROM TablaQueNoExiste");
    ui::Script script;
    script.expectModal(QStringLiteral("FrmCons"), [&script](ui::ModalDialog &d) {
        auto &f = dynamic_cast<FrmCons &>(d);
        script.expectMsgBox(vb::vbOK);
        f.show();
        EXPECT_EQ(f.ListView1->ColumnHeaderCount(), 0);
        EXPECT_EQ(f.ListView1->ListItemCount(), 0);
        f.CmdCancelar->click();
    });
    ui::ShowModal(f);
    EXPECT_EQ(script.msgBoxes().size(), 1u);
}

// A list of a large table: after a moment the notice shows with its
// Cancelar, which stops the read; the list stays empty, nothing is told,
// and the dialog goes on.
TEST_F(ConsultaAntigua, LecturaLargaMuestraElAvisoYSuCancelarLaDetiene)
{
    // Walking it takes several seconds.
    gConexion->gCnn.Execute(QStringLiteral(
        "CREATE VIEW V_LENTA AS WITH C (X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 30000000) "
        "SELECT X AS ID, X AS NOMBRE FROM C"));
    FrmCons f;
    f.Sql = QStringLiteral("SELECT ID, NOMBRE FROM V_LENTA WHERE NOMBRE = 0");
    qint64 mostrado = -1;
    CancelaAviso cancela(900);
    Muestra(f, [&](FrmCons &g) {
        mostrado = cancela.Reloj().elapsed();
        EXPECT_EQ(g.ListView1->ListItemCount(), 0);
        EXPECT_FALSE(gCartel.Ventana() && gCartel.Ventana()->isVisible());
        g.CmdCancelar->click();
    });
    EXPECT_TRUE(cancela.avisoVisible);
    ASSERT_GE(cancela.pulsadoEn, 0);
    EXPECT_LT(mostrado - cancela.pulsadoEn, 2000); // the cancel answered at once
    EXPECT_EQ(gConexion->gCnn.Errors().Count(), 0);
    EXPECT_FALSE(f.CmpsDevueltos.has_value());
}
