// A price changed in the edit form opened from the main window, end to end
// offscreen: the start-up road from the command line, a list chosen, a grid
// row double-clicked, the price box changed and the toolbar's save; the
// new price is read back from the database, from the grid of the list and
// from the editor opened again on the same row.
#include "tests/articles/VentanaDePrueba.h"

#include "articles/forms/FrmEditArt.h"
#include "articles/forms/FrmEditArticulos.h"
#include "grid/forms/QvDbGrid.h"
#include "platform/controls/FlexGrid.h"
#include "platform/util/UtilControles.h"
#include "platform/util/UtilTexto.h"
#include "startup/InicioAplicacion.h"
#include "startup/ValoresInicio.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>

namespace {

using util::UtilControles;

// Grid columns of the price sheet: 2 the article code, 7 the class price.
constexpr int kColCodigo = 2;
constexpr int kColPrecio = 7;

class GuardadoDesdeVentana : public BaseVentana {
protected:
    QString FixtureArticulos() const override
    {
        return QStringLiteral(
            "INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, Administrador) VALUES ('ANA', 'kt412vx', 1);\n"
            "INSERT INTO TA_CONFIGURACION (Grupo, Clave, Valor) VALUES ('DATOS', 'MAVE_LISTAPR', '2'), "
            "('DATOS', 'MAVE_CLASEPR', '2');\n"
            // Prices without VAT in both lists: the box shows the stored price.
            "UPDATE MA_PRECIOS SET ConIVA = 0;\n");
    }



    // Chooses the sale list whose code the combo item starts with.
    static void EligeLista(FrmEditArticulos &w, const QString &codigo)
    {
        for (int i = 0; i < w.CmbListas->count(); ++i)
            if (w.CmbListas->itemText(i).section(QLatin1Char('|'), 0, 0).trimmed() == codigo) {
                w.CmbListas->setCurrentIndex(i);
                w.CmbListas_Click();
                return;
            }
        ADD_FAILURE() << "no list " << codigo.toStdString();
    }

    // The grid row of an article, 0 when the grid does not show it.
    static int FilaDe(FrmEditArticulos &w, const QString &codigo)
    {
        ctl::FlexGrid &g = *w.QvDbGrid1->MsFlexGrid;
        for (int i = 1; i < g.Rows(); ++i)
            if (g.TextMatrix(i, kColCodigo).trimmed() == codigo)
                return i;
        return 0;
    }

    static QLineEdit *CajaPrecio(FrmEditArt &f)
    {
        const auto &cajas = f.txtFieldsArray();
        return UtilControles::Control(cajas, UtilControles::IndiceCampo(QStringLiteral("PRECIO1"), cajas));
    }

    // Double-clicks the article's row; the editor opens beside the window.
    FrmEditArt &AbreDesdeGrilla(FrmEditArticulos &w, const QString &codigo)
    {
        const int fila = FilaDe(w, codigo);
        EXPECT_GT(fila, 0) << codigo.toStdString();
        w.QvDbGrid1->MsFlexGrid->setRow(fila);
        w.QvDbGrid1_MsFlexGridDblClick();
        EXPECT_TRUE(FrmEditArt::Existe());
        return FrmEditArt::Instancia();
    }

    static double Numero(const QString &t) { return util::UtilTexto::TextoANumero(t); }
    static double PrecioLista(const char *lista, const char *codigo, const char *columna)
    {
        return Dato(QStringLiteral("SELECT %1 FROM V_MA_PRECIOS WHERE IDLISTA = '%2' AND IDARTICULO = '%3'")
                        .arg(QString::fromLatin1(columna), util::UtilTexto::AlinearDerecha(QString::fromLatin1(lista), 4),
                             Cod(QString::fromLatin1(codigo))))
            .toDouble();
    }
};

} // namespace

TEST_F(GuardadoDesdeVentana, PrecioCambiadoEnElEditorQuedaEnLaListaElegida)
{
    ui::Script s;
    FrmEditArticulos &w = AbreVentana();
    ASSERT_EQ(w.ClasePrecio(), QStringLiteral("2"));
    EligeLista(w, QStringLiteral("2"));

    FrmEditArt &f = AbreDesdeGrilla(w, QStringLiteral("102"));
    EXPECT_EQ(f.ListaDef.trimmed(), QStringLiteral("2"));
    EXPECT_EQ(f.ClasePRdef, QStringLiteral("2"));
    // The box shows the list's class-2 price (no VAT in that row), not the master's 220.
    EXPECT_DOUBLE_EQ(Numero(CajaPrecio(f)->text()), 210.0);

    CajaPrecio(f)->setText(QStringLiteral("265"));
    f.Brixel1_Click(QStringLiteral("GRABAR"));
    s.verify();
    EXPECT_FALSE(f.HayError());
    EXPECT_TRUE(f.pAceptar);

    // The list row of the chosen list and class has it; nothing else moved.
    EXPECT_DOUBLE_EQ(PrecioLista("2", "102", "PRECIO2"), 265.0);
    EXPECT_DOUBLE_EQ(PrecioLista("2", "102", "PRECIO1"), 190.0);
    EXPECT_DOUBLE_EQ(PrecioLista("2", "101", "PRECIO2"), 140.0);
    EXPECT_DOUBLE_EQ(PrecioLista("1", "101", "PRECIO2"), 150.0);
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM V_MA_PRECIOS WHERE IDARTICULO = '") + Cod(QStringLiteral("102")) +
                     QLatin1Char('\'')),
              1);
    EXPECT_DOUBLE_EQ(Dato(QStringLiteral("SELECT PRECIO2 FROM V_MA_ARTICULOS WHERE IDARTICULO = '") +
                          Cod(QStringLiteral("102")) + QLatin1Char('\''))
                         .toDouble(),
                     220.0);
    EXPECT_EQ(Dato(QStringLiteral("SELECT Descripcion FROM V_MA_ARTICULOS WHERE IDARTICULO = '") +
                   Cod(QStringLiteral("102")) + QLatin1Char('\''))
                  .toString(),
              QStringLiteral("Leche entera"));

    // The list loaded again shows it in the grid, and the editor opened on
    // the row again shows it in its box.
    EligeLista(w, QStringLiteral("2"));
    const int fila = FilaDe(w, QStringLiteral("102"));
    ASSERT_GT(fila, 0);
    EXPECT_DOUBLE_EQ(Numero(w.QvDbGrid1->MsFlexGrid->TextMatrix(fila, kColPrecio)), 265.0);
    FrmEditArt &otra = AbreDesdeGrilla(w, QStringLiteral("102"));
    EXPECT_DOUBLE_EQ(Numero(CajaPrecio(otra)->text()), 265.0);
    s.verify();
}

// Saving an article of the other list leaves the first list's row alone:
// the editor takes the list from the row it was opened on.
TEST_F(GuardadoDesdeVentana, CadaListaGuardaEnSuPropiaFila)
{
    ui::Script s;
    FrmEditArticulos &w = AbreVentana();
    EligeLista(w, QStringLiteral("1"));
    FrmEditArt &f = AbreDesdeGrilla(w, QStringLiteral("101"));
    EXPECT_EQ(f.ListaDef.trimmed(), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(Numero(CajaPrecio(f)->text()), 150.0);
    CajaPrecio(f)->setText(QStringLiteral("175"));
    f.Brixel1_Click(QStringLiteral("GRABAR"));
    s.verify();
    EXPECT_FALSE(f.HayError());
    EXPECT_DOUBLE_EQ(PrecioLista("1", "101", "PRECIO2"), 175.0);
    EXPECT_DOUBLE_EQ(PrecioLista("2", "101", "PRECIO2"), 140.0);
}

// No list chosen: the box shows the master's class-2 price, and a changed
// one belongs in that column. Disabled while the save leaves the master's
// price out for every class but 1 and still reports success.
TEST_F(GuardadoDesdeVentana, SinListaElPrecioVaAlArticulo)
{
    ui::Script s;
    FrmEditArticulos &w = AbreVentana();
    FrmEditArt &f = AbreDesdeGrilla(w, QStringLiteral("102"));
    EXPECT_TRUE(f.ListaDef.trimmed().isEmpty());
    EXPECT_DOUBLE_EQ(Numero(CajaPrecio(f)->text()), 220.0);
    CajaPrecio(f)->setText(QStringLiteral("240"));
    f.Brixel1_Click(QStringLiteral("GRABAR"));
    s.verify();
    EXPECT_FALSE(f.HayError());
    EXPECT_DOUBLE_EQ(Dato(QStringLiteral("SELECT PRECIO2 FROM V_MA_ARTICULOS WHERE IDARTICULO = '") +
                          Cod(QStringLiteral("102")) + QLatin1Char('\''))
                         .toDouble(),
                     240.0);
    EXPECT_DOUBLE_EQ(Dato(QStringLiteral("SELECT PRECIO1 FROM V_MA_ARTICULOS WHERE IDARTICULO = '") +
                          Cod(QStringLiteral("102")) + QLatin1Char('\''))
                         .toDouble(),
                     200.0);
}

// The grid shows what was saved: a save in the editor and a bulk action
// read the page shown again, on the same sort and search, without the list
// being chosen again.
TEST_F(GuardadoDesdeVentana, LaGrillaMuestraLoGuardadoConSuOrdenYBusqueda)
{
    constexpr int kColDestino = 9;
    ui::Script s;
    FrmEditArticulos &w = AbreVentana();
    EligeLista(w, QStringLiteral("2"));
    QvDbGrid &q = *w.QvDbGrid1;
    ctl::FlexGrid &g = *q.MsFlexGrid;
    q.setFind(2);
    q.CboFiltroCampo->setCurrentText(QStringLiteral("DESCRIPCION"));
    q.txtBuscar->setText(QStringLiteral("e"));
    q.Toolbar1_ButtonClick(QStringLiteral("BUSCAR"));
    const QString filtro = q.FiltroBusqueda();
    ASSERT_FALSE(filtro.isEmpty());
    ASSERT_EQ(q.TotalRegistros(), 2);
    g.setCol(kColPrecio);
    q.ImgOrdenDesc_Click();
    const QString orden = q.OrderBy();
    ASSERT_EQ(g.TextMatrix(1, kColCodigo).trimmed(), QStringLiteral("102")); // 210 before 140

    FrmEditArt &f = AbreDesdeGrilla(w, QStringLiteral("101"));
    g.setCol(kColCodigo); // another cell current: the sort stays the one shown
    CajaPrecio(f)->setText(QStringLiteral("300"));
    f.Brixel1_Click(QStringLiteral("GRABAR"));
    s.verify();
    ASSERT_FALSE(f.HayError());
    EXPECT_EQ(g.TextMatrix(1, kColCodigo).trimmed(), QStringLiteral("101"));
    EXPECT_DOUBLE_EQ(Numero(g.TextMatrix(1, kColPrecio)), 300.0);
    EXPECT_EQ(q.OrderBy(), orden);
    EXPECT_EQ(q.FiltroBusqueda(), filtro);
    EXPECT_EQ(q.TotalRegistros(), 2);
    EXPECT_EQ(q.PaginaActual(), 1);

    // The destination action on the first row shows its new letter.
    s.expectInputBox(QStringLiteral("R"), QStringLiteral("Ingrese el destino de la comanda"))
        .expectMsgBox(vb::vbYes, QStringLiteral("Esta seguro de poner la marca"))
        .expectMsgBox(vb::vbOK, QStringLiteral("Proceso Finalizado!."));
    g.setRow(1);
    g.setRowSel(1);
    w.RealizaAccion(g, nullptr, QStringLiteral("C"));
    s.verify();
    EXPECT_EQ(g.TextMatrix(1, kColCodigo).trimmed(), QStringLiteral("101"));
    EXPECT_EQ(g.TextMatrix(1, kColDestino).trimmed(), QStringLiteral("R"));
    EXPECT_EQ(q.OrderBy(), orden);
    EXPECT_EQ(q.FiltroBusqueda(), filtro);
}
