// The starts of every page of a long list, gathered a stretch at a time:
// once gathered, any page is read from its own first row; whatever changes
// the file (a write of the program's own connection, another program's
// commit, a rollback) or the list (another order or search), a page is
// always the OFFSET slice of the rows as they are when it is read; and a
// jump before the starts are there is found as before.
#include "grid/PaseoPaginas.h"
#include "grid/forms/QvDbGrid.h"
#include "platform/engine/file/EmbeddedDatabase.h"
#include "platform/engine/functions/SqliteFunctions.h"
#include "platform/ui/Script.h"
#include "platform/vb/Clock.h"
#include "platform/vb/ErrorVB.h"
#include "tests/grid/BaseGrilla.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>

namespace {

constexpr int kFilas = 1130; // 113 pages of 10: more than a walk keeps

class Inicios : public BaseGrilla {
protected:
    void SetUp() override
    {
        BaseGrilla::SetUp();
        CreaTablaOrden(QStringLiteral("V_INICIOS"), kFilas);
    }

    LectorFilas Lector()
    {
        return [this](const QString &sentencia, const std::function<bool(const QVariantList &)> &fila) {
            leidas << sentencia;
            return LeeEnConexion(sentencia, fila);
        };
    }

    PaseoPaginas Paseo(const QString &sql = QStringLiteral("SELECT ID, T, N, F FROM V_INICIOS "))
    {
        PaseoPaginas w{ConsultaGrilla(sql, QStringLiteral("ID"))};
        w.FijaColumnasRango({QStringLiteral("ID"), QStringLiteral("N"), QStringLiteral("F")});
        w.FijaVersion(PaseoPaginas::VersionDe(Lector()));
        return w;
    }

    // The page as the loader reads it: planned, opened, checked (rows gone,
    // the file changed meanwhile), told to the walk. Its IDs.
    std::vector<long> Lee(PaseoPaginas &w, const PedidoPagina &p, const std::function<void()> &entre = {})
    {
        const std::optional<QString> s = w.Sentencia(p, Lector());
        if (!s)
            return {-1};
        if (entre)
            entre(); // between the plan and the read
        std::vector<long> ids = Ids(*s);
        if (w.Incompleta(p, long(ids.size())) || !w.Vigente())
            ids = Ids(w.PorNumero(p));
        else if (!ids.empty())
            w.Mostrada(p, qlonglong(ids.front()), qlonglong(ids.back()), Lector());
        return ids;
    }

    static std::vector<long> Tramo(const std::vector<long> &todo, long pagina, long tam)
    {
        const size_t desde = size_t((pagina - 1) * tam), hasta = std::min(todo.size(), desde + size_t(tam));
        return desde < hasta ? std::vector<long>(todo.begin() + long(desde), todo.begin() + long(hasta)) : std::vector<long>();
    }

    static PedidoPagina Pedido(const char *orderBy, const char *filtro = "")
    {
        PedidoPagina p;
        p.tam = 10;
        p.lista = QStringLiteral("ID, T, N, F");
        p.orderBy = QString::fromLatin1(orderBy);
        p.filtro = QString::fromLatin1(filtro);
        p.dialecto = &data::DialectoSql::Para(data::DialectoSql::Motor::Embebido);
        return p;
    }

    static long Cuenta(const ConsultaGrilla &q, const QString &filtro)
    {
        ado::Recordset rs = gConexion->gCnn.Execute(q.SentenciaCuenta(filtro));
        return long(rs.Fields(0L).Value().toLongLong());
    }

    // Gathers every start in stretches that end inside a page.
    int Reune(PaseoPaginas &w, const PedidoPagina &p)
    {
        int tramos = 0;
        while (w.ReuneInicios(p, Lector(), 170) && tramos < 1000)
            ++tramos;
        return tramos + 1;
    }

public:
    // Another program's statement on the same file, committed at once.
    void OtroPrograma(const QString &sql)
    {
        sqlite3 *db = nullptr;
        const QByteArray archivo = ado::EmbeddedDatabaseFile(CarpetaDatos(), QStringLiteral("PRUEBA")).toUtf8();
        ASSERT_EQ(sqlite3_open_v2(archivo.constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ado::RegisterSqliteFunctions(db);
        sqlite3_busy_timeout(db, 5000);
        EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

protected:
    QStringList leidas;
};

struct CasoOrden {
    const char *nombre, *orderBy, *filtro, *orden;
};

const CasoOrden kOrdenes[] = {
    {"Natural", "", "", "ID"},
    {"TextDescendingWithTiesAndNulls", " Order by [T] Desc ", "", "T DESC, ID DESC"},
    {"MoneyAscendingOverNulls", " Order by [N] Asc ", "", "N, ID"},
    {"DateThenText", " Order by [F] Asc, [T] Desc ", "", "F, T DESC, ID DESC"},
    {"Search", " Order by [T] Asc ", "ID <> 7", "T, ID"},
};

// Gathered in stretches, every page's start is there, and any page is then
// read by one statement from its own first row: no walk, no OFFSET.
TEST_F(Inicios, GatheredStartsReadEveryPageFromItsOwnFirstRow)
{
    for (const CasoOrden &c : kOrdenes) {
        PaseoPaginas w = Paseo();
        PedidoPagina p = Pedido(c.orderBy, c.filtro);
        if (!p.filtro.isEmpty())
            w.FijaTopeClaves(0); // a search too large to be read by its keys
        p.total = Cuenta(w.Consulta(), p.filtro);
        const std::vector<long> todo = Ids(QStringLiteral("SELECT ID FROM V_INICIOS ") +
                                           (p.filtro.isEmpty() ? QString() : QStringLiteral("WHERE ") + p.filtro) +
                                           QStringLiteral(" ORDER BY ") + QLatin1String(c.orden));
        ASSERT_EQ(long(todo.size()), p.total) << c.nombre;
        const long paginas = (p.total + 9) / 10;
        ASSERT_GT(paginas, 100) << c.nombre;
        p.pagina = 1;
        EXPECT_EQ(Lee(w, p), Tramo(todo, 1, 10)) << c.nombre;
        ASSERT_TRUE(w.PideInicios(p)) << c.nombre;
        EXPECT_GT(Reune(w, p), 5) << c.nombre;
        EXPECT_FALSE(w.PideInicios(p)) << c.nombre;
        EXPECT_EQ(w.Indice().reunidas, paginas) << c.nombre;
        for (long n : {paginas / 2, 2L, paginas - 1, 101L, 57L, paginas, 1L, 77L}) {
            p.pagina = n;
            leidas.clear();
            EXPECT_EQ(Lee(w, p), Tramo(todo, n, 10)) << c.nombre << ", page " << n;
            const QString todas = leidas.join(QLatin1Char('\n'));
            EXPECT_FALSE(todas.contains(QStringLiteral("ROW_NUMBER")) || todas.contains(QStringLiteral(" OFFSET ")))
                << c.nombre << ", page " << n << ": " << qPrintable(todas);
        }
    }
}

// Whatever changes the file after the starts were gathered, no page is
// read from a start of before: each page is the OFFSET slice of the rows
// as they are (the count not taken again, as the grid shows it), and the
// starts are gathered again for the file as it now is.
TEST_F(Inicios, AChangedFileIsNeverReadFromTheStartsOfBefore)
{
    struct Caso {
        const char *nombre;
        std::function<void(Inicios &)> cambia;
    } casos[] = {
        {"own delete", [](Inicios &) { gConexion->gCnn.Execute(QStringLiteral("DELETE FROM V_INICIOS WHERE ID IN (3, 400)")); }},
        {"own update that moves a row",
         [](Inicios &) { gConexion->gCnn.Execute(QStringLiteral("UPDATE V_INICIOS SET T = 'aaa', N = 0 WHERE ID = 900")); }},
        {"another program's insert",
         [](Inicios &t) { t.OtroPrograma(QStringLiteral("INSERT INTO V_INICIOS VALUES (0, 'a', 0, '2020-01-01')")); }},
        {"another program's delete", [](Inicios &t) { t.OtroPrograma(QStringLiteral("DELETE FROM V_INICIOS WHERE ID = 20")); }},
    };
    for (const Caso &c : casos)
        for (const CasoOrden &o : {kOrdenes[0], kOrdenes[1]}) {
            const std::string donde = std::string(c.nombre) + ", " + o.nombre;
            gConexion->gCnn.Execute(QStringLiteral("DROP TABLE V_INICIOS")); // fresh rows for each
            CreaTablaOrden(QStringLiteral("V_INICIOS"), kFilas);
            PaseoPaginas w = Paseo();
            PedidoPagina p = Pedido(o.orderBy);
            p.total = Cuenta(w.Consulta(), QString());
            const QString orden = QStringLiteral("SELECT ID FROM V_INICIOS ORDER BY ") + QLatin1String(o.orden);
            p.pagina = 1;
            Lee(w, p);
            Reune(w, p);
            ASSERT_FALSE(w.PideInicios(p)) << donde;
            c.cambia(*this);
            const std::vector<long> ahora = Ids(orden);
            for (long n : {60L, 2L, 113L, 112L, 30L, 1L, 100L}) {
                p.pagina = n;
                EXPECT_EQ(Lee(w, p), Tramo(ahora, n, 10)) << donde << ", page " << n;
            }
            Reune(w, p);
            EXPECT_GT(w.Indice().reunidas, 100) << donde;
            for (long n : {80L, 113L, 3L}) {
                p.pagina = n;
                EXPECT_EQ(Lee(w, p), Tramo(ahora, n, 10)) << donde << ", after gathering again, page " << n;
            }
        }
}

// Another program commits between the plan of a page and its read: the
// page planned from the starts of before is not taken, it is read again
// by row number over the rows now.
TEST_F(Inicios, ACommitBetweenThePlanAndTheReadSendsThePageToRowNumbers)
{
    PaseoPaginas w = Paseo();
    PedidoPagina p = Pedido("");
    p.total = Cuenta(w.Consulta(), QString());
    p.pagina = 1;
    Lee(w, p);
    Reune(w, p);
    p.pagina = 90;
    const std::vector<long> leida = Lee(w, p, [&] { OtroPrograma(QStringLiteral("DELETE FROM V_INICIOS WHERE ID < 6")); });
    EXPECT_EQ(leida, Tramo(Ids(QStringLiteral("SELECT ID FROM V_INICIOS ORDER BY ID")), 90, 10));
    EXPECT_TRUE(w.Indice().inicios.empty());
}

// After a write, the pages beside the one shown are still read from its
// rows (the rows after its last, before its first), as before the starts
// were kept; a far page is the OFFSET slice of the rows now, never counted
// from the rows shown before the write.
TEST_F(Inicios, AfterAWriteTheNextPageFollowsTheRowsShownAndAFarOneIsItsSlice)
{
    struct Caso {
        const char *nombre;
        std::function<void(Inicios &)> cambia;
    } casos[] = {
        {"own delete", [](Inicios &) { gConexion->gCnn.Execute(QStringLiteral("DELETE FROM V_INICIOS WHERE ID < 6")); }},
        {"another program's delete", [](Inicios &t) { t.OtroPrograma(QStringLiteral("DELETE FROM V_INICIOS WHERE ID < 6")); }},
    };
    for (const Caso &c : casos)
        for (const CasoOrden &o : {kOrdenes[0], kOrdenes[1]})
            for (bool reunidos : {false, true}) {
                const std::string donde =
                    std::string(c.nombre) + ", " + o.nombre + (reunidos ? ", starts gathered" : ", no starts");
                gConexion->gCnn.Execute(QStringLiteral("DROP TABLE V_INICIOS"));
                CreaTablaOrden(QStringLiteral("V_INICIOS"), kFilas);
                PaseoPaginas w = Paseo();
                PedidoPagina p = Pedido(o.orderBy);
                p.total = Cuenta(w.Consulta(), QString());
                const QString orden = QStringLiteral("SELECT ID FROM V_INICIOS ORDER BY ") + QLatin1String(o.orden);
                const std::vector<long> antes = Ids(orden);
                p.pagina = 1;
                Lee(w, p);
                if (reunidos)
                    Reune(w, p);
                p.pagina = 50;
                ASSERT_EQ(Lee(w, p), Tramo(antes, 50, 10)) << donde;
                c.cambia(*this);
                const std::vector<long> ahora = Ids(orden);
                // The rows after the last one shown: its place in `ahora`.
                const auto ultima = std::find(ahora.begin(), ahora.end(), antes[499]);
                ASSERT_NE(ultima, ahora.end()) << donde;
                const std::vector<long> siguiente(ultima + 1, ultima + 11);
                p.pagina = 51;
                EXPECT_EQ(Lee(w, p), siguiente) << donde << ", next";
                p.pagina = 50;
                EXPECT_EQ(Lee(w, p), std::vector<long>(ultima - 9, ultima + 1)) << donde << ", back";
                p.pagina = 60;
                EXPECT_EQ(Lee(w, p), Tramo(ahora, 60, 10)) << donde << ", far";
                p.pagina = 61;
                EXPECT_EQ(Lee(w, p), Tramo(ahora, 61, 10)) << donde << ", next after the far one";
            }
}

// Other code that lets the event loop run between two of its statements
// (a plain DoEvents, a box shown, a dialog's own loop) never has a stretch
// of the gathering run inside: the rows its statement changed and the
// errors it left on the connection are still there for its next one. Once
// it is over, the grid's own loop gathers.
TEST_F(Inicios, NoStretchRunsBetweenTwoStatementsOfOtherCode)
{
    auto anidado = [](int ms) {
        QEventLoop bucle;
        QTimer::singleShot(ms, &bucle, &QEventLoop::quit);
        bucle.exec();
    };
    struct Caso {
        const char *nombre;
        std::function<void(int ms)> espera;
    } casos[] = {
        {"a plain DoEvents",
         [](int ms) {
             QElapsedTimer t;
             t.start();
             while (t.elapsed() < ms) {
                 vb::DoEvents();
                 QThread::msleep(2);
             }
         }},
        {"a box shown",
         [&](int ms) {
             script->expectModal(QStringLiteral("Aviso"), [&](ui::ModalDialog &) { anidado(ms); });
             ui::ShowModal(QStringLiteral("Aviso"), [] {});
         }},
        {"a dialog's own loop", [&](int ms) { anidado(ms); }},
    };
    for (const Caso &c : casos) {
        QvDbGrid g;
        g.setSql(QStringLiteral("SELECT ID, T, N, F FROM V_INICIOS "));
        g.setPageSize(10);
        long filas = -1, cuenta = -1, errores = 0;
        bool reuniendo = false;
        QEventLoop principal;
        QTimer::singleShot(0, [&] {
            // A handler of the window's: the grid loaded, then other code.
            g.LoadQvDBGrid();
            reuniendo = g.Cargador().ReuniendoInicios();
            gConexion->gCnn.Execute(QStringLiteral("UPDATE V_INICIOS SET N = N WHERE ID <= 3"), &filas);
            c.espera(250);
            ado::Recordset rs = gConexion->gCnn.Execute(QStringLiteral("SELECT @@ROWCOUNT"));
            cuenta = long(rs.Fields(0L).Value().toLongLong());
            rs.Close();
            try {
                gConexion->gCnn.Execute(QStringLiteral("SELECT NADA FROM NO_HAY"));
            } catch (const vb::ErrorVB &) {
            }
            c.espera(250);
            errores = gConexion->gCnn.Errors().Count();
            principal.quit();
        });
        principal.exec();
        ASSERT_TRUE(reuniendo) << c.nombre;
        EXPECT_EQ(filas, 3) << c.nombre;
        EXPECT_EQ(cuenta, 3) << c.nombre;
        EXPECT_GT(errores, 0) << c.nombre;
        EXPECT_TRUE(g.Cargador().ReuniendoInicios()) << c.nombre;
        QElapsedTimer reloj;
        reloj.start();
        while (g.Cargador().ReuniendoInicios() && reloj.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_FALSE(g.Cargador().ReuniendoInicios()) << c.nombre << ": the grid's own loop gathers";
        gConexion->gCnn.Errors().Clear();
    }
}

// A transaction another handler began and left open across the event loop:
// no stretch runs while it lasts (its statements would change @@ROWCOUNT
// and read inside it); once it ends, the grid's own loop gathers.
TEST_F(Inicios, NoStretchRunsWhileATransactionIsLeftOpenAcrossTheLoop)
{
    QvDbGrid g;
    g.setSql(QStringLiteral("SELECT ID, T, N, F FROM V_INICIOS "));
    g.setPageSize(10);
    long filas = -1, cuenta = -1;
    bool reuniendo = false, dentro = false;
    QEventLoop principal;
    QTimer::singleShot(0, [&] {
        g.LoadQvDBGrid();
        reuniendo = g.Cargador().ReuniendoInicios();
        gConexion->gCnn.BeginTrans();
        gConexion->gCnn.Execute(QStringLiteral("UPDATE V_INICIOS SET N = N WHERE ID <= 3"), &filas);
    });
    QTimer::singleShot(400, [&] {
        // another handler, the loop having run in between
        ado::Recordset rs = gConexion->gCnn.Execute(QStringLiteral("SELECT @@ROWCOUNT"));
        cuenta = long(rs.Fields(0L).Value().toLongLong());
        rs.Close();
        dentro = g.Cargador().ReuniendoInicios();
        gConexion->gCnn.CommitTrans();
        principal.quit();
    });
    principal.exec();
    ASSERT_TRUE(reuniendo);
    EXPECT_EQ(filas, 3);
    EXPECT_EQ(cuenta, 3);
    EXPECT_TRUE(dentro);
    QElapsedTimer reloj;
    reloj.start();
    while (g.Cargador().ReuniendoInicios() && reloj.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(g.Cargador().ReuniendoInicios()) << "the grid's own loop gathers after the commit";
}

// Inside a transaction nothing is gathered (a rollback would undo the rows
// the starts were read from with no change left to count); what was found
// there is forgotten after it, and the pages are right both inside and
// after the rollback.
TEST_F(Inicios, NothingFoundInsideATransactionOutlivesItsRollback)
{
    PaseoPaginas w = Paseo();
    PedidoPagina p = Pedido(" Order by [T] Desc ");
    const QString orden = QStringLiteral("SELECT ID FROM V_INICIOS ORDER BY T DESC, ID DESC");
    const std::vector<long> antes = Ids(orden);
    gConexion->gCnn.BeginTrans();
    gConexion->gCnn.Execute(QStringLiteral("DELETE FROM V_INICIOS WHERE ID IN (1, 2, 3, 4, 5, 6, 7)"));
    const std::vector<long> dentro = Ids(orden);
    p.total = Cuenta(w.Consulta(), QString()); // counted inside: the rollback brings 7 rows back uncounted
    p.pagina = 1;
    EXPECT_EQ(Lee(w, p), Tramo(dentro, 1, 10));
    EXPECT_FALSE(w.ReuneInicios(p, Lector(), 170));
    EXPECT_EQ(w.Indice().reunidas, 0);
    for (long n : {50L, 51L, 110L}) {
        p.pagina = n;
        EXPECT_EQ(Lee(w, p), Tramo(dentro, n, 10)) << "inside, page " << n;
    }
    gConexion->gCnn.RollbackTrans();
    for (long n : {51L, 50L, 2L, 111L}) {
        p.pagina = n;
        EXPECT_EQ(Lee(w, p), Tramo(antes, n, 10)) << "after the rollback, page " << n;
    }
    Reune(w, p);
    EXPECT_FALSE(w.PideInicios(p));
    p.pagina = 70;
    EXPECT_EQ(Lee(w, p), Tramo(antes, 70, 10));
}

// The control: the first page shown arms the gathering, which runs while
// the grid waits; a far jump before it is done is found as before; once it
// is done a far jump is read from its start; another order (or search)
// gathers its own starts. The operator sees the same pages throughout.
TEST_F(Inicios, TheGridGathersWhileItWaitsAndAJumpBeforeThatIsFoundAsBefore)
{
    QvDbGrid g;
    g.setSql(QStringLiteral("SELECT ID, T, N, F FROM V_INICIOS "));
    g.setPageSize(10);
    g.LoadQvDBGrid();
    ASSERT_EQ(g.UltimaPagina(), 113);
    const std::vector<long> todo = Ids(QStringLiteral("SELECT ID FROM V_INICIOS ORDER BY ID"));
    auto pagina = [&] {
        int c = 0;
        while (c < g.MsFlexGrid->Cols() && g.MsFlexGrid->TextMatrix(0, c).trimmed() != QStringLiteral("ID"))
            ++c;
        std::vector<long> ids;
        for (int r = 1; r < g.MsFlexGrid->Rows(); ++r)
            ids.push_back(g.MsFlexGrid->TextMatrix(r, c).toLong());
        return ids;
    };
    EXPECT_TRUE(g.Cargador().ReuniendoInicios());
    g.CargarPagina(70); // before any stretch ran: at its depth
    EXPECT_EQ(pagina(), Tramo(todo, 70, 10));
    EXPECT_TRUE(g.Cargador().ReuniendoInicios());
    QElapsedTimer reloj;
    reloj.start();
    while (g.Cargador().ReuniendoInicios() && reloj.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_FALSE(g.Cargador().ReuniendoInicios());
    for (int n : {40, 113, 99, 1, 56}) {
        g.CargarPagina(n);
        EXPECT_EQ(pagina(), Tramo(todo, n, 10)) << "page " << n;
        EXPECT_FALSE(g.UltimaSentencia().contains(QStringLiteral("ROW_NUMBER"))) << "page " << n;
        EXPECT_EQ(g.PaginaActual(), n);
    }
    EXPECT_TRUE(g.lblPaginas->text().contains(QStringLiteral("56 de 113"))) << qPrintable(g.lblPaginas->text());
    // A save of the program's own between two jumps.
    gConexion->gCnn.Execute(QStringLiteral("DELETE FROM V_INICIOS WHERE ID = 15"));
    const std::vector<long> ahora = Ids(QStringLiteral("SELECT ID FROM V_INICIOS ORDER BY ID"));
    g.CargarPagina(90);
    EXPECT_EQ(pagina(), Tramo(ahora, 90, 10)) << qPrintable(g.UltimaSentencia());
    g.Cargador().CompletaInicios();
    g.CargarPagina(30);
    EXPECT_EQ(pagina(), Tramo(ahora, 30, 10));
}

} // namespace
