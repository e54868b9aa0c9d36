// Statement texts the grid builds for its states, in both page forms.
#include "grid/CamposGrilla.h"
#include "grid/ConsultaGrilla.h"

#include <gtest/gtest.h>

namespace {

using M = data::DialectoSql::Motor;

// The host statement most cases share. Its irregular spacing, TOP and WHERE are all input to be
// read: the TOP becomes a cap on pages and counts, and the WHERE comes back in parentheses. The
// literal '   1' must keep its leading blanks, as the expected texts repeat it character by
// character.
const QString kLista = QStringLiteral(
    " SELECT TOP 2000 ID, IDARTICULO,DESCRIPCION,IDUNIDAD, RUBRO, MARCA,   PRECIO1, IDLISTA, DESTINO  FROM "
    "VT_PLANILLA_PRECIOS_RESUMIDO WHERE IDLISTA='   1' ");

// One row of the table below: the arguments for SentenciaPagina and the exact text it must return.
struct CasoPagina {
    // Becomes the end of the test's name through the lambda at the foot of the table, so it must
    // be unique and hold only characters googletest accepts in a name.
    const char *nombre;
    QString sql;
    QString filtro;
    // Passed with its " Order by " words. The expected text shows it rewritten: Asc is dropped and
    // Desc becomes DESC. Empty means ordering by the key alone.
    QString orderBy;
    long pageSize;
    // Counts from 1. A page covers the rows after (pagina - 1) * pageSize up to pagina * pageSize:
    // size 50, page 3 gives TOP 150 and QV_FILA > 100.
    long pagina;
    M motor;
    QString esperado;
};

class PaginaTexto : public ::testing::TestWithParam<CasoPagina> {};

// The key column is ID and the field list is the same for each case. The comparison is on the
// whole string, so even a changed blank in the builder fails here.
TEST_P(PaginaTexto, BuildsThePageStatement)
{
    const CasoPagina &c = GetParam();
    const ConsultaGrilla q(c.sql, QStringLiteral("ID"));
    EXPECT_EQ(q.SentenciaPagina(QStringLiteral("[A], ID"), c.filtro, c.orderBy, c.pageSize, c.pagina, data::DialectoSql::Para(c.motor)),
              c.esperado);
}

// The key closes the sort so that rows with equal values keep one order across pages, and it takes
// the direction of the sort before it: [DESCRIPCION] Desc adds ID DESC, [A] Asc adds ID. That
// direction survives even when the sort column itself is dropped as fixed. In
// HostTopEndsTheLastPage, 15 * 134 = 2010 is cut to the host's 2000, and rows after 133 * 15 =
// 1995 leave a last page of five. Oracle has no TOP, so its pages are a band of row numbers: 50 *
// 40 gives > 1950 and <= 2000.
INSTANTIATE_TEST_SUITE_P(
    Estados, PaginaTexto,
    ::testing::Values(
        CasoPagina{"FirstPageSkipsNothing", QStringLiteral("SELECT A FROM V_X "), {}, {}, 10, 1,
                   M::SqlServer,
                   QStringLiteral("SELECT TOP 10 [A], ID FROM V_X ORDER BY ID")},
        // The host's WHERE bounds every page; its TOP only ends the last
        // page. The outer order is the row number, never a select-list alias.
        CasoPagina{"HostWhereOnTheWholeSource", kLista, {}, QStringLiteral(" Order by [DESCRIPCION] Desc "), 50, 3,
                   M::SqlServer,
                   QStringLiteral("SELECT [A], ID FROM (SELECT TOP 150 *, ROW_NUMBER() OVER (ORDER BY [DESCRIPCION] DESC, "
                                  "ID DESC) AS QV_FILA FROM VT_PLANILLA_PRECIOS_RESUMIDO WHERE (IDLISTA='   1') ORDER BY "
                                  "[DESCRIPCION] DESC, ID DESC) AS Paginacion WHERE QV_FILA > 100 ORDER BY QV_FILA")},
        // A column the host's WHERE holds to one value orders nothing.
        CasoPagina{"FixedColumnIsNoSortKey", kLista, {}, QStringLiteral(" Order by [IDLISTA] Desc "), 50, 1,
                   M::SqlServer,
                   QStringLiteral("SELECT TOP 50 [A], ID FROM VT_PLANILLA_PRECIOS_RESUMIDO WHERE (IDLISTA='   1') ORDER BY "
                                  "ID DESC")},
        CasoPagina{"HostTopEndsTheLastPage", kLista, {}, {}, 15, 134, M::SqlServer,
                   QStringLiteral("SELECT [A], ID FROM (SELECT TOP 2000 *, ROW_NUMBER() OVER (ORDER BY ID) AS QV_FILA FROM "
                                  "VT_PLANILLA_PRECIOS_RESUMIDO WHERE (IDLISTA='   1') ORDER BY ID) AS Paginacion WHERE "
                                  "QV_FILA > 1995 ORDER BY QV_FILA")},
        CasoPagina{"FilterAndHostWhere", QStringLiteral("SELECT A FROM V_X WHERE B = 1 OR C = 2 "),
                   QStringLiteral("CONVERT(NVARCHAR(4000),[A]) LIKE '%x|y%'"), QStringLiteral(" Order by [A] Asc "), 5, 2,
                   M::SqlServer,
                   QStringLiteral("SELECT [A], ID FROM (SELECT TOP 10 *, ROW_NUMBER() OVER (ORDER BY [A], ID) AS QV_FILA FROM "
                                  "V_X WHERE (B = 1 OR C = 2) AND (CONVERT(NVARCHAR(4000),[A]) LIKE '%x|y%') ORDER BY [A], "
                                  "ID) AS Paginacion WHERE QV_FILA > 5 ORDER BY QV_FILA")},
        CasoPagina{"KeyAlreadySortedIsNotRepeated", QStringLiteral("SELECT A FROM V_X "), {},
                   QStringLiteral(" Order by [B] Desc, [ID] Asc "), 10, 2, M::SqlServer,
                   QStringLiteral("SELECT [A], ID FROM (SELECT TOP 20 *, ROW_NUMBER() OVER (ORDER BY [B] DESC, [ID]) AS "
                                  "QV_FILA FROM V_X ORDER BY [B] DESC, [ID]) AS Paginacion WHERE QV_FILA > 10 ORDER BY QV_FILA")},
        CasoPagina{"OracleNumbersRowsInSortOrder", kLista, QStringLiteral("X = 1"),
                   QStringLiteral(" Order by [DESCRIPCION] Desc "), 50, 40, M::Oracle,
                   QStringLiteral("SELECT [A], ID FROM (SELECT * FROM (SELECT Q.*, ROW_NUMBER() OVER (ORDER BY "
                                  "[DESCRIPCION] DESC, ID DESC) AS QV_FILA FROM VT_PLANILLA_PRECIOS_RESUMIDO Q WHERE "
                                  "(IDLISTA='   1') AND (X = 1)) WHERE QV_FILA > 1950 AND QV_FILA <= 2000)  Paginacion "
                                  "ORDER BY QV_FILA")},
        CasoPagina{"OracleFirstPage", QStringLiteral("SELECT A FROM V_X "), {}, {}, 10, 1, M::Oracle,
                   QStringLiteral("SELECT [A], ID FROM (SELECT * FROM (SELECT Q.*, ROW_NUMBER() OVER (ORDER BY ID) AS "
                                  "QV_FILA FROM V_X Q) WHERE QV_FILA > 0 AND QV_FILA <= 10)  Paginacion ORDER BY QV_FILA")},
        CasoPagina{"JoinIsNotPagedButFiltered",
                   QStringLiteral("SELECT A.ID, B.X FROM T A INNER JOIN U B ON A.ID=B.ID WHERE A.Y=2 ORDER BY B.X "),
                   QStringLiteral("[X] LIKE 'q'"), {}, 10, 2, M::SqlServer,
                   QStringLiteral("SELECT A.ID, B.X FROM T A INNER JOIN U B ON A.ID=B.ID WHERE (A.Y=2) AND ([X] LIKE "
                                  "'q') ORDER BY B.X ")},
        CasoPagina{"GroupByGetsAWhere", QStringLiteral("SELECT R, COUNT(*) AS N FROM T GROUP BY R ORDER BY R "),
                   QStringLiteral("R > 1"), {}, 10, 1, M::SqlServer,
                   QStringLiteral("SELECT R, COUNT(*) AS N FROM T WHERE (R > 1) GROUP BY R ORDER BY R ")},
        CasoPagina{"ExecRunsAsWritten", QStringLiteral("exec sp_articulos 'a' "), QStringLiteral("X = 1"), {}, 10, 2,
                   M::SqlServer, QStringLiteral("exec sp_articulos 'a' ")}),
    [](const auto &info) { return std::string(info.param.nombre); });

TEST(ConsultaGrilla, FindsClausesOutsideLiteralsAndSubqueries)
{
    // Two traps for a plain word search: the subquery brings its own FROM and WHERE before the
    // real ones, and the literal holds FROM, WHERE and ORDER BY. Taking the first FROM would name
    // W as the table.
    const ConsultaGrilla q(QStringLiteral("SELECT A, (SELECT MAX(B) FROM W WHERE W.K = V_X.K) AS M FROM dbo.V_X WHERE "
                                          "A = 'FROM X WHERE ORDER BY' ORDER BY A "),
                           QString());
    // A single source can be paged. The join, GROUP BY and exec cases in the table above come back
    // without paging.
    EXPECT_TRUE(q.Paginable());
    EXPECT_EQ(q.NombreTabla(), QStringLiteral("dbo.V_X"));
    // The condition comes without its keyword and without outer blanks, ready to be put in
    // parentheses.
    EXPECT_EQ(q.Donde(), QStringLiteral("A = 'FROM X WHERE ORDER BY'"));
    EXPECT_EQ(q.OrdenHost(), QStringLiteral("A"));
    EXPECT_EQ(q.Clave(), QStringLiteral("ID")); // empty key stands for ID
}

TEST(ConsultaGrilla, FieldStatementReadsNoRows)
{
    // TOP 0 makes the server describe the columns and send no rows. The ORDER BY may stay.
    EXPECT_EQ(ConsultaGrilla(QStringLiteral("SELECT A FROM V_X ORDER BY A "), {}).SentenciaCampos(),
              QStringLiteral("SELECT TOP 0 A FROM V_X ORDER BY A "));
    // The host's own TOP, here with its count in parentheses, is replaced instead of doubled, and
    // DISTINCT stays ahead of it as the syntax demands.
    EXPECT_EQ(ConsultaGrilla(QStringLiteral("SELECT DISTINCT TOP (2000) A FROM V_X "), {}).SentenciaCampos(),
              QStringLiteral("SELECT DISTINCT TOP 0 A FROM V_X "));
    // A procedure call has no select list to take a TOP, so it comes back unchanged.
    EXPECT_EQ(ConsultaGrilla(QStringLiteral("exec sp_x "), {}).SentenciaCampos(), QStringLiteral("exec sp_x "));
}

// A forward page is read straight from its source, unless an order key
// could be taken for a select-list alias of another expression, or the
// page is read backwards (then sorted again outside).
TEST(ConsultaGrilla, ForwardPageNeedsNoDerivedTableUnlessAnAliasHidesAKey)
{
    const ConsultaGrilla q(QStringLiteral("SELECT A, P FROM V_X "), QStringLiteral("ID"));
    // With only cuantos set the step reads forward, and no position condition appears in the
    // expected text.
    PasoPagina paso;
    paso.cuantos = 10;
    // [P] is both a source column and the alias of its converted value. An ORDER BY [P] beside
    // this list would sort by the converted alias.
    const QString precio = QStringLiteral("[A], CONVERT(decimal(14,2),[P]) AS [P], ID");
    EXPECT_EQ(q.SentenciaPaso(precio, {}, QStringLiteral(" Order by [A] Desc "), paso),
              QStringLiteral("SELECT TOP 10 [A], CONVERT(decimal(14,2),[P]) AS [P], ID FROM V_X ORDER BY [A] DESC, ID DESC"));
    // The inner statement picks and sorts by the source's own P. The outer keys carry the
    // Paginacion prefix so that they too mean the source column and not the alias.
    EXPECT_EQ(q.SentenciaPaso(precio, {}, QStringLiteral(" Order by [P] "), paso),
              QStringLiteral("SELECT [A], CONVERT(decimal(14,2),[P]) AS [P], ID FROM (SELECT TOP 10 * FROM V_X ORDER BY "
                             "[P], ID) AS Paginacion ORDER BY Paginacion.[P], Paginacion.ID"));
    // Backwards, the inner order is turned round to reach the rows nearest the end, and the outer
    // one restores it: of IDs 1 to 25, TOP 10 by ID DESC takes 25 to 16 and the outer sort shows
    // 16 to 25.
    paso.reverso = true;
    EXPECT_EQ(q.SentenciaPaso(QStringLiteral("[A], ID"), {}, {}, paso),
              QStringLiteral("SELECT [A], ID FROM (SELECT TOP 10 * FROM V_X ORDER BY ID DESC) AS Paginacion ORDER BY "
                             "Paginacion.ID"));
}

TEST(ConsultaGrilla, CountAndExportUseThePagesCondition)
{
    const ConsultaGrilla q(kLista, QStringLiteral("ID"));
    // The host's TOP bounds the count of the filtered source.
    EXPECT_EQ(q.SentenciaCuenta(QString()),
              QStringLiteral("SELECT COUNT(*) FROM (SELECT TOP 2000 ID FROM VT_PLANILLA_PRECIOS_RESUMIDO WHERE "
                             "(IDLISTA='   1')) AS Cuenta"));
    // The filter stands in the same SELECT as the TOP, so the cap applies to filtered rows: 3000
    // matches count as 2000.
    EXPECT_EQ(q.SentenciaCuenta(QStringLiteral("X=1")),
              QStringLiteral("SELECT COUNT(*) FROM (SELECT TOP 2000 ID FROM VT_PLANILLA_PRECIOS_RESUMIDO WHERE "
                             "(IDLISTA='   1') AND (X=1)) AS Cuenta"));
    // Oracle gets the same cap as one more condition, since ROWNUM numbers rows as they pass the
    // others.
    EXPECT_EQ(q.SentenciaCuenta(QStringLiteral("X=1"), data::DialectoSql::Para(M::Oracle)),
              QStringLiteral("SELECT COUNT(*) FROM VT_PLANILLA_PRECIOS_RESUMIDO WHERE (IDLISTA='   1') AND (X=1) AND "
                             "ROWNUM <= 2000"));
    // Without a host TOP no derived table is needed. The alias A must stay, because the host's
    // condition uses it.
    EXPECT_EQ(ConsultaGrilla(QStringLiteral("SELECT A.ID FROM dbo.V_X A WHERE A.B = 1 "), {}).SentenciaCuenta(QStringLiteral("X=1")),
              QStringLiteral("SELECT COUNT(*) FROM dbo.V_X A WHERE (A.B = 1) AND (X=1)"));
    // The export is the host's statement, its TOP and order kept, filtered.
    EXPECT_EQ(q.SentenciaExportar(QString()), kLista);
    // The filter goes in ahead of the ORDER BY. The parentheses keep an OR in the host's condition
    // from taking the filter into only one of its branches.
    EXPECT_EQ(ConsultaGrilla(QStringLiteral("SELECT TOP 5 A.ID FROM dbo.V_X A WHERE A.B = 1 ORDER BY A.C "), {})
                  .SentenciaExportar(QStringLiteral("X=1")),
              QStringLiteral("SELECT TOP 5 A.ID FROM dbo.V_X A WHERE (A.B = 1) AND (X=1) ORDER BY A.C "));
    // An unpaged statement is counted as a whole, its ORDER BY dropped.
    EXPECT_EQ(ConsultaGrilla(QStringLiteral("SELECT R, COUNT(*) AS N FROM T GROUP BY R ORDER BY R "), {}).SentenciaCuenta({}),
              QStringLiteral("SELECT COUNT(*) FROM (SELECT R, COUNT(*) AS N FROM T GROUP BY R) Cuenta"));
    // An empty text is the answer when no count can be built, as for a procedure call.
    EXPECT_TRUE(ConsultaGrilla(QStringLiteral("exec sp_x "), {}).SentenciaCuenta({}).isEmpty());
}

} // namespace
