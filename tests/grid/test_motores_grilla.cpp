// The page, count and search texts the grid sends, for every engine: each
// engine's form written out, so a change of where a form is built cannot
// change a byte of what reaches the database.
#include "grid/CamposGrilla.h"
#include "grid/ConsultaGrilla.h"

#include <gtest/gtest.h>

namespace {

using M = data::DialectoSql::Motor;

// The select list is the same for every case, so the expected texts differ only by source, filter,
// order, page and engine. Its [A], ID must come back as the outer list of each expected page,
// brackets included.
QString Pagina(const ConsultaGrilla &q, const QString &filtro, const QString &orderBy, long tam, long pagina, M m)
{
    return q.SentenciaPagina(QStringLiteral("[A], ID"), filtro, orderBy, tam, pagina, data::DialectoSql::Para(m));
}

// The engine is passed with the call, not to the ConsultaGrilla, so one query object can be asked
// for the text of several engines in turn.
QString Cuenta(const ConsultaGrilla &q, const QString &filtro, M m)
{
    return q.SentenciaCuenta(filtro, data::DialectoSql::Para(m));
}

// Only the condition text, termino, is kept from what ArmarBusqueda returns; the rest of its
// result is not checked here.
QString Busqueda(const QString &texto, M m)
{
    return ArmarBusqueda(texto, QStringLiteral("T"), {QStringLiteral("T")}, {}, TablaAlias(), {},
                         data::DialectoSql::Para(m))
        .termino;
}

// Has both a TOP and a WHERE of its own. The expected texts put that WHERE in parentheses before
// AND-ing a filter to it, so an OR in either part could not change what the other one limits.
const QString kTop = QStringLiteral("SELECT TOP 25 A FROM dbo.V_X WHERE B = 'x' ");
const QString kLlano = QStringLiteral("SELECT A FROM V_X ");

// Filled by position in the cases below: five of the fields are neighbouring QStrings, so swapping
// two of them still compiles and only shows as a failed comparison.
struct CasoPagina {
    // Becomes the suffix of the test's name, so it must be unique among the cases and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char *nombre;
    QString sql, filtro, orderBy;
    // Pages count from 1: page 3 of 10 skips (3 - 1) * 10 = 20 rows and ends at row 30.
    long tam, pagina;
    QString sqlServer, oracle; // the embedded engine reads SQL Server's form
};

class PaginaPorMotor : public ::testing::TestWithParam<CasoPagina> {};

TEST_P(PaginaPorMotor, EachEngineGetsItsOwnForm)
{
    const CasoPagina &c = GetParam();
    // ID is the key that closes every ordering, so rows with equal [A] keep one fixed place and
    // can't show up on two pages. It takes the direction of the column before it: [A] Desc gives
    // [A] DESC, ID DESC, and no order at all gives ID alone.
    const ConsultaGrilla q(c.sql, QStringLiteral("ID"));
    EXPECT_EQ(Pagina(q, c.filtro, c.orderBy, c.tam, c.pagina, M::SqlServer), c.sqlServer);
    EXPECT_EQ(Pagina(q, c.filtro, c.orderBy, c.tam, c.pagina, M::Embebido), c.sqlServer);
    EXPECT_EQ(Pagina(q, c.filtro, c.orderBy, c.tam, c.pagina, M::Oracle), c.oracle);
}

// The texts are compared character by character, so even the two spaces before Oracle's Paginacion
// count. The upper bound is the smaller of the page's end and the host's TOP: page 3 of 10 ends at
// 30, but under TOP 25 at 25, leaving rows 21 to 25. The outer ORDER BY QV_FILA is needed because
// a subquery's order does not bind the rows read from it.
INSTANTIATE_TEST_SUITE_P(
    Formas, PaginaPorMotor,
    ::testing::Values(
        CasoPagina{"DeepPageBySortKey", kLlano, {}, QStringLiteral(" Order by [A] Desc "), 10, 3,
                   QStringLiteral("SELECT [A], ID FROM (SELECT TOP 30 *, ROW_NUMBER() OVER (ORDER BY [A] DESC, ID DESC) AS "
                                  "QV_FILA FROM V_X ORDER BY [A] DESC, ID DESC) AS Paginacion WHERE QV_FILA > 20 ORDER BY "
                                  "QV_FILA"),
                   QStringLiteral("SELECT [A], ID FROM (SELECT * FROM (SELECT Q.*, ROW_NUMBER() OVER (ORDER BY [A] DESC, ID "
                                  "DESC) AS QV_FILA FROM V_X Q) WHERE QV_FILA > 20 AND QV_FILA <= 30)  Paginacion ORDER BY "
                                  "QV_FILA")},
        // The first page of SQL Server's form is a TOP read; Oracle numbers rows.
        CasoPagina{"FirstPageOfAHostTopWithFilter", kTop, QStringLiteral("[A] LIKE 'q%'"), {}, 10, 1,
                   QStringLiteral("SELECT TOP 10 [A], ID FROM dbo.V_X WHERE (B = 'x') AND ([A] LIKE 'q%') ORDER BY ID"),
                   QStringLiteral("SELECT [A], ID FROM (SELECT * FROM (SELECT Q.*, ROW_NUMBER() OVER (ORDER BY ID) AS QV_FILA "
                                  "FROM dbo.V_X Q WHERE (B = 'x') AND ([A] LIKE 'q%')) WHERE QV_FILA > 0 AND QV_FILA <= "
                                  "10)  Paginacion ORDER BY QV_FILA")},
        // The host's TOP ends the last page short.
        CasoPagina{"LastPageCutByTheHostTop", kTop, {}, {}, 10, 3,
                   QStringLiteral("SELECT [A], ID FROM (SELECT TOP 25 *, ROW_NUMBER() OVER (ORDER BY ID) AS QV_FILA FROM "
                                  "dbo.V_X WHERE (B = 'x') ORDER BY ID) AS Paginacion WHERE QV_FILA > 20 ORDER BY "
                                  "QV_FILA"),
                   QStringLiteral("SELECT [A], ID FROM (SELECT * FROM (SELECT Q.*, ROW_NUMBER() OVER (ORDER BY ID) AS QV_FILA "
                                  "FROM dbo.V_X Q WHERE (B = 'x')) WHERE QV_FILA > 20 AND QV_FILA <= 25)  Paginacion "
                                  "ORDER BY QV_FILA")},
        // A source with its own alias: Oracle's numbered rows are read
        // through it, not through a second alias after it.
        CasoPagina{"AliasedSourceKeepsItsAlias", QStringLiteral("SELECT T.A FROM dbo.V_X T "), {},
                   QStringLiteral(" Order by [A] Desc "), 10, 3,
                   QStringLiteral("SELECT [A], ID FROM (SELECT TOP 30 *, ROW_NUMBER() OVER (ORDER BY [A] DESC, ID DESC) AS "
                                  "QV_FILA FROM dbo.V_X T ORDER BY [A] DESC, ID DESC) AS Paginacion WHERE QV_FILA > 20 ORDER "
                                  "BY QV_FILA"),
                   QStringLiteral("SELECT [A], ID FROM (SELECT * FROM (SELECT T.*, ROW_NUMBER() OVER (ORDER BY [A] DESC, ID "
                                  "DESC) AS QV_FILA FROM dbo.V_X T) WHERE QV_FILA > 20 AND QV_FILA <= 30)  Paginacion ORDER "
                                  "BY QV_FILA")},
        CasoPagina{"AliasWrittenWithAs", QStringLiteral("SELECT TOP 25 A FROM V_X AS [T] WHERE [T].B = 'x' "),
                   QStringLiteral("[A] LIKE 'q%'"), {}, 10, 1,
                   QStringLiteral("SELECT TOP 10 [A], ID FROM V_X AS [T] WHERE ([T].B = 'x') AND ([A] LIKE 'q%') ORDER BY ID"),
                   QStringLiteral("SELECT [A], ID FROM (SELECT * FROM (SELECT [T].*, ROW_NUMBER() OVER (ORDER BY ID) AS "
                                  "QV_FILA FROM V_X AS [T] WHERE ([T].B = 'x') AND ([A] LIKE 'q%')) WHERE QV_FILA > 0 AND "
                                  "QV_FILA <= 10)  Paginacion ORDER BY QV_FILA")}),
    [](const auto &info) { return std::string(info.param.nombre); });

// A TOP beside COUNT(*) would limit the single row of the result and not the rows counted, so SQL
// Server's form counts over a derived table. Oracle's form limits the rows with ROWNUM in the
// WHERE.
TEST(CuentaPorMotor, OnlyAHostTopChangesTheForm)
{
    struct Caso {
        QString sql, filtro, sqlServer, oracle;
    };
    // The first two cases differ in the host's WHERE: with one, the ROWNUM limit is joined by AND;
    // without one, it has to open the WHERE itself. The third has no TOP, and both forms are the
    // same.
    const Caso casos[] = {
        {kTop, {}, QStringLiteral("SELECT COUNT(*) FROM (SELECT TOP 25 ID FROM dbo.V_X WHERE (B = 'x')) AS Cuenta"),
         QStringLiteral("SELECT COUNT(*) FROM dbo.V_X WHERE (B = 'x') AND ROWNUM <= 25")},
        {QStringLiteral("SELECT TOP 25 A FROM V_X "), {}, QStringLiteral("SELECT COUNT(*) FROM (SELECT TOP 25 ID FROM V_X) AS Cuenta"),
         QStringLiteral("SELECT COUNT(*) FROM V_X WHERE ROWNUM <= 25")},
        {kLlano, QStringLiteral("X=1"), QStringLiteral("SELECT COUNT(*) FROM V_X WHERE (X=1)"),
         QStringLiteral("SELECT COUNT(*) FROM V_X WHERE (X=1)")},
    };
    for (const Caso &c : casos) {
        const ConsultaGrilla q(c.sql, QStringLiteral("ID"));
        EXPECT_EQ(Cuenta(q, c.filtro, M::SqlServer), c.sqlServer);
        EXPECT_EQ(Cuenta(q, c.filtro, M::Embebido), c.sqlServer);
        EXPECT_EQ(Cuenta(q, c.filtro, M::Oracle), c.oracle);
    }
}

// The text is the LIKE's pattern on every engine: only its quotes doubled.
TEST(BusquedaPorMotor, TheTextIsThePatternWithItsQuotesDoubled)
{
    // As C++ reads it, the text is 5%_[a]\' with one backslash and one quote.
    const QString texto = QStringLiteral("5%_[a]\\'");
    // The text sits between two added % signs, so it may match anywhere in the column. Its own %,
    // _ and brackets go through unescaped, and the backslash stays single; the quote becomes two,
    // which keeps it inside the SQL literal.
    const QString forma = QStringLiteral("CONVERT(NVARCHAR(4000),[T]) LIKE '%5%_[a]\\''%'");
    EXPECT_EQ(Busqueda(texto, M::SqlServer), forma);
    EXPECT_EQ(Busqueda(texto, M::Embebido), forma);
    EXPECT_EQ(Busqueda(texto, M::Oracle), forma);
}

} // namespace
