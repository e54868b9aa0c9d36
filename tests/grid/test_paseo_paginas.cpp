// The page walk on its own, driven as the control drives it but with no
// widget: every road to a page (next, previous, the last, a far jump, a
// jump to a page whose start a walk found) gives the OFFSET slice of the
// whole filtered, sorted source, cut at a host TOP; a stopped read leaves
// nothing half learned; a start gone since it was found falls back to row
// numbers.
#include "grid/PaseoPaginas.h"
#include "tests/grid/BaseGrilla.h"

namespace {

class Paseo : public BaseGrilla {
protected:
    void SetUp() override
    {
        BaseGrilla::SetUp();
        CreaTablaOrden(QStringLiteral("V_PASEO"), 103);
    }

    // The walk's reader on the connection; it counts the statements it
    // runs and, when told, stops before running one.
    LectorFilas Lector()
    {
        return [this](const QString &sentencia, const std::function<bool(const QVariantList &)> &fila) {
            if (detener)
                return false;
            ++lecturas;
            leidas << sentencia;
            return LeeEnConexion(sentencia, fila);
        };
    }

    // The page read as the control reads it: the statement opened, then
    // its first and last keys told to the walk. Its IDs.
    std::vector<long> Lee(PaseoPaginas &w, const PedidoPagina &p, QString *sentencia = nullptr)
    {
        const std::optional<QString> s = w.Sentencia(p, Lector());
        if (!s)
            return {-1};
        if (sentencia)
            *sentencia = *s;
        ado::Recordset rs = gConexion->gCnn.Execute(*s);
        std::vector<long> ids;
        QVariant primera, ultima;
        for (; !rs.Eof(); rs.MoveNext()) {
            const QVariant id = rs.Fields(0L).Value();
            if (ids.empty())
                primera = id;
            ultima = id;
            ids.push_back(long(id.toLongLong()));
        }
        if (w.Incompleta(p, long(ids.size()))) {
            const QString otra = w.PorNumero(p);
            if (sentencia)
                *sentencia = otra;
            ids = Ids(otra);
        } else if (!ids.empty()) {
            w.Mostrada(p, primera, ultima, Lector());
        } else {
            w.OlvidaAncla();
        }
        return ids;
    }

    static std::vector<long> Tramo(const std::vector<long> &todo, long pagina, long tam)
    {
        const size_t desde = size_t((pagina - 1) * tam), hasta = std::min(todo.size(), desde + size_t(tam));
        return desde < hasta ? std::vector<long>(todo.begin() + long(desde), todo.begin() + long(hasta)) : std::vector<long>();
    }

    static long Cuenta(const ConsultaGrilla &q, const QString &filtro)
    {
        ado::Recordset rs = gConexion->gCnn.Execute(q.SentenciaCuenta(filtro));
        return long(rs.Fields(0L).Value().toLongLong());
    }

    int lecturas = 0;
    QStringList leidas;
    bool detener = false;
};

struct CasoPaseo {
    const char *nombre;
    const char *sql;
    const char *lista;
    const char *filtro;
    const char *orderBy;
    const char *esperado; // the whole source in the page's order
    long top;             // the host's TOP, 0 when none
    long tam;
    // The embedded engine reads a host TOP's pages from the first key's
    // range; SQL Server's dialect does not; Oracle's numbers the rows.
    data::DialectoSql::Motor motor = data::DialectoSql::Motor::Embebido;
};

const CasoPaseo kCasos[] = {
    {"Natural", "SELECT ID, T, N, F FROM V_PASEO ", "ID, T", "", "", "SELECT ID FROM V_PASEO ORDER BY ID", 0, 7},
    {"TextTies", "SELECT ID, T, N, F FROM V_PASEO ", "ID, T", "", " Order by [T] Asc ",
     "SELECT ID FROM V_PASEO ORDER BY T, ID", 0, 3},
    {"MoneyDescending", "SELECT ID, T, N, F FROM V_PASEO ", "ID, N", "", " Order by [N] Desc ",
     "SELECT ID FROM V_PASEO ORDER BY N DESC, ID DESC", 0, 4},
    {"DateThenTextDescending", "SELECT ID, T, N, F FROM V_PASEO ", "ID, F, T", "", " Order by [F] Asc, [T] Desc ",
     "SELECT ID FROM V_PASEO ORDER BY F, T DESC, ID DESC", 0, 5},
    {"KeyDescending", "SELECT ID, T FROM V_PASEO ", "ID, T", "", " Order by [ID] Desc ",
     "SELECT ID FROM V_PASEO ORDER BY ID DESC", 0, 10},
    {"SearchWithHostWhere", "SELECT ID, T, N FROM V_PASEO WHERE ID <> 5 ", "ID, T, N", "T LIKE '%a%'",
     " Order by [N] Desc, [T] Asc ", "SELECT ID FROM V_PASEO WHERE ID <> 5 AND T LIKE '%a%' ORDER BY N DESC, T, ID", 0, 3},
    {"HostTopCutsTheSortedSource", "SELECT TOP 40 ID, T, N FROM V_PASEO ORDER BY ID ", "ID, N", "", " Order by [N] Desc ",
     "SELECT ID FROM V_PASEO ORDER BY N DESC, ID DESC", 40, 6},
    {"HostTopAscendingOverNulls", "SELECT TOP 30 ID, N FROM V_PASEO ", "ID, N", "", " Order by [N] Asc ",
     "SELECT ID FROM V_PASEO ORDER BY N, ID", 30, 4},
    {"HostTopWithoutItsRange", "SELECT TOP 30 ID, N FROM V_PASEO ", "ID, N", "", " Order by [N] Desc ",
     "SELECT ID FROM V_PASEO ORDER BY N DESC, ID DESC", 30, 4, data::DialectoSql::Motor::SqlServer},
    {"HostTopLargerThanTheSource", "SELECT TOP 500 ID, F FROM V_PASEO ", "ID, F", "", " Order by [F] Desc ",
     "SELECT ID FROM V_PASEO ORDER BY F DESC, ID DESC", 500, 7},
    {"HostTopWithSearch", "SELECT TOP 20 ID, T FROM V_PASEO ", "ID, T", "T LIKE '%e%'", " Order by [T] Desc ",
     "SELECT ID FROM V_PASEO WHERE T LIKE '%e%' ORDER BY T DESC, ID DESC", 20, 3},
    {"AliasedExpression", "SELECT ID, T, ISNULL(N,0) AS PV FROM V_PASEO ", "ID, T, ISNULL(N,0) AS PV", "",
     " Order by ISNULL(N,0) Desc ", "SELECT ID FROM V_PASEO ORDER BY ISNULL(N,0) DESC, ID DESC", 0, 8},
    {"OneRowPerPage", "SELECT ID, T FROM V_PASEO WHERE ID <= 25 ", "ID, T", "", " Order by [T] Desc ",
     "SELECT ID FROM V_PASEO WHERE ID <= 25 ORDER BY T DESC, ID DESC", 0, 1},
    {"OneRow", "SELECT ID, T FROM V_PASEO WHERE ID = 7 ", "ID, T", "", "", "SELECT ID FROM V_PASEO WHERE ID = 7", 0, 3},
    {"NoRows", "SELECT ID, T FROM V_PASEO ", "ID, T", "T = 'nada'", "", "SELECT ID FROM V_PASEO WHERE T = 'nada'", 0, 3},
    {"OnePageHoldsAll", "SELECT ID, T FROM V_PASEO ", "ID, T", "", " Order by [T] Asc ",
     "SELECT ID FROM V_PASEO ORDER BY T, ID", 0, 200},
    {"SearchCutByASmallerTop", "SELECT TOP 15 ID, T, F FROM V_PASEO ", "ID, F", "T LIKE '%a%'", " Order by [F] Desc ",
     "SELECT ID FROM V_PASEO WHERE T LIKE '%a%' ORDER BY F DESC, ID DESC", 15, 4},
    {"SearchUnderALargerTopOverNulls", "SELECT TOP 300 ID, T, N FROM V_PASEO ", "ID, N", "T LIKE '%a%'",
     " Order by [N] Asc ", "SELECT ID FROM V_PASEO WHERE T LIKE '%a%' ORDER BY N, ID", 300, 6},
    {"RowNumbersOnOracle", "SELECT ID, T FROM V_PASEO ", "ID, T", "", " Order by [T] Asc ",
     "SELECT ID FROM V_PASEO ORDER BY T, ID", 0, 9, data::DialectoSql::Motor::Oracle},
};

class PaseoCasos : public Paseo, public ::testing::WithParamInterface<CasoPaseo> {};

// From a fresh walk each (as after the control's load, page 1 first): far
// jumps both ways, each page read again from its own first row; the last
// page and back page by page; forward page by page.
TEST_P(PaseoCasos, EveryRoadGivesTheOffsetSlice)
{
    const CasoPaseo &c = GetParam();
    std::vector<long> todo = Ids(QString::fromUtf8(c.esperado));
    if (c.top > 0 && long(todo.size()) > c.top)
        todo.resize(size_t(c.top));
    const ConsultaGrilla q(QString::fromLatin1(c.sql), QStringLiteral("ID"));
    PedidoPagina p;
    p.tam = c.tam;
    p.total = Cuenta(q, QString::fromLatin1(c.filtro));
    ASSERT_EQ(p.total, long(todo.size()));
    p.lista = QString::fromLatin1(c.lista);
    p.filtro = QString::fromLatin1(c.filtro);
    p.orderBy = QString::fromLatin1(c.orderBy);
    p.dialecto = &data::DialectoSql::Para(c.motor);

    const long paginas = std::max(1L, (p.total + c.tam - 1) / c.tam);
    std::vector<long> saltos{1};
    for (long n : {paginas / 2 + 1, 2L, paginas - 1, paginas / 2, 8L, 3L, 6L, 12L, 10L, 9L, 2L, 12L, 18L, 15L, 13L, 19L,
                   16L, 14L, 21L, 33L, 27L, 30L, 24L, paginas})
        if (n >= 1 && n <= paginas) {
            saltos.push_back(n);
            saltos.push_back(n);
        }
    std::vector<long> atras{1};
    for (long n = paginas; n >= 1; --n)
        atras.push_back(n);
    std::vector<long> adelante;
    for (long n = 1; n <= paginas; ++n)
        adelante.push_back(n);

    const bool vecinos = c.motor != data::DialectoSql::Motor::Oracle && p.total > 0;
    // With a bounded list read by its keys, and with every list walked.
    for (const long topeClaves : {10000L, 0L})
        for (const auto &[camino, como] :
             {std::pair{saltos, "jumps"}, std::pair{atras, "backwards"}, std::pair{adelante, "forwards"}}) {
            PaseoPaginas w{q};
            w.FijaColumnasRango({QStringLiteral("ID"), QStringLiteral("N"), QStringLiteral("F")});
            w.FijaTopeClaves(topeClaves);
            for (long n : camino) {
                p.pagina = n;
                QString sentencia;
                EXPECT_EQ(Lee(w, p, &sentencia), Tramo(todo, n, c.tam))
                    << c.nombre << ", " << como << ", page " << n << " of " << paginas << ", keys up to " << topeClaves;
                EXPECT_EQ(w.DeVecinos(), vecinos) << c.nombre << ", page " << n;
                if (vecinos) { // from a neighbouring row, never by numbering the rows before it
                    EXPECT_FALSE(sentencia.contains(QStringLiteral("ROW_NUMBER"))) << c.nombre << ", page " << n;
                }
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Paginas, PaseoCasos, ::testing::ValuesIn(kCasos),
                         [](const auto &info) { return std::string(info.param.nombre); });

PedidoPagina Pedido(long total, long tam, const char *orderBy)
{
    PedidoPagina p;
    p.total = total;
    p.tam = tam;
    p.lista = QStringLiteral("ID, T");
    p.orderBy = QString::fromLatin1(orderBy);
    p.dialecto = &data::DialectoSql::Para(data::DialectoSql::Motor::Embebido);
    return p;
}

// A far jump walks once and keeps the start of every page it passes: those
// pages, and the page shown, need no statement before their own; a page
// beyond them is walked to from the nearest start known.
TEST_F(Paseo, StartsFoundAnswerLaterJumpsWithoutAStatement)
{
    PaseoPaginas w{ConsultaGrilla(QStringLiteral("SELECT ID, T FROM V_PASEO "), QStringLiteral("ID"))};
    const std::vector<long> todo = Ids(QStringLiteral("SELECT ID FROM V_PASEO ORDER BY T DESC, ID DESC"));
    PedidoPagina p = Pedido(103, 3, " Order by [T] Desc ");
    auto lee = [&](long n) {
        p.pagina = n;
        return Lee(w, p);
    };
    EXPECT_EQ(lee(1), Tramo(todo, 1, 3));
    EXPECT_EQ(lee(20), Tramo(todo, 20, 3)); // walked back from the end: the starts of 20 .. 35 are known
    for (long n : {20L, 27L, 35L, 21L, 1L}) {
        p.pagina = n;
        lecturas = 0;
        const std::optional<QString> s = w.Sentencia(p, Lector());
        ASSERT_TRUE(s);
        EXPECT_EQ(lecturas, 0) << "page " << n;
        EXPECT_EQ(Ids(*s), Tramo(todo, n, 3)) << "page " << n;
    }
    EXPECT_EQ(lee(10), Tramo(todo, 10, 3));
    EXPECT_EQ(lee(15), Tramo(todo, 15, 3));
    EXPECT_EQ(w.Indice().inicios.size(), 31u); // 1 .. 15, 20 .. 35
    EXPECT_EQ(lee(18), Tramo(todo, 18, 3));    // walked back from 20
    EXPECT_EQ(w.Indice().inicios.size(), 33u);
    // A new sort keeps nothing of the old one's starts.
    p.orderBy = QStringLiteral(" Order by [F] Asc ");
    EXPECT_EQ(lee(27), Tramo(Ids(QStringLiteral("SELECT ID FROM V_PASEO ORDER BY F, ID")), 27, 3));
    EXPECT_FALSE(w.Indice().inicios.count(20));
}

// A read stopped on the way (the operator's cancel, the timeout) gives no
// statement and leaves nothing half learned: the same page and those near
// it are right once reading goes on.
TEST_F(Paseo, StoppedReadGivesNoStatementAndLearnsNothing)
{
    PaseoPaginas w{ConsultaGrilla(QStringLiteral("SELECT TOP 80 ID, N FROM V_PASEO "), QStringLiteral("ID"))};
    w.FijaColumnasRango({QStringLiteral("N")});
    std::vector<long> todo = Ids(QStringLiteral("SELECT ID FROM V_PASEO ORDER BY N DESC, ID DESC"));
    todo.resize(80);
    PedidoPagina p = Pedido(80, 4, " Order by [N] Desc ");
    p.lista = QStringLiteral("ID, N");
    detener = true;
    p.pagina = 1;
    EXPECT_FALSE(w.Sentencia(p, Lector())); // the first key's range is asked first
    detener = false;
    EXPECT_EQ(Lee(w, p), Tramo(todo, 1, 4));
    detener = true;
    p.pagina = 12;
    EXPECT_FALSE(w.Sentencia(p, Lector())); // the walk from page 1
    EXPECT_EQ(w.Indice().inicios.size(), 1u);
    detener = false;
    for (long n : {12L, 11L, 13L, 20L, 1L}) {
        p.pagina = n;
        EXPECT_EQ(Lee(w, p), Tramo(todo, n, 4)) << "page " << n;
    }
}

// A start deleted since a walk found it: its page reads no rows, and by row
// number it is the offset slice of the rows left. Counted again, the walk
// starts afresh on them.
TEST_F(Paseo, GoneStartFallsBackToRowNumbers)
{
    PaseoPaginas w{ConsultaGrilla(QStringLiteral("SELECT ID, T, F FROM V_PASEO "), QStringLiteral("ID"))};
    const char *orden = "SELECT ID FROM V_PASEO ORDER BY F DESC, ID DESC";
    const std::vector<long> antes = Ids(QString::fromLatin1(orden));
    PedidoPagina p = Pedido(103, 3, " Order by [F] Desc ");
    p.pagina = 12;
    EXPECT_EQ(Lee(w, p), Tramo(antes, 12, 3));
    ASSERT_TRUE(w.Indice().inicios.count(9));
    gConexion->gCnn.Execute(QStringLiteral("DELETE FROM V_PASEO WHERE ID = ") + QString::number(antes[24]));
    const std::vector<long> despues = Ids(QString::fromLatin1(orden));
    p.pagina = 9;
    QString sentencia;
    EXPECT_EQ(Lee(w, p, &sentencia), Tramo(despues, 9, 3));
    EXPECT_TRUE(sentencia.contains(QStringLiteral("ROW_NUMBER")));
    EXPECT_TRUE(w.Indice().inicios.empty());
    EXPECT_FALSE(w.Ancla().primera.Valida());

    w.Recuenta();
    p.total = Cuenta(w.Consulta(), QString());
    ASSERT_EQ(p.total, 102);
    for (long n : {1L, 30L, 9L, 10L, 34L, 33L}) {
        p.pagina = n;
        EXPECT_EQ(Lee(w, p, &sentencia), Tramo(despues, n, 3)) << "page " << n;
        EXPECT_FALSE(sentencia.contains(QStringLiteral("ROW_NUMBER"))) << "page " << n;
    }
}

// A search paged from its neighbours: the last row shown, changed so that
// the search no longer finds it, is not read from (its page reads no rows),
// and by row number the next page is the offset slice of what it finds now
// (on the embedded engine the rows shown are read again by their keys alone).
TEST_F(Paseo, ARowShownThatTheSearchNoLongerFindsIsNotReadFrom)
{
    PaseoPaginas w{ConsultaGrilla(QStringLiteral("SELECT ID, T, N FROM V_PASEO "), QStringLiteral("ID"))};
    w.FijaTopeClaves(0); // from the neighbours, not by keys
    const QString filtro = QStringLiteral("T LIKE '%a%'");
    const char *orden = "SELECT ID FROM V_PASEO WHERE T LIKE '%a%' ORDER BY N DESC, ID DESC";
    PedidoPagina p = Pedido(0, 4, " Order by [N] Desc ");
    p.filtro = filtro;
    p.total = Cuenta(w.Consulta(), filtro);
    const std::vector<long> antes = Ids(QString::fromLatin1(orden));
    QString sentencia;
    EXPECT_EQ(Lee(w, p, &sentencia), Tramo(antes, 1, 4));
    ASSERT_TRUE(w.Ancla().ultima.Valida());
    p.pagina = 2;
    EXPECT_EQ(Lee(w, p, &sentencia), Tramo(antes, 2, 4));
    gConexion->gCnn.Execute(QStringLiteral("UPDATE V_PASEO SET T = 'zzz' WHERE ID = ") + QString::number(antes[7]));
    const std::vector<long> despues = Ids(QString::fromLatin1(orden));
    p.pagina = 3;
    EXPECT_EQ(Lee(w, p, &sentencia), Tramo(despues, 3, 4));
    EXPECT_TRUE(sentencia.contains(QStringLiteral("ROW_NUMBER"))) << qPrintable(sentencia);
}

// Paged on one by one, then a jump: the keys are read from the start of
// the nearest page shown before it, not from the first row; the pages
// before that start are still read from their neighbours.
TEST_F(Paseo, AJumpReadsTheKeysFromTheNearestStartShown)
{
    PaseoPaginas w{ConsultaGrilla(QStringLiteral("SELECT TOP 60 ID, T FROM V_PASEO "), QStringLiteral("ID"))};
    std::vector<long> todo = Ids(QStringLiteral("SELECT ID FROM V_PASEO ORDER BY T DESC, ID DESC"));
    todo.resize(60);
    PedidoPagina p = Pedido(60, 5, " Order by [T] Desc ");
    for (long n : {1L, 2L, 3L, 12L}) {
        p.pagina = n;
        EXPECT_EQ(Lee(w, p), Tramo(todo, n, 5)) << "page " << n;
    }
    ASSERT_TRUE(w.Claves().usables);
    EXPECT_EQ(w.Claves().base, 3);
    EXPECT_EQ(w.Claves().claves.size(), 50);
    for (long n : {7L, 3L, 2L, 1L, 11L}) {
        p.pagina = n;
        EXPECT_EQ(Lee(w, p), Tramo(todo, n, 5)) << "page " << n;
    }
}

// A search then a sort: the found rows are sorted once per order (one
// statement for every page of the bounded list, none before each later
// page); a new order reads them again; a save and the grid's re-read
// (counted again) give the new order's pages; a row gone from a page read
// by its keys falls back to row numbers.
TEST_F(Paseo, SearchThenSortSortsTheFoundRowsOncePerOrder)
{
    PaseoPaginas w{ConsultaGrilla(QStringLiteral("SELECT TOP 40 ID, T, N FROM V_PASEO "), QStringLiteral("ID"))};
    w.FijaColumnasRango({QStringLiteral("N")});
    const QString filtro = QStringLiteral("T LIKE '%a%'");
    auto orden = [&](const char *o) {
        std::vector<long> ids = Ids(QStringLiteral("SELECT ID FROM V_PASEO WHERE T LIKE '%a%' ORDER BY ") + QLatin1String(o));
        ids.resize(std::min<size_t>(ids.size(), 40));
        return ids;
    };
    PedidoPagina p = Pedido(Cuenta(w.Consulta(), filtro), 6, " Order by [N] Desc ");
    ASSERT_EQ(p.total, 40);
    p.filtro = filtro;
    p.lista = QStringLiteral("ID, N");
    std::vector<long> todo = orden("N DESC, ID DESC");
    auto pagina = [&](long n) {
        p.pagina = n;
        lecturas = 0;
        return Lee(w, p);
    };
    EXPECT_EQ(pagina(1), Tramo(todo, 1, 6));
    EXPECT_EQ(lecturas, 1) << "the keys, and nothing after the page";
    for (long n : {7L, 4L, 5L, 1L, 2L}) {
        EXPECT_EQ(pagina(n), Tramo(todo, n, 6)) << "page " << n;
        EXPECT_EQ(lecturas, 0) << "page " << n;
    }

    p.orderBy = QStringLiteral(" Order by [T] Asc ");
    todo = orden("T, ID");
    EXPECT_EQ(pagina(7), Tramo(todo, 7, 6));
    EXPECT_EQ(lecturas, 1);
    EXPECT_EQ(pagina(3), Tramo(todo, 3, 6));

    // A save moves a row of page 3 to the top; the grid counts again.
    const long movida = todo[14];
    gConexion->gCnn.Execute(QStringLiteral("UPDATE V_PASEO SET T = 'aaa' WHERE ID = ") + QString::number(movida));
    w.Recuenta();
    p.total = Cuenta(w.Consulta(), filtro);
    todo = orden("T, ID");
    ASSERT_EQ(todo.front(), movida);
    for (long n : {3L, 1L, 7L, 6L})
        EXPECT_EQ(pagina(n), Tramo(todo, n, 6)) << "after the save, page " << n;

    // A row of page 5 deleted since its keys were read: that page is read
    // by row number over the rows left, and nothing found is kept.
    gConexion->gCnn.Execute(QStringLiteral("DELETE FROM V_PASEO WHERE ID = ") + QString::number(todo[26]));
    const std::vector<long> quedan = orden("T, ID");
    QString sentencia;
    p.pagina = 5;
    EXPECT_EQ(Lee(w, p, &sentencia), Tramo(quedan, 5, 6));
    EXPECT_TRUE(sentencia.contains(QStringLiteral("ROW_NUMBER")));
    EXPECT_FALSE(w.Claves().leidas);
}

// The last page of a list the host's TOP cut, straight after the first:
// its first row is found at its depth in one read (no keys read, no rows
// numbered), whatever ties, NULLs, search or engine form the order meets;
// the pages before it are then read from its rows.
struct CasoUltima {
    const char *sql;
    const char *filtro;
    const char *orderBy;
    const char *esperado;
    long top, tam;
    data::DialectoSql::Motor motor = data::DialectoSql::Motor::Embebido;
};

const CasoUltima kUltimas[] = {
    // collation ties across the cut and the page boundary, NULLs first
    {"SELECT TOP 40 ID, T FROM V_PASEO ", "", " Order by [T] Asc ", "SELECT ID FROM V_PASEO ORDER BY T, ID", 40, 6},
    {"SELECT TOP 41 ID, T FROM V_PASEO ", "", " Order by [T] Desc ", "SELECT ID FROM V_PASEO ORDER BY T DESC, ID DESC", 41, 5},
    // a number column, over its NULLs ascending, in its range descending
    {"SELECT TOP 37 ID, N FROM V_PASEO ", "", " Order by [N] Asc ", "SELECT ID FROM V_PASEO ORDER BY N, ID", 37, 4},
    {"SELECT TOP 50 ID, N FROM V_PASEO ", "", " Order by [N] Desc ", "SELECT ID FROM V_PASEO ORDER BY N DESC, ID DESC", 50, 7},
    {"SELECT TOP 45 ID, F, T FROM V_PASEO WHERE ID <> 8 ", "", " Order by [F] Asc, [T] Desc ",
     "SELECT ID FROM V_PASEO WHERE ID <> 8 ORDER BY F, T DESC, ID DESC", 45, 6},
    {"SELECT TOP 30 ID, T, N FROM V_PASEO ", "T LIKE '%a%'", " Order by [N] Desc ",
     "SELECT ID FROM V_PASEO WHERE T LIKE '%a%' ORDER BY N DESC, ID DESC", 30, 4},
    {"SELECT TOP 40 ID, T FROM V_PASEO ", "", " Order by [T] Desc ", "SELECT ID FROM V_PASEO ORDER BY T DESC, ID DESC", 40, 6,
     data::DialectoSql::Motor::SqlServer},
};

TEST_F(Paseo, TheLastPageOfACutListIsFoundAtItsDepth)
{
    for (const CasoUltima &c : kUltimas) {
        std::vector<long> todo = Ids(QString::fromLatin1(c.esperado));
        ASSERT_GT(long(todo.size()), c.top) << c.sql;
        todo.resize(size_t(c.top));
        const ConsultaGrilla q(QString::fromLatin1(c.sql), QStringLiteral("ID"));
        PedidoPagina p = Pedido(0, c.tam, c.orderBy);
        p.filtro = QString::fromLatin1(c.filtro);
        p.total = Cuenta(q, p.filtro);
        ASSERT_EQ(p.total, c.top) << c.sql;
        p.lista = QStringLiteral("ID, T");
        p.dialecto = &data::DialectoSql::Para(c.motor);
        const long paginas = (c.top + c.tam - 1) / c.tam;
        PaseoPaginas w{q};
        w.FijaColumnasRango({QStringLiteral("ID"), QStringLiteral("N"), QStringLiteral("F")});
        w.FijaTopeClaves(0); // a search is not sorted by its keys first
        bool alFinal = false;
        for (long n : {1L, paginas, paginas - 1, paginas - 2, paginas}) {
            p.pagina = n;
            lecturas = 0;
            leidas.clear();
            QString sentencia;
            EXPECT_EQ(Lee(w, p, &sentencia), Tramo(todo, n, c.tam)) << c.sql << c.orderBy << ", page " << n;
            leidas << sentencia;
            EXPECT_FALSE(leidas.join(QLatin1Char('\n')).contains(QStringLiteral("ROW_NUMBER")))
                << c.sql << c.orderBy << ", page " << n << ": " << qPrintable(leidas.join(QLatin1Char('\n')));
            // The start row at the depth: by OFFSET on the embedded engine,
            // by a reversed TOP on SQL Server.
            if (n == paginas && !alFinal) {
                alFinal = true;
                const bool embebido = c.motor == data::DialectoSql::Motor::Embebido;
                EXPECT_EQ(leidas.join(QLatin1Char('\n')).contains(QStringLiteral(" ROWS FETCH NEXT 1 ROWS ONLY")), embebido)
                    << c.sql << c.orderBy << ", page " << n << ": " << qPrintable(leidas.join(QLatin1Char('\n')));
                EXPECT_EQ(leidas.join(QLatin1Char('\n')).contains(QStringLiteral(") AS Limite ORDER BY")), !embebido)
                    << c.sql << c.orderBy << ", page " << n;
            }
            EXPECT_FALSE(w.Claves().leidas) << c.sql << c.orderBy << ", page " << n;
        }
        // Reached from page 1 where the keys could be read: the row at its
        // depth, then the page's own rows told (its neighbours are read
        // from them). A search is sorted by its keys first. An order all
        // descending makes the embedded engine ask once whether a NULL lies
        // in it.
        if (!p.filtro.isEmpty())
            continue;
        PaseoPaginas otro{q};
        otro.FijaColumnasRango({QStringLiteral("N")});
        for (long n : {1L, paginas}) {
            p.pagina = n;
            lecturas = 0;
            leidas.clear();
            EXPECT_EQ(Lee(otro, p), Tramo(todo, n, c.tam)) << c.sql << c.orderBy << ", page " << n;
        }
        EXPECT_FALSE(otro.Claves().leidas) << c.sql << c.orderBy;
        const QString o = QString::fromLatin1(c.orderBy).trimmed();
        const bool nulos = c.motor == data::DialectoSql::Motor::Embebido && !o.contains(QLatin1Char(',')) &&
                           o.endsWith(QLatin1String("Desc"));
        EXPECT_EQ(leidas.filter(QStringLiteral("QV_NULOS")).size(), nulos ? 1 : 0) << c.sql << c.orderBy;
        EXPECT_EQ(lecturas, nulos ? 3 : 2) << c.sql << c.orderBy;
    }
}

} // namespace
