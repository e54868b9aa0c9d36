// The page planner on its own, without the control's walks: every plan it
// makes (from the start, from the end, from the page shown before, forwards
// or backwards), carried out with its statements, gives the OFFSET slice of
// the whole filtered, sorted source, bounded by a host TOP. The count and
// both row-number forms are held to the same slices.
#include "grid/ConsultaGrilla.h"
#include "tests/grid/BaseGrilla.h"

namespace {

class PlanPagina : public BaseGrilla {
protected:
    void SetUp() override
    {
        BaseGrilla::SetUp();
        // 61 rows with ties, NULLs and values that only the collation ties.
        QString s = QStringLiteral("CREATE TABLE V_PLAN (ID int PRIMARY KEY, T varchar(20) COLLATE SQLSRV, N money);\n");
        const char *textos[] = {"casa", "Casa", "CASA ", "arbol", "nube", "zeta", "b"};
        for (int i = 1; i <= 61; ++i) {
            const QString t = i % 9 == 0 ? QStringLiteral("NULL") : QStringLiteral("'%1'").arg(QLatin1String(textos[(i * 5) % 7]));
            const QString n = i % 6 == 0 ? QStringLiteral("NULL") : QString::number((i * 3) % 5 * 1.25);
            s += QStringLiteral("INSERT INTO V_PLAN VALUES (%1, %2, %3);\n").arg(i).arg(t, n);
        }
        gConexion->gCnn.Execute(s);
    }

    static std::vector<long> Tramo(const std::vector<long> &todo, long pagina, long tam)
    {
        const size_t desde = size_t((pagina - 1) * tam), hasta = std::min(todo.size(), desde + size_t(tam));
        return desde < hasta ? std::vector<long>(todo.begin() + long(desde), todo.begin() + long(hasta)) : std::vector<long>();
    }

    static FilaAncla Fila(const ado::Fields &f, long primero, long ultimo)
    {
        FilaAncla fila;
        fila.clave = f.Item(0L).Value().toString();
        for (long i = primero; i < ultimo; ++i)
            fila.nulos << f.Item(i).IsNull();
        return fila;
    }

    // The anchor of page a as the control keeps it: its first and last rows.
    static AnclaPagina Ancla(const ConsultaGrilla &q, const std::vector<long> &pagina, long a, const QString &filtro,
                             const QString &orderBy)
    {
        AnclaPagina an;
        if (pagina.empty())
            return an;
        an.pagina = a;
        an.orderBy = orderBy;
        an.filtro = filtro;
        const QString primera = QString::number(pagina.front()), ultima = QString::number(pagina.back());
        ado::Recordset rs = gConexion->gCnn.Execute(q.SentenciaFilas(filtro, orderBy, {primera, ultima}));
        for (; !rs.Eof(); rs.MoveNext()) {
            const FilaAncla fila = Fila(rs.Fields(), 1, rs.Fields().Count());
            if (fila.clave == primera)
                an.primera = fila;
            if (fila.clave == ultima)
                an.ultima = fila;
        }
        return an;
    }

    // The plan carried out: the row it starts from when it passes over rows
    // (in the engine's form: a reversed TOP, or OFFSET on the embedded one),
    // then the page from that row.
    static std::vector<long> Lee(ConsultaGrilla q, PasoPagina paso, const QString &filtro, const QString &orderBy,
                                 data::DialectoSql::Motor motor)
    {
        // The embedded engine reads from a row by comparing row values,
        // descending only once it knows no NULL is there.
        q.FijaComparaFilas(motor == data::DialectoSql::Motor::Embebido);
        if (q.PideNulos(orderBy, paso.reverso)) {
            ado::Recordset rs = gConexion->gCnn.Execute(q.SentenciaNulos(orderBy));
            EXPECT_FALSE(rs.Eof());
            q.FijaNulos(orderBy, rs.Eof() || rs.Fields(0L).Value().toLongLong() != 0);
            EXPECT_FALSE(q.PideNulos(orderBy, paso.reverso));
        }
        if (paso.salto > 0) {
            const QString limite = q.SentenciaLimite(paso, filtro, orderBy, data::DialectoSql::Para(motor));
            EXPECT_EQ(limite.contains(QStringLiteral(" OFFSET ")), motor == data::DialectoSql::Motor::Embebido)
                << qPrintable(limite);
            ado::Recordset rs = gConexion->gCnn.Execute(limite);
            if (rs.Eof())
                return {-1};
            paso.desde = Fila(rs.Fields(), 1, rs.Fields().Count());
            paso.incluida = true;
            paso.salto = 0;
        }
        return Ids(q.SentenciaPaso(QStringLiteral("ID, T"), filtro, orderBy, paso));
    }
};

struct CasoPlan {
    const char *sql;
    const char *filtro;
    const char *orderBy;
    const char *esperado; // the whole source in the page's order
    long top;             // the host's TOP, 0 when none
};

const CasoPlan kCasos[] = {
    {"SELECT ID, T, N FROM V_PLAN ", "", "", "SELECT ID FROM V_PLAN ORDER BY ID", 0},
    {"SELECT ID, T, N FROM V_PLAN ", "", " Order by [N] Desc ", "SELECT ID FROM V_PLAN ORDER BY N DESC, ID DESC", 0},
    {"SELECT ID, T, N FROM V_PLAN WHERE ID <> 4 ", "T LIKE '%a%'", " Order by [T] Asc, [N] Desc ",
     "SELECT ID FROM V_PLAN WHERE ID <> 4 AND T LIKE '%a%' ORDER BY T, N DESC, ID DESC", 0},
    {"SELECT ID, T, N FROM V_PLAN ", "", " Order by [ID] Desc ", "SELECT ID FROM V_PLAN ORDER BY ID DESC", 0},
    // A host TOP cuts the sorted source, not the other way round.
    {"SELECT TOP 20 ID, T, N FROM V_PLAN ORDER BY ID ", "", " Order by [N] Desc ",
     "SELECT ID FROM V_PLAN ORDER BY N DESC, ID DESC", 20},
    {"SELECT TOP 20 ID, T, N FROM V_PLAN ", "T LIKE '%e%'", " Order by [T] Desc ",
     "SELECT ID FROM V_PLAN WHERE T LIKE '%e%' ORDER BY T DESC, ID DESC", 20},
    {"SELECT TOP 25 ID, T, N FROM V_PLAN WHERE N IS NOT NULL ", "", "",
     "SELECT ID FROM V_PLAN WHERE N IS NOT NULL ORDER BY ID", 25},
    {"SELECT ID, T, N FROM V_PLAN ", "T = 'nada'", "", "SELECT ID FROM V_PLAN WHERE T = 'nada'", 0},
    // The first key's range: descending past NULLs, ascending over NULLs
    // (not narrowed) and over none (narrowed), ties at the bound.
    {"SELECT TOP 30 ID, T, N FROM V_PLAN ", "", " Order by [N] Desc ", "SELECT ID FROM V_PLAN ORDER BY N DESC, ID DESC", 30},
    {"SELECT TOP 30 ID, T, N FROM V_PLAN ", "", " Order by [N] Asc ", "SELECT ID FROM V_PLAN ORDER BY N, ID", 30},
    {"SELECT TOP 13 ID, T, N FROM V_PLAN WHERE N IS NOT NULL ", "T LIKE '%a%'", " Order by [T] Asc ",
     "SELECT ID FROM V_PLAN WHERE N IS NOT NULL AND T LIKE '%a%' ORDER BY T, ID", 13},
    // Runs of equal values longer than a page, cut by the TOP inside a run,
    // with no NULL in the order (row values compared both ways) and with
    // NULLs first or last; keys sorted all one way or not.
    {"SELECT TOP 23 ID, T, N FROM V_PLAN WHERE T IS NOT NULL ", "", " Order by [T] Desc ",
     "SELECT ID FROM V_PLAN WHERE T IS NOT NULL ORDER BY T DESC, ID DESC", 23},
    {"SELECT TOP 23 ID, T, N FROM V_PLAN WHERE T IS NOT NULL ", "", " Order by [T] Asc ",
     "SELECT ID FROM V_PLAN WHERE T IS NOT NULL ORDER BY T, ID", 23},
    {"SELECT TOP 40 ID, T, N FROM V_PLAN WHERE T IS NOT NULL AND N IS NOT NULL ", "", " Order by [N] Desc, [T] Desc ",
     "SELECT ID FROM V_PLAN WHERE T IS NOT NULL AND N IS NOT NULL ORDER BY N DESC, T DESC, ID DESC", 40},
    {"SELECT ID, T, N FROM V_PLAN ", "", " Order by [N] Asc, [T] Asc ", "SELECT ID FROM V_PLAN ORDER BY N, T, ID", 0},
    {"SELECT TOP 50 ID, T, N FROM V_PLAN ", "", " Order by [T] Desc, [N] Desc ",
     "SELECT ID FROM V_PLAN ORDER BY T DESC, N DESC, ID DESC", 50},
    {"SELECT TOP 35 ID, T, N FROM V_PLAN ", "N > 1", " Order by [T] Asc ", "SELECT ID FROM V_PLAN WHERE N > 1 ORDER BY T, ID", 35},
    // Sorted by a column the host's WHERE fixes: by the key alone.
    {"SELECT TOP 9 ID, T, N FROM V_PLAN WHERE N = 2.5 ", "", " Order by [N] Desc ",
     "SELECT ID FROM V_PLAN WHERE N = 2.5 ORDER BY ID DESC", 9},
};

TEST_F(PlanPagina, EveryPlanGivesTheOffsetSliceOfTheBoundedSource)
{
    for (const CasoPlan &c : kCasos)
        for (bool acotada : {false, true}) {
        ConsultaGrilla q(QString::fromLatin1(c.sql), QStringLiteral("ID"));
        const QString filtro = QString::fromLatin1(c.filtro), orderBy = QString::fromLatin1(c.orderBy);
        if (acotada && q.PideCota(filtro, orderBy)) {
            // As the control does on the embedded engine: asked once.
            ado::Recordset rs = gConexion->gCnn.Execute(q.SentenciaCotaUsable(filtro, orderBy));
            q.FijaCota(filtro, orderBy, rs.Fields(0L).Value().toLongLong(), rs.Fields(1L).Value().toLongLong());
            EXPECT_FALSE(q.PideCota(filtro, orderBy));
        }
        std::vector<long> todo = Ids(QString::fromLatin1(c.esperado));
        if (c.top > 0 && long(todo.size()) > c.top)
            todo.resize(size_t(c.top));
        const long total = long(todo.size());
        ado::Recordset cuenta = gConexion->gCnn.Execute(q.SentenciaCuenta(filtro));
        ASSERT_EQ(cuenta.Fields(0L).Value().toLongLong(), total) << c.sql << c.filtro;

        for (long tam : {1L, 7L, 10L, 61L, 100L}) {
            const long paginas = std::max(1L, (total + tam - 1) / tam);
            for (long p = 1; p <= paginas; ++p) {
                const std::vector<long> esperado = Tramo(todo, p, tam);
                const QString donde = QStringLiteral("%1 %2 %3, size %4, page %5 of %6")
                                          .arg(QLatin1String(c.sql), filtro, orderBy)
                                          .arg(tam)
                                          .arg(p)
                                          .arg(paginas);
                for (auto m : {data::DialectoSql::Motor::SqlServer, data::DialectoSql::Motor::Oracle})
                    EXPECT_EQ(Ids(q.SentenciaPagina(QStringLiteral("ID"), filtro, orderBy, tam, p, data::DialectoSql::Para(m))),
                              esperado)
                        << qPrintable(donde)
                        << (m == data::DialectoSql::Motor::Oracle ? ", Oracle form" : ", by row number");
                // From nowhere, and from the pages shown before it, near and far.
                for (long a : {0L, 1L, p - 2, p - 1, p, p + 1, p + 2, paginas / 2, paginas}) {
                    if (a < 0 || a > paginas)
                        continue;
                    const AnclaPagina ancla = a == 0 ? AnclaPagina() : Ancla(q, Tramo(todo, a, tam), a, filtro, orderBy);
                    const PasoPagina paso = q.PlanPagina(p, tam, total, orderBy, filtro, ancla);
                    EXPECT_EQ(paso.cuantos, long(esperado.size())) << qPrintable(donde) << ", from page " << a;
                    for (auto m : {data::DialectoSql::Motor::SqlServer, data::DialectoSql::Motor::Embebido})
                        EXPECT_EQ(Lee(q, paso, filtro, orderBy, m), esperado)
                            << qPrintable(donde) << ", from page " << a << (paso.reverso ? ", backwards" : "")
                            << ", passing " << paso.salto << (acotada ? ", in the first key's range" : "")
                            << (m == data::DialectoSql::Motor::Embebido ? ", by OFFSET" : ", by a reversed TOP");
                }
            }
        }
    }
}

// Where the host's TOP cut the rows the end of the source is not the end of
// the pages: the planner never reads back from it; where it did not cut
// them (fewer rows than the TOP), the last pages are read from the end.
TEST_F(PlanPagina, EndOfTheSourceOnlyWhenTheTopDidNotCut)
{
    const ConsultaGrilla q(QStringLiteral("SELECT TOP 20 ID, T FROM V_PLAN "), QStringLiteral("ID"));
    EXPECT_FALSE(q.FinLeible(20));
    EXPECT_TRUE(q.FinLeible(19));
    EXPECT_FALSE(q.PlanPagina(20, 1, 20, {}, {}, AnclaPagina()).reverso);
    EXPECT_TRUE(q.PlanPagina(19, 1, 19, {}, {}, AnclaPagina()).reverso);
    EXPECT_TRUE(ConsultaGrilla(QStringLiteral("SELECT ID FROM V_PLAN "), {}).PlanPagina(61, 1, 61, {}, {}, AnclaPagina()).reverso);
}

} // namespace
