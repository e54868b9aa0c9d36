// The page statements run for real on the embedded engine: walking every
// page gives each row of the host's statement once, in the sort order.
#include "grid/ConsultaGrilla.h"
#include "tests/grid/BaseGrilla.h"

namespace {

struct CasoRecorrido {
    const char *nombre;
    QString sql;
    QString filtro;
    QString orderBy;
    QString esperado; // the same rows in the same order, written directly
};

class Recorrido : public BaseGrilla, public ::testing::WithParamInterface<CasoRecorrido> {};

TEST_P(Recorrido, EveryRowOnceInOrder)
{
    const CasoRecorrido &c = GetParam();
    const ConsultaGrilla q(c.sql, QStringLiteral("ID"));
    const std::vector<long> esperado = Ids(c.esperado);
    ASSERT_FALSE(esperado.empty());

    ado::Recordset cuenta = gConexion->gCnn.Execute(q.SentenciaCuenta(c.filtro));
    EXPECT_EQ(cuenta.Fields(0L).Value().toLongLong(), qlonglong(esperado.size()));

    const long tam = 7;
    std::vector<long> visto;
    for (long p = 1; p <= long(esperado.size() + tam - 1) / tam; ++p) {
        const std::vector<long> pagina =
            Ids(q.SentenciaPagina(QStringLiteral("[ID], [NOMBRE]"), c.filtro, c.orderBy, tam, p, data::DialectoSql::Para(data::DialectoSql::Motor::SqlServer)));
        EXPECT_LE(pagina.size(), size_t(tam)) << "page " << p;
        visto.insert(visto.end(), pagina.begin(), pagina.end());
    }
    EXPECT_EQ(visto, esperado);
    // Past the last page there is nothing.
    EXPECT_TRUE(Ids(q.SentenciaPagina(QStringLiteral("[ID]"), c.filtro, c.orderBy, tam, 99, data::DialectoSql::Para(data::DialectoSql::Motor::SqlServer))).empty());
    // The export reads the same rows.
    EXPECT_EQ(Ids(QStringLiteral("SELECT ID FROM (") + q.SentenciaExportar(c.filtro) + QStringLiteral(") X")).size(),
              esperado.size());
}

INSTANTIATE_TEST_SUITE_P(
    Estados, Recorrido,
    ::testing::Values(
        CasoRecorrido{"NaturalOrderByKey", QStringLiteral("SELECT ID, CODIGO, NOMBRE FROM V_GRILLA "), {}, {},
                      QStringLiteral("SELECT ID FROM V_GRILLA ORDER BY ID")},
        CasoRecorrido{"HostWhere", QStringLiteral("SELECT ID, NOMBRE FROM V_GRILLA WHERE GRUPO = 1 OR GRUPO = 2 "), {}, {},
                      QStringLiteral("SELECT ID FROM V_GRILLA WHERE GRUPO <> 0 ORDER BY ID")},
        CasoRecorrido{"HostTopKeepsItsRows", QStringLiteral("SELECT TOP 11 ID, NOMBRE FROM V_GRILLA ORDER BY NOMBRE DESC "),
                      {}, QStringLiteral(" Order by NOMBRE DESC "),
                      QStringLiteral("SELECT TOP 11 ID FROM V_GRILLA ORDER BY NOMBRE DESC, ID DESC")},
        CasoRecorrido{"SortWithTies", QStringLiteral("SELECT ID, NOMBRE FROM V_GRILLA "), {},
                      QStringLiteral(" Order by [NOMBRE] Asc "), QStringLiteral("SELECT ID FROM V_GRILLA ORDER BY NOMBRE, ID")},
        CasoRecorrido{"SeveralColumnsDescending", QStringLiteral("SELECT ID, NOMBRE FROM V_GRILLA "), {},
                      QStringLiteral(" Order by [GRUPO] Desc, [NOMBRE] Asc "),
                      QStringLiteral("SELECT ID FROM V_GRILLA ORDER BY GRUPO DESC, NOMBRE, ID")},
        // The filter and the sort reach the rows beyond the host's TOP.
        CasoRecorrido{"FilterBeforeTheHostsTop", QStringLiteral("SELECT TOP 4 ID, NOMBRE FROM V_GRILLA ORDER BY ID "),
                      QStringLiteral("CONVERT(NVARCHAR(4000),[NOMBRE]) LIKE '%a%'"), QStringLiteral(" Order by [PRECIO] Desc "),
                      QStringLiteral("SELECT TOP 4 ID FROM V_GRILLA WHERE NOMBRE LIKE '%a%' ORDER BY PRECIO DESC, ID DESC")},
        CasoRecorrido{"FilterWithQuoteAndBar", QStringLiteral("SELECT ID, NOMBRE FROM V_GRILLA "),
                      QStringLiteral("CONVERT(NVARCHAR(4000),[NOMBRE]) LIKE '%O''Hara|x%'"), {},
                      QStringLiteral("SELECT ID FROM V_GRILLA WHERE ID = 7")}),
    [](const auto &info) { return std::string(info.param.nombre); });

} // namespace
