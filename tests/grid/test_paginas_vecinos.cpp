// The grid's pages read from their neighbours (keyset, the reversed order
// for the last pages, a row found over the keys for a jump) hold exactly
// the rows of the same sort read with a plain offset: on a fixture with
// ties, NULLs and duplicate values in every sort column, in both
// directions, with a search filter and with a host TOP, whichever road
// leads to the page (next, previous, last, first, a jump).
#include "grid/forms/QvDbGrid.h"
#include "tests/grid/BaseGrilla.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

class PaginasVecinos : public BaseGrilla {
protected:
    void SetUp() override
    {
        BaseGrilla::SetUp();
        // 61 rows with ties, NULLs and duplicate values in every sort column.
        CreaTablaOrden(QStringLiteral("V_ORDEN"), 61);
    }

    static int Columna(const ctl::FlexGrid &f, const QString &cabecera)
    {
        for (int c = 1; c < f.Cols(); ++c)
            if (f.TextMatrix(0, c).compare(cabecera, Qt::CaseInsensitive) == 0)
                return c;
        return -1;
    }

    // The IDs the grid shows on its current page.
    static std::vector<long> Pagina(const QvDbGrid &g)
    {
        const ctl::FlexGrid &f = *g.MsFlexGrid;
        const int c = Columna(f, QStringLiteral("ID"));
        std::vector<long> out;
        for (int r = 1; r < f.Rows(); ++r)
            if (!f.TextMatrix(r, c).isEmpty())
                out.push_back(f.TextMatrix(r, c).toLong());
        return out;
    }

    // Rows s+1 .. s+n of the expected order: what OFFSET s FETCH n gives.
    static std::vector<long> Tramo(const std::vector<long> &todo, long pagina, long tam)
    {
        const size_t desde = size_t((pagina - 1) * tam);
        const size_t hasta = std::min(todo.size(), desde + size_t(tam));
        return desde < hasta ? std::vector<long>(todo.begin() + long(desde), todo.begin() + long(hasta))
                             : std::vector<long>();
    }

    // Every road to every page: forward page by page, the last page, back
    // page by page, then jumps both ways.
    void Recorre(QvDbGrid &g, const std::vector<long> &esperado, long tam, const char *caso, bool vecinos = true)
    {
        const long paginas = long((esperado.size() + size_t(tam) - 1) / size_t(tam));
        ASSERT_EQ(g.UltimaPagina(), std::max(1L, paginas)) << caso;
        auto mira = [&](const char *como) {
            EXPECT_EQ(Pagina(g), Tramo(esperado, g.PaginaActual(), tam))
                << caso << ", " << como << ", page " << g.PaginaActual() << " of " << paginas;
        };
        g.cmdPrimero_Click();
        mira("first");
        for (long p = 2; p <= paginas; ++p) {
            g.cmdSiguiente_Click();
            mira("next");
            // Read from the page before, not by numbering the rows before it.
            EXPECT_EQ(g.UltimaSentencia().contains(QStringLiteral("ROW_NUMBER")), !vecinos) << caso;
        }
        g.cmdPrimero_Click();
        g.cmdUltimo_Click();
        mira("last");
        for (long p = paginas - 1; p >= 1; --p) {
            g.cmdAnterior_Click();
            mira("previous");
        }
        for (long p : {paginas / 2 + 1, 2L, paginas - 1, paginas / 2, 1L, paginas}) {
            if (p < 1 || p > paginas)
                continue;
            g.CargarPagina(int(p));
            mira("jump");
            g.CargarGrid(); // the same page again, from its own first row
            mira("reload");
        }
    }

    void Ordena(QvDbGrid &g, const QString &columna, bool descendente)
    {
        g.MsFlexGrid->setCol(Columna(*g.MsFlexGrid, columna));
        descendente ? g.ImgOrdenDesc_Click() : g.ImgOrdenAsc_Click();
    }
};

struct CasoOrden {
    const char *columna;
    bool descendente;
    const char *orden; // the same order written directly
};

const CasoOrden kOrdenes[] = {
    {"T", false, "T, ID"},       {"T", true, "T DESC, ID DESC"}, {"N", false, "N, ID"},
    {"N", true, "N DESC, ID DESC"},   {"F", false, "F, ID"},     {"F", true, "F DESC, ID DESC"},
    {"ID", true, "ID DESC"},
};

TEST_F(PaginasVecinos, EveryRoadGivesTheOffsetPagesInBothDirections)
{
    QvDbGrid g;
    g.setSql(QStringLiteral("SELECT ID, T, N, F FROM V_ORDEN "));
    g.setPageSize(7);
    g.LoadQvDBGrid();
    ASSERT_EQ(g.TotalRegistros(), 61);
    Recorre(g, Ids(QStringLiteral("SELECT ID FROM V_ORDEN ORDER BY ID")), 7, "natural");
    for (const CasoOrden &c : kOrdenes) {
        Ordena(g, QString::fromLatin1(c.columna), c.descendente);
        const std::vector<long> esperado =
            Ids(QStringLiteral("SELECT ID FROM V_ORDEN ORDER BY ") + QString::fromLatin1(c.orden));
        Recorre(g, esperado, 7, c.orden);
    }
}

TEST_F(PaginasVecinos, FilterAndSeveralColumnsKeepTheOffsetPages)
{
    QvDbGrid g;
    g.setSql(QStringLiteral("SELECT ID, T, N, F FROM V_ORDEN WHERE ID <> 5 "));
    g.setPageSize(4);
    g.setOrder(2); // several columns: the clicked one becomes the last key
    g.LoadQvDBGrid();
    g.CboFiltroCampo->setCurrentText(QStringLiteral("T"));
    g.txtBuscar->setText(QStringLiteral("a"));
    g.Toolbar1_ButtonClick(QStringLiteral("BUSCAR"));
    const QString donde = QStringLiteral(" FROM V_ORDEN WHERE ID <> 5 AND T LIKE '%a%' ORDER BY ");
    ASSERT_EQ(g.TotalRegistros(), long(Ids(QStringLiteral("SELECT ID") + donde + QStringLiteral("ID")).size()));
    Ordena(g, QStringLiteral("N"), true);
    Ordena(g, QStringLiteral("T"), false);
    Recorre(g, Ids(QStringLiteral("SELECT ID") + donde + QStringLiteral("N DESC, T, ID")), 4, "N desc, T");
    Ordena(g, QStringLiteral("F"), true);
    Recorre(g, Ids(QStringLiteral("SELECT ID") + donde + QStringLiteral("N DESC, T, F DESC, ID DESC")), 4, "N desc, T, F desc");
}

// The host's TOP bounds the count and the pages, not what they sort or
// search: each page is the offset slice of the whole source in the grid's
// order, cut at the TOP. A search finds a row beyond the TOP's own rows and
// the top of a descending sort is the maximum of the whole source.
TEST_F(PaginasVecinos, HostTopBoundsThePagesOfTheWholeSortedSource)
{
    QvDbGrid g;
    g.setSql(QStringLiteral("SELECT TOP 20 ID, T, N, F FROM V_ORDEN ORDER BY ID "));
    g.setPageSize(7);
    g.LoadQvDBGrid();
    ASSERT_EQ(g.TotalRegistros(), 20);
    ASSERT_EQ(g.UltimaPagina(), 3);
    auto primeras = [](const QString &orden) {
        std::vector<long> v = Ids(QStringLiteral("SELECT ID FROM V_ORDEN ORDER BY ") + orden);
        v.resize(20);
        return v;
    };
    Recorre(g, primeras(QStringLiteral("ID")), 7, "host order");
    Ordena(g, QStringLiteral("N"), true);
    g.cmdPrimero_Click();
    const ctl::FlexGrid &f = *g.MsFlexGrid;
    ado::Recordset max = gConexion->gCnn.Execute(QStringLiteral("SELECT MAX(N) FROM V_ORDEN"));
    EXPECT_DOUBLE_EQ(f.TextMatrix(1, Columna(f, QStringLiteral("N"))).toDouble(), max.Fields(0L).Value().toDouble());
    EXPECT_EQ(g.UltimaPagina(), 3);
    Recorre(g, primeras(QStringLiteral("N DESC, ID DESC")), 7, "N desc over every row");
    Ordena(g, QStringLiteral("F"), false);
    Recorre(g, primeras(QStringLiteral("F, ID")), 7, "F over every row");

    g.CboFiltroCampo->setCurrentText(QStringLiteral("ID"));
    g.txtBuscar->setText(QStringLiteral("55"));
    g.Toolbar1_ButtonClick(QStringLiteral("BUSCAR"));
    EXPECT_EQ(g.TotalRegistros(), 1);
    EXPECT_EQ(Pagina(g), std::vector<long>{55});
    // A search matching more rows than the TOP is bounded by it.
    g.Toolbar1_ButtonClick(QStringLiteral("ACTUALIZAR"));
    g.CboFiltroCampo->setCurrentText(QStringLiteral("T"));
    g.txtBuscar->setText(QStringLiteral("a"));
    g.Toolbar1_ButtonClick(QStringLiteral("BUSCAR"));
    EXPECT_EQ(g.TotalRegistros(), 20);
    std::vector<long> filtradas = Ids(QStringLiteral("SELECT ID FROM V_ORDEN WHERE T LIKE '%a%' ORDER BY F, ID"));
    ASSERT_GT(filtradas.size(), 20u);
    filtradas.resize(20);
    Recorre(g, filtradas, 7, "search over every row, F");
    EXPECT_EQ(long(Ids(QStringLiteral("SELECT ID FROM (") + g.SqlExportar() + QStringLiteral(") X")).size()), 20L);
}

// A far jump walks once, from the nearest page whose first row is known
// (or from the start or the end), and keeps the first row of every page it
// passes: later jumps to those pages, and further walks forwards and
// backwards from the starts found, give the offset pages. A start deleted
// since then sends the page to row numbering, still the offset page of the
// rows left.
TEST_F(PaginasVecinos, FarJumpsReadTheirPagesFromTheStartsFoundOnTheWay)
{
    QvDbGrid g;
    g.setSql(QStringLiteral("SELECT ID, T, N, F FROM V_ORDEN "));
    g.setPageSize(3);
    g.LoadQvDBGrid();
    ASSERT_EQ(g.UltimaPagina(), 21);
    const CasoOrden casos[] = {{"ID", false, "ID"}, {"T", true, "T DESC, ID DESC"}, {"N", false, "N, ID"},
                               {"F", true, "F DESC, ID DESC"}};
    for (const CasoOrden &c : casos) {
        if (QString::fromLatin1(c.columna) != QStringLiteral("ID"))
            Ordena(g, QString::fromLatin1(c.columna), c.descendente);
        const std::vector<long> esperado =
            Ids(QStringLiteral("SELECT ID FROM V_ORDEN ORDER BY ") + QString::fromLatin1(c.orden));
        g.cmdPrimero_Click();
        // 8: a walk from page 1; 3, 6: starts found; 12: a walk from page 8
        // (nearer than from the end); 10, 9, 2: starts found; 18: a walk
        // back from the end; 15: back from 18; 13: back from 15; 19, 16,
        // 14: starts found.
        for (long p : {8L, 3L, 6L, 12L, 10L, 9L, 2L, 12L, 18L, 15L, 13L, 19L, 16L, 14L, 21L}) {
            g.CargarPagina(int(p));
            EXPECT_EQ(Pagina(g), Tramo(esperado, p, 3)) << c.orden << ", page " << p;
            EXPECT_FALSE(g.UltimaSentencia().contains(QStringLiteral("ROW_NUMBER"))) << c.orden << ", page " << p;
        }
    }
    // Page 9's first row in the last order, deleted behind the grid's back.
    const std::vector<long> antes = Ids(QStringLiteral("SELECT ID FROM V_ORDEN ORDER BY F DESC, ID DESC"));
    gConexion->gCnn.Execute(QStringLiteral("DELETE FROM V_ORDEN WHERE ID = ") + QString::number(antes[24]));
    g.CargarPagina(1);
    g.CargarPagina(9);
    EXPECT_EQ(Pagina(g), Tramo(Ids(QStringLiteral("SELECT ID FROM V_ORDEN ORDER BY F DESC, ID DESC")), 9, 3));
    EXPECT_TRUE(g.UltimaSentencia().contains(QStringLiteral("ROW_NUMBER")));
}

// A host TOP that fits on one page is counted by that page: the total is
// the rows it holds, fewer than the TOP when the source has fewer, and so
// is a search (one that finds nothing drops its filter).
TEST_F(PaginasVecinos, HostTopOnOnePageIsCountedByThePage)
{
    struct Caso {
        const char *sql;
        long filas;
    } casos[] = {{"SELECT TOP 30 ID, T, N, F FROM V_ORDEN ORDER BY N DESC ", 30},
                 {"SELECT TOP 100 ID, T, N, F FROM V_ORDEN ", 61},
                 {"SELECT TOP 40 ID, T FROM V_ORDEN WHERE ID > 100 ", 0}};
    for (const Caso &c : casos) {
        QvDbGrid g;
        g.setSql(QString::fromLatin1(c.sql));
        g.setPageSize(100);
        g.LoadQvDBGrid();
        EXPECT_EQ(g.TotalRegistros(), c.filas) << c.sql;
        EXPECT_EQ(g.UltimaPagina(), 1) << c.sql;
        EXPECT_EQ(long(Pagina(g).size()), c.filas) << c.sql;
        EXPECT_EQ(g.lblPaginas->text(), QStringLiteral("        Página        1 de 1")) << c.sql;
    }
    QvDbGrid g;
    g.setSql(QStringLiteral("SELECT TOP 30 ID, T, N, F FROM V_ORDEN ORDER BY N DESC "));
    g.setPageSize(100);
    g.LoadQvDBGrid();
    g.CboFiltroCampo->setCurrentText(QStringLiteral("T"));
    g.txtBuscar->setText(QStringLiteral("a"));
    g.Toolbar1_ButtonClick(QStringLiteral("BUSCAR"));
    const std::vector<long> filtradas =
        Ids(QStringLiteral("SELECT TOP 30 ID FROM V_ORDEN WHERE T LIKE '%a%' ORDER BY N DESC, ID DESC"));
    EXPECT_EQ(g.TotalRegistros(), long(filtradas.size()));
    EXPECT_EQ(Pagina(g), filtradas);
    g.txtBuscar->setText(QStringLiteral("nada de esto"));
    g.Toolbar1_ButtonClick(QStringLiteral("BUSCAR"));
    EXPECT_EQ(g.TotalRegistros(), 0);
    EXPECT_TRUE(g.FiltroBusqueda().isEmpty());
    EXPECT_EQ(g.UltimaPagina(), 1);
}

// Sorted on a date column, each page is in date order, not in the order of
// the date's text (30/11/2023 after 02/01/2024 as text).
TEST_F(PaginasVecinos, DateColumnSortsAsDatesWithinThePage)
{
    QvDbGrid g;
    g.setSql(QStringLiteral("SELECT ID, F FROM V_ORDEN WHERE F IS NOT NULL "));
    g.setPageSize(60);
    g.LoadQvDBGrid();
    Ordena(g, QStringLiteral("F"), true);
    const ctl::FlexGrid &f = *g.MsFlexGrid;
    const int c = Columna(f, QStringLiteral("F"));
    QStringList vistas;
    for (int r = 1; r < f.Rows(); ++r)
        if (vistas.isEmpty() || vistas.last() != f.TextMatrix(r, c))
            vistas << f.TextMatrix(r, c);
    EXPECT_EQ(vistas, (QStringList{QStringLiteral("01/02/2024"), QStringLiteral("02/01/2024"), QStringLiteral("15/12/2023"),
                                   QStringLiteral("30/11/2023")}));
}

// A host statement with an aliased expression pages, searches and exports
// with the expression itself.
TEST_F(PaginasVecinos, AliasedExpressionIsItsWholeSource)
{
    QvDbGrid g;
    g.setSql(QStringLiteral("SELECT ID, T, ISNULL(N,0) AS PV FROM V_ORDEN "));
    g.setPageSize(10);
    g.LoadQvDBGrid();
    EXPECT_EQ(g.UltimaPagina(), 7); // paged, not all rows on one page
    EXPECT_EQ(g.MsFlexGrid->Rows(), 11);
    Ordena(g, QStringLiteral("PV"), true);
    Recorre(g, Ids(QStringLiteral("SELECT ID FROM V_ORDEN ORDER BY ISNULL(N,0) DESC, ID DESC")), 10, "by the alias");
    g.CboFiltroCampo->setCurrentText(QStringLiteral("PV"));
    g.txtBuscar->setText(QStringLiteral("2.5"));
    g.Toolbar1_ButtonClick(QStringLiteral("BUSCAR"));
    const long n = long(Ids(QStringLiteral("SELECT ID FROM V_ORDEN WHERE N = 2.5")).size());
    EXPECT_EQ(g.TotalRegistros(), n);
    EXPECT_TRUE(g.SqlExportar().contains(QStringLiteral("ISNULL(N,0)"))) << qPrintable(g.SqlExportar());
    EXPECT_EQ(long(Ids(QStringLiteral("SELECT ID FROM (") + g.SqlExportar() + QStringLiteral(") X")).size()), n);
}

} // namespace
