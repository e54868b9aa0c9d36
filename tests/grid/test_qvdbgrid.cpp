// The grid control on the embedded engine, offscreen: loading and paging,
// the count, keys and events, the search, the 207 fallback, column fitting
// and the column chooser with its stored set.
#include "grid/ColumnasGuardadas.h"
#include "grid/forms/FrmCampos.h"
#include "grid/forms/QvDbGrid.h"
#include "platform/controls/ListView.h"
#include "platform/controls/ProgressBar.h"
#include "platform/ado/FaultInjection.h"
#include "tests/grid/BaseGrilla.h"
#include "startup/forms/Dll_Display.h"
#include "tests/support/Respondedor.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

const QString kSql = QStringLiteral("SELECT ID, CODIGO, NOMBRE, PRECIO, FECHA, NOTA FROM V_GRILLA ");

class Grilla : public BaseGrilla {
protected:
    void Carga(QvDbGrid &g, const QString &sql, long pageSize = 10)
    {
        g.setSql(sql);
        g.setPageSize(pageSize);
        g.LoadQvDBGrid();
    }
    static QStringList Cabecera(const ctl::FlexGrid &f)
    {
        QStringList h;
        for (int c = 1; c < f.Cols(); ++c)
            h << f.TextMatrix(0, c);
        return h;
    }
};

TEST_F(Grilla, LoadsCountsAndMovesBetweenPages)
{
    QvDbGrid g;
    std::vector<long> cargadas;
    QObject::connect(&g, &QvDbGrid::PaginaCargada, [&](long &p) { cargadas.push_back(p); });
    Carga(g, kSql);
    const ctl::FlexGrid &f = *g.MsFlexGrid;
    EXPECT_TRUE(g.isEnabled());
    EXPECT_EQ(g.TotalRegistros(), 25);
    EXPECT_EQ(g.UltimaPagina(), 3);
    EXPECT_EQ(g.cboPagSelect->count(), 3);
    EXPECT_EQ(g.lblPaginas->text(), QStringLiteral("        Página        1 de 3"));
    // The long text is left out; the date is shown in style 103, money as decimal.
    EXPECT_EQ(Cabecera(f), QStringList({"ID", "CODIGO", "NOMBRE", "PRECIO", "FECHA"}));
    EXPECT_EQ(f.Rows(), 11);
    EXPECT_EQ(f.TextMatrix(1, 5), QStringLiteral("01/01/2024"));
    EXPECT_EQ(f.TextMatrix(10, 0), QStringLiteral("10"));

    g.cmdUltimo_Click();
    EXPECT_EQ(g.PaginaActual(), 3);
    EXPECT_EQ(f.Rows(), 6);
    EXPECT_EQ(f.TextMatrix(1, 0), QStringLiteral("21"));
    EXPECT_EQ(f.TextMatrix(5, 1), QStringLiteral("25"));
    g.cmdSiguiente_Click(); // already on the last page
    g.CargarPagina(9);
    EXPECT_EQ(cargadas, (std::vector<long>{1, 3}));

    // A page size that makes fewer pages keeps the count and the page within range.
    g.CboRegistros->setEditText(QStringLiteral("20"));
    g.CboRegistros_Click();
    EXPECT_EQ(g.UltimaPagina(), 2);
    EXPECT_EQ(g.PaginaActual(), 2);
    EXPECT_EQ(f.TextMatrix(1, 0), QStringLiteral("21"));
}

TEST_F(Grilla, ClosingWithTheFocusInTheGridRaisesNoEventFromTheClosedControl)
{
    auto *g = new QvDbGrid;
    Carga(*g, kSql);
    g->show();
    g->activateWindow();
    g->MsFlexGrid->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(g->MsFlexGrid->hasFocus());
    int avisos = 0;
    QObject::connect(g, &QvDbGrid::MsFlexGridLostFocus, [&] { ++avisos; });
    delete g;
    EXPECT_EQ(avisos, 0);
}

// The command and filter bars show a load off only once it lasts long
// enough to be seen: a short one leaves them as they are, a long one turns
// them off while it runs and on again at its end. The progress bar ends
// empty either way.
TEST_F(Grilla, TheBarsShowOnlyALongLoadOff)
{
    struct Cambios : QObject {
        std::vector<bool> vistos;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::EnabledChange)
                vistos.push_back(static_cast<QWidget *>(o)->isEnabled());
            return false;
        }
    } cambios;
    QvDbGrid g;
    Carga(g, kSql); // the control itself turned on at its first load
    g.FrmComandos->installEventFilter(&cambios);
    Carga(g, kSql);
    g.cmdUltimo_Click();
    QApplication::processEvents();
    EXPECT_TRUE(cambios.vistos.empty());
    EXPECT_EQ(g.Pbar->Value(), 0);

    // Counting it walks a recursive CTE of three million steps (a second or so).
    gConexion->gCnn.Execute(QStringLiteral(
        "CREATE VIEW V_LENTA AS WITH C (X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 3000000) "
        "SELECT X AS ID, X AS NOMBRE FROM C"));
    // The bar shows the count's step while it runs, set at a pass of the
    // statement's pump, though the last load set the empty bar just before.
    std::vector<int> valores;
    QObject::connect(g.Pbar, &QProgressBar::valueChanged, [&](int v) { valores.push_back(v); });
    Carga(g, QStringLiteral("SELECT ID, NOMBRE FROM V_LENTA"));
    QApplication::processEvents();
    EXPECT_EQ(g.TotalRegistros(), 3000000);
    EXPECT_EQ(cambios.vistos, (std::vector<bool>{false, true}));
    EXPECT_TRUE(g.FrmComandos->isEnabled());
    EXPECT_TRUE(g.FrmFiltros->isEnabled());
    EXPECT_EQ(g.Pbar->Value(), 0);
    ASSERT_GE(valores.size(), 2u);
    EXPECT_EQ(valores.front(), 30);
    EXPECT_EQ(valores.back(), 0);
}

TEST_F(Grilla, PageSizeBoxKeepsItsLimits)
{
    QvDbGrid g;
    Carga(g, kSql);
    script->expectMsgBox(vb::vbOK, QStringLiteral("no puede ser menor a 1"));
    g.CboRegistros->setEditText(QStringLiteral("0"));
    g.CboRegistros_KeyDown(13, 0);
    EXPECT_EQ(g.PageSize(), 1);
    EXPECT_EQ(g.UltimaPagina(), 25);
    script->expectMsgBox(vb::vbOK, QStringLiteral("no puede superar los 2000"));
    g.CboRegistros->setEditText(QStringLiteral("2500"));
    g.CboRegistros_KeyDown(13, 0);
    EXPECT_EQ(g.PageSize(), 2000);
    short letra = 'a', digito = '5';
    g.CboRegistros_KeyPress(letra);
    g.CboRegistros_KeyPress(digito);
    EXPECT_EQ(letra, 0);
    EXPECT_EQ(digito, '5');
}

// A size typed into the box with real keys is taken on Return or on
// leaving the box, within the limits and their messages.
TEST_F(Grilla, PageSizeTypedWithKeysIsTaken)
{
    QvDbGrid g;
    Carga(g, kSql);
    g.show();
    g.activateWindow();
    const struct {
        const char *texto;
        bool conReturn; // else the focus leaves the box
        const char *aviso; // nullptr: none
        long tam;
    } casos[] = {
        {"7", true, nullptr, 7},
        {"3", false, nullptr, 3},
        {"0", true, "no puede ser menor a 1", 1},
        {"3000", true, "no puede superar los 2000", 2000},
        {"5000", false, "no puede superar los 2000", 2000},
        {"12", true, nullptr, 12},
    };
    for (const auto &c : casos) {
        g.CboRegistros->setFocus();
        QApplication::processEvents();
        g.CboRegistros->lineEdit()->selectAll();
        if (c.aviso)
            script->expectMsgBox(vb::vbOK, QString::fromLatin1(c.aviso));
        QTest::keyClicks(g.CboRegistros, QString::fromLatin1(c.texto));
        EXPECT_EQ(g.CboRegistros->currentText(), QString::fromLatin1(c.texto)) << c.texto;
        if (c.conReturn)
            QTest::keyClick(g.CboRegistros, Qt::Key_Return);
        else
            g.MsFlexGrid->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(g.PageSize(), c.tam) << c.texto;
        EXPECT_EQ(g.UltimaPagina(), (25 + c.tam - 1) / c.tam) << c.texto;
        EXPECT_EQ(g.CboRegistros->currentText(), QString::number(c.tam)) << c.texto;
    }
}

// Only digits reach the page-size box, whatever road the text takes: keys
// the box's key check does not see as one character (a key event holding
// several, as queued keys may come), a paste, an input method's text.
TEST_F(Grilla, PageSizeBoxTakesNoTextButDigits)
{
    QvDbGrid g;
    Carga(g, kSql);
    g.show();
    g.activateWindow();
    QLineEdit *caja = g.CboRegistros->lineEdit();
    caja->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("LEUNI"));
    const std::vector<std::pair<const char *, std::function<void()>>> caminos = {
        {"several characters in one key",
         [&] { QTest::sendKeyEvent(QTest::Press, caja, Qt::Key_unknown, QStringLiteral("LEUNI"), Qt::NoModifier); }},
        {"Shift+Insert", [&] { QTest::keyClick(caja, Qt::Key_Insert, Qt::ShiftModifier); }},
        {"paste", [&] { caja->paste(); }},
        {"input method", [&] {
             QInputMethodEvent e;
             e.setCommitString(QStringLiteral("LEUNI"));
             QApplication::sendEvent(caja, &e);
         }},
    };
    for (const auto &[nombre, camino] : caminos) {
        g.CboRegistros->setEditText(QStringLiteral("10"));
        caja->setCursorPosition(2);
        camino();
        EXPECT_EQ(g.CboRegistros->currentText(), QStringLiteral("10")) << nombre;
    }
    // A pasted number is taken.
    QApplication::clipboard()->setText(QStringLiteral("5"));
    caja->paste();
    EXPECT_EQ(g.CboRegistros->currentText(), QStringLiteral("105"));
}

TEST_F(Grilla, KeysPageAndReachTheHostFirst)
{
    QvDbGrid g;
    Carga(g, kSql);
    ctl::FlexGrid &f = *g.MsFlexGrid;
    bool anular = true;
    int vistas = 0;
    QObject::connect(&g, &QvDbGrid::MSFlexGridKeyDown, [&](short &k, short &) {
        ++vistas;
        if (anular)
            k = 0;
    });
    auto tecla = [&](short code) {
        short k = code, s = 0;
        emit f.KeyDown(k, s);
        return k;
    };
    EXPECT_EQ(tecla(34), 0); // the host cancelled Page Down
    EXPECT_EQ(g.PaginaActual(), 1);
    anular = false;
    EXPECT_EQ(tecla(34), 34);
    EXPECT_EQ(g.PaginaActual(), 2);
    // Down on the last row: the second press shows the next page; an Up in
    // between starts again.
    f.setRow(f.Rows() - 1);
    tecla(40);
    tecla(38);
    tecla(40);
    EXPECT_EQ(g.PaginaActual(), 2);
    f.setRow(f.Rows() - 1);
    tecla(40);
    EXPECT_EQ(g.PaginaActual(), 3);
    f.setRow(1);
    tecla(38);
    tecla(38);
    EXPECT_EQ(g.PaginaActual(), 2);
    EXPECT_EQ(vistas, 8);
    // Right skips a hidden column.
    f.setCol(1);
    f.setColWidth(2, 0);
    f.setCol(2);
    tecla(39);
    EXPECT_EQ(f.Col(), 3);
}

// Every load lists the search fields and the pages afresh: the same
// statement again puts the choice back on "Todos" and page 1, another one
// with as many fields or pages lists its own.
TEST_F(Grilla, ALoadListsTheSearchFieldsAndPagesAfresh)
{
    const auto items = [](const QComboBox *c) {
        QStringList l;
        for (int i = 0; i < c->count(); ++i)
            l << c->itemText(i);
        return l;
    };
    struct Caso {
        const char *sql;
        long tam;
        QStringList campos, paginas;
    };
    const Caso casos[] = {
        {"SELECT ID, NOMBRE FROM V_GRILLA", 10, {"Todos", "ID", "NOMBRE"}, {"1", "2", "3"}},
        {"SELECT ID, NOMBRE FROM V_GRILLA", 10, {"Todos", "ID", "NOMBRE"}, {"1", "2", "3"}},
        {"SELECT ID, CODIGO FROM V_GRILLA", 10, {"Todos", "ID", "CODIGO"}, {"1", "2", "3"}},
        {"SELECT ID, CODIGO FROM V_GRILLA", 12, {"Todos", "ID", "CODIGO"}, {"1", "2", "3"}},
        {"SELECT ID, CODIGO FROM V_GRILLA", 5, {"Todos", "ID", "CODIGO"}, {"1", "2", "3", "4", "5"}},
    };
    QvDbGrid g;
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.sql) + " / " + std::to_string(c.tam));
        Carga(g, QString::fromLatin1(c.sql), c.tam);
        EXPECT_EQ(items(g.CboFiltroCampo), c.campos);
        EXPECT_EQ(g.CboFiltroCampo->currentText(), QStringLiteral("Todos"));
        EXPECT_EQ(items(g.cboPagSelect), c.paginas);
        EXPECT_EQ(g.cboPagSelect->currentIndex(), 0);
        EXPECT_EQ(g.txtBuscar->text(), QvDbGrid::kPlaceholder);
        // what the operator leaves chosen before the next load
        g.CboFiltroCampo->setCurrentIndex(2);
        g.txtBuscar->setText(QStringLiteral("abc"));
        g.CargarPagina(2);
        ASSERT_EQ(g.cboPagSelect->currentIndex(), 1);
    }
}

TEST_F(Grilla, SearchFiltersAllPagesAndAnEmptyResultShowsHeaders)
{
    QvDbGrid g;
    Carga(g, kSql);
    const ctl::FlexGrid &f = *g.MsFlexGrid;
    g.CboFiltroCampo->setCurrentText(QStringLiteral("NOMBRE"));
    g.txtBuscar->setText(QStringLiteral("O'Hara|x"));
    g.Toolbar1_ButtonClick(QStringLiteral("BUSCAR"));
    EXPECT_EQ(g.TotalRegistros(), 1);
    EXPECT_EQ(f.TextMatrix(1, 1), QStringLiteral("7"));
    EXPECT_TRUE(g.SqlExportar().contains(QStringLiteral("'%O''Hara|x%'")));

    g.CboFiltroCampo->setCurrentText(QStringLiteral("Todos"));
    g.txtBuscar->setText(QStringLiteral("zzz"));
    g.Toolbar1_ButtonClick(QStringLiteral("BUSCAR"));
    EXPECT_EQ(g.UltimaPagina(), 1);
    EXPECT_EQ(f.Rows(), 2);
    EXPECT_EQ(Cabecera(f), QStringList({"ID", "CODIGO", "NOMBRE", "PRECIO", "FECHA"}));
    EXPECT_TRUE(f.TextMatrix(1, 1).isEmpty());
    // The empty result dropped the filter: the next search is not narrowed
    // by it.
    EXPECT_TRUE(g.FiltroBusqueda().isEmpty());
    g.CboFiltroCampo->setCurrentText(QStringLiteral("NOMBRE"));
    g.txtBuscar->setText(QStringLiteral("O'Hara"));
    g.Toolbar1_ButtonClick(QStringLiteral("BUSCAR"));
    EXPECT_EQ(g.TotalRegistros(), 1);
    EXPECT_EQ(f.TextMatrix(1, 1), QStringLiteral("7"));

    g.Toolbar1_ButtonClick(QStringLiteral("ACTUALIZAR"));
    EXPECT_EQ(g.TotalRegistros(), 25);
    EXPECT_TRUE(g.FiltroBusqueda().isEmpty());

    // A date field asked with a text that is no date changes nothing.
    script->expectMsgBox(vb::vbOK, QStringLiteral("Debe Ingresar un Formato de Fecha"));
    g.CboFiltroCampo->setCurrentText(QStringLiteral("FECHA"));
    g.txtBuscar->setText(QStringLiteral("ayer"));
    g.Toolbar1_ButtonClick(QStringLiteral("BUSCAR"));
    EXPECT_EQ(g.TotalRegistros(), 25);
}

TEST_F(Grilla, ColumnTheDatabaseRejectsShowsTheHostsStatement)
{
    QvDbGrid g;
    script->expectMsgBox(vb::vbAbort, QStringLiteral("Invalid column name"));
    g.setPrimaryKey(QStringLiteral("CLAVE")); // no such column: the page cannot sort by it
    Carga(g, QStringLiteral("SELECT ID, NOMBRE FROM V_GRILLA "));
    EXPECT_EQ(g.UltimaSentencia(), g.Sql());
    EXPECT_EQ(g.MsFlexGrid->Rows(), 26);
    EXPECT_EQ(g.UltimaPagina(), 1);
}

TEST_F(Grilla, SortAndFitColumns)
{
    QvDbGrid g;
    Carga(g, kSql);
    ctl::FlexGrid &f = *g.MsFlexGrid;
    f.setCol(3);
    g.ImgOrdenDesc_Click();
    EXPECT_EQ(g.OrderBy(), QStringLiteral(" Order by [NOMBRE] Desc "));
    EXPECT_EQ(f.TextMatrix(1, 3), QStringLiteral("O'Hara|x"));
    for (int c = 1; c < f.Cols(); ++c) {
        qsizetype largo = 0;
        for (int r = 0; r < f.Rows(); ++r)
            largo = qMax(largo, f.TextMatrix(r, c).size());
        EXPECT_EQ(f.ColWidth(c), f.TextWidth(QString(largo, QLatin1Char('X'))) + 500) << c;
    }
    // A text of 20 characters or more still gets its room.
    f.setTextMatrix(1, 2, QString(30, QLatin1Char('W')));
    g.AjustarColumnas();
    EXPECT_GT(f.ColWidth(2), f.TextWidth(QString(30, QLatin1Char('X'))));
}

// A search sorted, on the last page of a list its TOP bounds: a save and
// the re-read the forms ask for show the page as the save left it, on the
// same page, sort and search (the rows read for the sort are read again).
TEST_F(Grilla, ReReadAfterASaveShowsTheSavedOrderOnTheSamePage)
{
    QvDbGrid g;
    Carga(g, QStringLiteral("SELECT TOP 20 ID, CODIGO, NOMBRE, PRECIO FROM V_GRILLA "), 4);
    ctl::FlexGrid &f = *g.MsFlexGrid;
    g.CboFiltroCampo->setCurrentText(QStringLiteral("NOMBRE"));
    g.txtBuscar->setText(QStringLiteral("Nombre"));
    g.Toolbar1_ButtonClick(QStringLiteral("BUSCAR"));
    f.setCol(4);
    g.ImgOrdenDesc_Click();
    g.cmdUltimo_Click();
    auto pagina = [&] {
        std::vector<long> ids;
        for (int r = 1; r < f.Rows(); ++r)
            ids.push_back(f.TextMatrix(r, 1).toLong());
        return ids;
    };
    auto esperada = [&] {
        std::vector<long> ids = Ids(QStringLiteral("SELECT ID FROM V_GRILLA WHERE NOMBRE LIKE '%Nombre%' "
                                                   "ORDER BY PRECIO DESC, ID DESC"));
        ids.resize(20);
        return std::vector<long>(ids.begin() + 16, ids.end());
    };
    ASSERT_EQ(g.PaginaActual(), 5);
    EXPECT_EQ(pagina(), esperada());
    // The row on top of the last page becomes the dearest.
    const long movida = pagina().front();
    gConexion->gCnn.Execute(QStringLiteral("UPDATE V_GRILLA SET PRECIO = 1000 WHERE ID = ") + QString::number(movida));
    f.setRow(3);
    g.Releer();
    EXPECT_EQ(f.Row(), 3); // the user stays where they were
    EXPECT_EQ(g.PaginaActual(), 5);
    EXPECT_EQ(g.OrderBy(), QStringLiteral(" Order by [PRECIO] Desc "));
    EXPECT_FALSE(g.FiltroBusqueda().isEmpty());
    EXPECT_EQ(pagina(), esperada());
    g.cmdPrimero_Click();
    EXPECT_EQ(f.TextMatrix(1, 1).toLong(), movida);
}

TEST_F(Grilla, ChooserAppliesStoresAndReadsBackAColumnSet)
{
    columnas::EstableceLineaComandos(QStringLiteral("@Servidor=local;@Password=secreta"));
    QvDbGrid g;
    g.setColumnas(true);
    Carga(g, QStringLiteral("SELECT ID, CODIGO, NOMBRE, FECHA FROM V_GRILLA "));
    script->expectModal(QStringLiteral("FrmCampos"), [](ui::ModalDialog &d) {
        auto &f = dynamic_cast<FrmCampos &>(d);
        ASSERT_EQ(f.LstLista->ListItemCount(), 3); // the key is not offered
        f.LstLista->ListItems(3).setChecked(true);  // FECHA
        f.LstLista->ListItems(2).setChecked(true);  // NOMBRE
        f.LstLista->setSelectedItem(f.LstLista->ListItems(2));
        f.ImgSube_Click();
        EXPECT_EQ(f.LstLista->ListItems(1).Text(), QStringLiteral("NOMBRE"));
        EXPECT_TRUE(f.LstLista->ListItems(1).Checked()); // moving keeps the check
        f.CmdAplica_Click();
    });
    g.cmdColumnas_Click();
    EXPECT_EQ(g.CamposSel(), QStringLiteral("[NOMBRE], CONVERT(NVARCHAR,[FECHA],103) AS [FECHA], ID"));
    EXPECT_EQ(Cabecera(*g.MsFlexGrid), QStringList({"NOMBRE", "FECHA", "ID"}));
    ado::Recordset rs = gConexion->gCnn.Execute(QStringLiteral("SELECT FORMULARIO, VALOR FROM TA_CONFIG_FORM"));
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs.Fields(0L).Value().toString(), QStringLiteral("MaestroArticulos@Servidor=local;"));
    EXPECT_EQ(rs.Fields(1L).Value().toString(), QStringLiteral("[NOMBRE]|CONVERT(NVARCHAR|[FECHA]|103)AS[FECHA]|ID"));

    QvDbGrid otra;
    otra.setColumnas(true);
    Carga(otra, QStringLiteral("SELECT ID, CODIGO, NOMBRE, FECHA FROM V_GRILLA "));
    EXPECT_EQ(Cabecera(*otra.MsFlexGrid), QStringList({"NOMBRE", "FECHA", "ID"}));
    EXPECT_EQ(otra.MsFlexGrid->TextMatrix(1, 2), QStringLiteral("01/01/2024"));

    // Nothing checked: every column again.
    script->expectModal(QStringLiteral("FrmCampos"), [](ui::ModalDialog &d) {
        auto &f = dynamic_cast<FrmCampos &>(d);
        EXPECT_TRUE(f.LstLista->ListItems(1).Checked());
        for (int i = 1; i <= f.LstLista->ListItemCount(); ++i)
            f.LstLista->ListItems(i).setChecked(false);
        f.CmdAplica_Click();
    });
    otra.cmdColumnas_Click();
    EXPECT_TRUE(otra.CamposSel().isEmpty());
    EXPECT_EQ(Cabecera(*otra.MsFlexGrid), QStringList({"ID", "CODIGO", "NOMBRE", "FECHA"}));
    columnas::EstableceLineaComandos(QString());
}

// The export writes the rows the grid lists, in its order: a list its TOP
// bounds holds the first rows of the sort (and of the search), not the
// first of the source's own order.
TEST_F(Grilla, TheExportHoldsTheRowsTheGridListsInItsOrder)
{
    QvDbGrid g;
    Carga(g, QStringLiteral("SELECT TOP 10 ID, NOMBRE, PRECIO FROM V_GRILLA "), 4);
    ctl::FlexGrid &f = *g.MsFlexGrid;
    auto listadas = [&] {
        std::vector<long> ids;
        g.cmdPrimero_Click();
        for (long p = 1; p <= g.UltimaPagina(); ++p) {
            for (int r = 1; r < f.Rows(); ++r)
                ids.push_back(f.TextMatrix(r, 1).toLong());
            g.cmdSiguiente_Click();
        }
        return ids;
    };
    struct Caso {
        const char *nombre;
        std::function<void()> prepara;
        const char *esperadas; // the first ten rows of the list, in this order
    } casos[] = {
        {"natural order", [] {}, "SELECT ID FROM V_GRILLA ORDER BY ID"},
        {"price descending",
         [&] {
             f.setCol(3);
             g.ImgOrdenDesc_Click();
         },
         "SELECT ID FROM V_GRILLA ORDER BY PRECIO DESC, ID DESC"},
        {"searched and sorted by name",
         [&] {
             g.CboFiltroCampo->setCurrentText(QStringLiteral("NOMBRE"));
             g.txtBuscar->setText(QStringLiteral("Nombre"));
             g.Toolbar1_ButtonClick(QStringLiteral("BUSCAR"));
             f.setCol(2);
             g.ImgOrdenAsc_Click();
         },
         "SELECT ID FROM V_GRILLA WHERE NOMBRE LIKE '%Nombre%' ORDER BY NOMBRE, ID"},
    };
    for (const Caso &c : casos) {
        c.prepara();
        std::vector<long> esperadas = Ids(QString::fromLatin1(c.esperadas));
        esperadas.resize(10);
        EXPECT_EQ(listadas(), esperadas) << c.nombre;
        EXPECT_EQ(Ids(g.SentenciaExportacion()), esperadas) << c.nombre << " " << g.SentenciaExportacion().toStdString();
    }
}

TEST_F(Grilla, ChooserLeftWithEscapeChangesNothing)
{
    columnas::EstableceLineaComandos(QStringLiteral("@Servidor=local"));
    QvDbGrid g;
    g.setColumnas(true);
    Carga(g, QStringLiteral("SELECT ID, CODIGO, NOMBRE, FECHA FROM V_GRILLA "));
    g.MsFlexGrid->setCol(2);
    g.ImgOrdenDesc_Click();
    const QString orden = g.OrderBy();
    ASSERT_TRUE(orden.contains(QStringLiteral("[CODIGO] Desc"))) << orden.toStdString();
    // The operator checks a column, then leaves with Escape, as with the
    // close picture: no set applied, none stored, the sort kept.
    script->expectModal(QStringLiteral("FrmCampos"), [](ui::ModalDialog &d) {
        auto &f = dynamic_cast<FrmCampos &>(d);
        f.LstLista->ListItems(2).setChecked(true);
        QTest::keyClick(&f, Qt::Key_Escape);
    });
    g.cmdColumnas_Click();
    EXPECT_TRUE(g.CamposSel().isEmpty());
    EXPECT_EQ(g.OrderBy(), orden);
    EXPECT_EQ(Cabecera(*g.MsFlexGrid), QStringList({"ID", "CODIGO", "NOMBRE", "FECHA"}));
    ado::Recordset rs = gConexion->gCnn.Execute(QStringLiteral("SELECT COUNT(*) FROM TA_CONFIG_FORM"));
    EXPECT_EQ(rs.Fields(0L).Value().toInt(), 0);
    columnas::EstableceLineaComandos(QString());
}

} // namespace

// A load whose statement the database refuses, or whose link breaks at any
// of its statements: told once, and the grid never keeps the rows of the
// statement it showed before under the new one; Actualizar tries it again.
TEST_F(Grilla, ALoadThatFailsIsToldOnceAndShowsNoRowsOfThePreviousStatement)
{
    gConexion->gCnn.Execute(QStringLiteral("CREATE TABLE V_OTRA (ID int PRIMARY KEY, NOMBRE varchar(20));"
                                           "INSERT INTO V_OTRA VALUES (101, 'otra uno'), (102, 'otra dos');"));
    const QString otra = QStringLiteral("SELECT ID, NOMBRE FROM V_OTRA ");
    int sentencias = 0;
    {
        QvDbGrid g;
        Carga(g, kSql);
        ado::fault::Reset();
        Carga(g, otra);
        sentencias = ado::fault::ExecuteCalls();
        ASSERT_EQ(g.MsFlexGrid->TextMatrix(1, 1), QStringLiteral("101"));
    }
    ASSERT_GT(sentencias, 1);
    auto SinFilasDeOtra = [](const ctl::FlexGrid &f) {
        for (int i = 1; i < f.Rows(); ++i)
            for (int c = 1; c < f.Cols(); ++c)
                if (f.TextMatrix(i, c).contains(QLatin1String("Nombre")) || f.TextMatrix(i, c).startsWith(QLatin1Char('C')))
                    return false;
        return true;
    };
    for (int n = 0; n <= sentencias; ++n) {
        SCOPED_TRACE(n == 0 ? std::string("no such table") : "link broken at statement " + std::to_string(n));
        QvDbGrid g;
        Carga(g, kSql);
        ASSERT_EQ(g.TotalRegistros(), 25);
        testenv::Respondedor r;
        ado::fault::Reset();
        if (n > 0)
            ado::fault::BreakLinkAtExecute(n);
        Carga(g, n == 0 ? QStringLiteral("SELECT ID, NOMBRE FROM V_NADA ") : otra);
        const ctl::FlexGrid &f = *g.MsFlexGrid;
        EXPECT_TRUE(SinFilasDeOtra(f)) << f.TextMatrix(1, 1).toStdString();
        EXPECT_TRUE(g.isEnabled());
        EXPECT_FALSE(g.Cargando());
        if (g.CargaFallida()) {
            EXPECT_EQ(r.cajas.size(), 1u) << r.Titulos().toStdString();
            EXPECT_EQ(f.Rows(), 2);
            EXPECT_EQ(g.cboPagSelect->count(), 1);
            EXPECT_FALSE(g.SqlExportar().contains(QLatin1String("V_GRILLA"))) << g.SqlExportar().toStdString();
            EXPECT_EQ(g.lblPaginas->text(), QStringLiteral("        Página        1 de 1"));
        } else {
            EXPECT_EQ(f.TextMatrix(1, 1), QStringLiteral("101")) << r.Titulos().toStdString();
        }
        if (n == 0) {
            EXPECT_TRUE(g.CargaFallida());
        }
        ado::fault::Reset();
        // The table there, or the link back: Actualizar reads the statement.
        if (n == 0)
            gConexion->gCnn.Execute(QStringLiteral("CREATE TABLE V_NADA (ID int PRIMARY KEY, NOMBRE varchar(20));"
                                                   "INSERT INTO V_NADA VALUES (101, 'nada uno');"));
        g.Toolbar1_ButtonClick(QStringLiteral("ACTUALIZAR"));
        EXPECT_FALSE(g.CargaFallida());
        EXPECT_EQ(f.TextMatrix(1, 1), QStringLiteral("101"));
        if (n == 0)
            gConexion->gCnn.Execute(QStringLiteral("DROP TABLE V_NADA"));
    }
}

// A failed load shows its bare headers, which stand elsewhere than the
// page's columns (the long text, never shown, is among them): Actualizar
// afterwards, or a direction chosen meanwhile, sorts by the column marked
// on the last page shown.
TEST_F(Grilla, AfterAFailedLoadTheSortStaysOnTheMarkedColumn)
{
    QvDbGrid g;
    Carga(g, QStringLiteral("SELECT ID, NOTA, CODIGO, NOMBRE, PRECIO FROM V_GRILLA "));
    ctl::FlexGrid &f = *g.MsFlexGrid;
    ASSERT_EQ(Cabecera(f), QStringList({"ID", "CODIGO", "NOMBRE", "PRECIO"}));
    f.setCol(3);
    g.ImgOrdenDesc_Click();
    ASSERT_EQ(g.OrderBy(), QStringLiteral(" Order by [NOMBRE] Desc "));
    auto falla = [&](const std::function<void()> &orden) {
        testenv::Respondedor r;
        ado::fault::Reset();
        ado::fault::BreakLinkAtExecute(1, 20);
        orden();
        ado::fault::Reset();
        ASSERT_TRUE(g.CargaFallida());
        ASSERT_NE(f.TextMatrix(0, 3), QStringLiteral("NOMBRE")); // the failure's headers
    };
    falla([&] { g.Toolbar1_ButtonClick(QStringLiteral("ACTUALIZAR")); });
    g.Toolbar1_ButtonClick(QStringLiteral("ACTUALIZAR"));
    EXPECT_FALSE(g.CargaFallida());
    EXPECT_EQ(g.OrderBy(), QStringLiteral(" Order by [NOMBRE] Desc "));
    EXPECT_EQ(f.TextMatrix(0, 3), QStringLiteral("NOMBRE"));
    EXPECT_EQ(f.TextMatrix(1, 3), QStringLiteral("O'Hara|x"));

    falla([&] { g.Toolbar1_ButtonClick(QStringLiteral("ACTUALIZAR")); });
    g.ImgOrdenAsc_Click();
    EXPECT_FALSE(g.CargaFallida());
    EXPECT_EQ(g.OrderBy(), QStringLiteral(" Order by [NOMBRE] Asc "));
    EXPECT_EQ(f.TextMatrix(1, 3), QStringLiteral("Nombre A"));
}

// The export's notice is closed before anything the export then shows:
// the box saying no program opens the workbook, or a write failure.
TEST_F(Grilla, TheExportNoticeIsClosedBeforeTheExportsMessages)
{
    struct Operador : testenv::Respondedor {
        std::vector<bool> avisoAbierto;
        int msgBox(const QString &prompt, int style, const QString &title) override
        {
            avisoAbierto.push_back(gCartel.Ventana() && gCartel.Ventana()->isVisible());
            return Respondedor::msgBox(prompt, style, title);
        }
        bool openDocument(const QString &) override
        {
            avisoAbierto.push_back(gCartel.Ventana() && gCartel.Ventana()->isVisible());
            return false;
        }
    };
    struct Caso {
        const char *nombre;
        QString temporal; // the folder the workbook goes to
        const char *caja;
        size_t vistas;    // the preview tried, then the box
    };
    const QString temporal = home.file(QStringLiteral("tmp"));
    QDir().mkpath(temporal);
    for (const Caso &c : {Caso{"no program for the workbook", temporal, "No hay un programa", 2},
                          Caso{"the workbook cannot be written", home.file(QStringLiteral("no/existe")), "", 1}}) {
        SCOPED_TRACE(c.nombre);
        qputenv("QV_TEMP_DIR", c.temporal.toLocal8Bit());
        QvDbGrid g;
        Carga(g, kSql);
        Operador o;
        g.Toolbar1_ButtonClick(QStringLiteral("Excel"));
        ASSERT_EQ(o.cajas.size(), 1u) << o.Titulos().toStdString();
        EXPECT_TRUE(o.cajas[0].texto.contains(QLatin1String(c.caja))) << o.cajas[0].texto.toStdString();
        EXPECT_EQ(o.avisoAbierto, std::vector<bool>(c.vistas, false));
        EXPECT_FALSE(gCartel.Ventana() && gCartel.Ventana()->isVisible());
    }
    qunsetenv("QV_TEMP_DIR");
}
