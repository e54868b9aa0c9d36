// The page walk under writes: whatever write (the program's own or another
// program's on the same file) lands between the count, the walk's first
// look at the file, a stretch of the gathering, the plan of a page and its
// read, every page read is the OFFSET slice of the same statement over the
// rows as they are when it is read (the count not taken again, as the grid
// shows it). The slice is read on SQLite directly, not through the engine.
#include "grid/PaseoPaginas.h"
#include "grid/forms/QvDbGrid.h"
#include "platform/engine/file/EmbeddedDatabase.h"
#include "platform/engine/functions/SqliteFunctions.h"
#include "tests/grid/BaseGrilla.h"

#include <random>
#include <sstream>

#include <sqlite3.h>

namespace {

// One order of the pages: the grid's ORDER BY and the same order written
// whole (ties by the key) for the plain statement.
struct Orden {
    const char *nombre, *orderBy, *completo;
};

const Orden kOrdenes[] = {
    {"natural", "", "ID"},
    {"text descending", " Order by [T] Desc ", "T DESC, ID DESC"},
    {"money ascending", " Order by [N] Asc ", "N, ID"},
    {"date then text", " Order by [F] Asc, [T] Desc ", "F, T DESC, ID DESC"},
};

// One list of the mix: its rows, its page size.
struct Lista {
    const char *nombre;
    int filas;
    long tam;
};

class PaseoEscrituras : public BaseGrilla {
protected:
    void SetUp() override
    {
        BaseGrilla::SetUp();
        const QByteArray archivo = ado::EmbeddedDatabaseFile(CarpetaDatos(), QStringLiteral("PRUEBA")).toUtf8();
        ASSERT_EQ(sqlite3_open_v2(archivo.constData(), &otro, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ado::RegisterSqliteFunctions(otro);
        sqlite3_busy_timeout(otro, 5000);
    }

    void TearDown() override
    {
        sqlite3_close(otro);
        BaseGrilla::TearDown();
    }

    // Fresh rows for each case, copied from a table made once (a script
    // of single inserts commits each).
    void Tabla(int filas)
    {
        const QString plantilla = QStringLiteral("V_PLANTILLA_%1").arg(filas);
        if (!plantillas.contains(plantilla)) {
            gConexion->gCnn.BeginTrans();
            CreaTablaOrden(plantilla, filas);
            gConexion->gCnn.CommitTrans();
            plantillas << plantilla;
        }
        gConexion->gCnn.Execute(QStringLiteral("DROP TABLE IF EXISTS V_ESCRITOS"));
        gConexion->gCnn.Execute(QStringLiteral("CREATE TABLE V_ESCRITOS (ID int PRIMARY KEY, T varchar(20) COLLATE SQLSRV, "
                                               "N money, F datetime)"));
        gConexion->gCnn.Execute(QStringLiteral("INSERT INTO V_ESCRITOS SELECT * FROM ") + plantilla);
        siguiente = filas + 1;
    }

public:
    // Another program's statement on the same file, committed at once.
    void OtroPrograma(const QString &sql)
    {
        EXPECT_EQ(sqlite3_exec(otro, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(otro) << ": " << qPrintable(sql);
    }

protected:
    // The plain statement on SQLite: the IDs of the rows of the page.
    std::vector<long> Slice(const QString &filtro, const char *orden, long pagina, long tam)
    {
        const QString sql = QStringLiteral("SELECT ID FROM V_ESCRITOS %1 ORDER BY %2 LIMIT %3 OFFSET %4")
                                .arg(filtro.isEmpty() ? QString() : QStringLiteral("WHERE ") + filtro)
                                .arg(QLatin1String(orden))
                                .arg(tam)
                                .arg((pagina - 1) * tam);
        std::vector<long> ids;
        sqlite3_stmt *st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(otro, sql.toUtf8().constData(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(otro);
        while (st && sqlite3_step(st) == SQLITE_ROW)
            ids.push_back(long(sqlite3_column_int64(st, 0)));
        sqlite3_finalize(st);
        return ids;
    }

    // The walk's reader on the main connection. A write armed with Arma
    // runs just before the statement it was armed for (counted from 0),
    // so it lands between any two statements of a plan or a gathering.
    LectorFilas Lector()
    {
        return [this](const QString &sentencia, const std::function<bool(const QVariantList &)> &fila) {
            if (escritura && sentencias++ == antesDe)
                Escribe();
            return LeeEnConexion(sentencia, fila);
        };
    }

    void Arma(std::function<void()> w, int antes)
    {
        escritura = std::move(w);
        antesDe = antes;
        sentencias = 0;
    }

    void Escribe()
    {
        if (!escritura)
            return;
        const std::function<void()> w = std::move(escritura);
        escritura = nullptr;
        w();
    }

    PaseoPaginas Paseo()
    {
        PaseoPaginas w{ConsultaGrilla(QStringLiteral("SELECT ID, T, N, F FROM V_ESCRITOS "), QStringLiteral("ID"))};
        w.FijaColumnasRango({QStringLiteral("ID"), QStringLiteral("N"), QStringLiteral("F")});
        w.FijaVersion(PaseoPaginas::VersionDe(Lector()));
        return w;
    }

    // The count as the loader takes it: the walk told first, the file's
    // version read, then the count (`entre`: a write between the two).
    void Cuenta(PaseoPaginas &w, PedidoPagina &p, const std::function<void()> &entre = {})
    {
        w.Recuenta();
        w.VersionCuenta();
        if (entre)
            entre();
        ado::Recordset rs = gConexion->gCnn.Execute(w.Consulta().SentenciaCuenta(p.filtro));
        p.total = long(rs.Fields(0L).Value().toLongLong());
    }

    // The page as the loader reads it: planned, opened, checked, told to
    // the walk. A write still armed lands between the plan and the read.
    std::vector<long> Lee(PaseoPaginas &w, const PedidoPagina &p)
    {
        const std::optional<QString> s = w.Sentencia(p, Lector());
        if (!s)
            return {-1};
        Escribe();
        std::vector<long> ids = Ids(*s);
        if (w.Incompleta(p, long(ids.size())) || !w.Vigente())
            ids = Ids(w.PorNumero(p));
        else if (!ids.empty())
            w.Mostrada(p, qlonglong(ids.front()), qlonglong(ids.back()), Lector());
        else
            w.OlvidaAncla();
        return ids;
    }

    // One seeded run of the mix over list `l` in order `o`: the count, the
    // first page, then jumps with gathering stretches and writes between.
    void Mezcla(const Lista &l, const Orden &o, const char *filtro, bool claves, bool reune, unsigned vuelta)
    {
        const unsigned semilla = unsigned(l.filas) * 131u + unsigned(&o - kOrdenes) * 17u +
                                 (*filtro ? 7u : 0u) + (claves ? 3u : 0u) + (reune ? 1u : 0u) + vuelta * 1000u;
        std::mt19937 azar(semilla);
        auto uno = [&](int n) { return int(azar() % unsigned(n)); };
        std::ostringstream traza;
        traza << l.nombre << ", " << o.nombre << (*filtro ? ", search" : "")
              << (claves ? ", key lists" : ", no key lists") << (reune ? ", gathered" : "")
              << ", seed " << semilla << ":";
        Tabla(l.filas);
        PaseoPaginas w = Paseo();
        w.FijaTopeClaves(claves ? 10000 : 0);
        PedidoPagina p;
        p.tam = l.tam;
        p.lista = QStringLiteral("ID, T, N, F");
        p.orderBy = QString::fromLatin1(o.orderBy);
        p.filtro = QString::fromLatin1(filtro);
        p.dialecto = &data::DialectoSql::Para(data::DialectoSql::Motor::Embebido);

        // A write of a random kind: inserts and moves land anywhere in the
        // order (at its end too), deletes take a row the search lists.
        auto unaEscritura = [&](bool cuenta = false) -> std::function<void()> {
            const int tipo = cuenta ? 3 * uno(2) + uno(2) : uno(6); // cuenta: one the count sees
            const long id = siguiente++;
            const long otroId = 1 + uno(l.filas);
            const QString valores = QStringLiteral("%1, %2, %3, %4")
                                        .arg(id)
                                        .arg(uno(4) == 0 ? QStringLiteral("'zzz'") : QStringLiteral("'aaa'"))
                                        .arg(1 + uno(4))
                                        .arg(uno(2) ? QStringLiteral("'2030-01-01'") : QStringLiteral("'2000-01-01'"));
            const QString mueve = QStringLiteral("UPDATE V_ESCRITOS SET T = 'aaa', N = 9, F = '1990-01-01' "
                                                 "WHERE ID = %1")
                                      .arg(otroId);
            const QString borra = QStringLiteral("DELETE FROM V_ESCRITOS WHERE ID = %1").arg(1 + uno(l.filas / 3));
            const QString inserta = QStringLiteral("INSERT INTO V_ESCRITOS VALUES (%1)").arg(valores);
            traza << " [" << tipo << "]";
            switch (tipo) {
            case 0:
                return [inserta] { gConexion->gCnn.Execute(inserta); };
            case 1:
                return [borra] { gConexion->gCnn.Execute(borra); };
            case 2:
                return [mueve] { gConexion->gCnn.Execute(mueve); };
            case 3:
                return [this, inserta] { OtroPrograma(inserta); };
            case 4:
                return [this, borra] { OtroPrograma(borra); };
            default:
                return [this, mueve] { OtroPrograma(mueve); };
            }
        };
        auto comprueba = [&](long n, const std::vector<long> &leida) {
            EXPECT_EQ(leida, Slice(p.filtro, o.completo, n, l.tam)) << traza.str() << " page " << n;
        };

        // A write between the version read for the count and the count,
        // between the count and the first page, or after the first page
        // (before the first look).
        const int cuando = uno(4); // 0: none
        bool escrito = cuando != 0;
        Cuenta(w, p, cuando == 3 ? unaEscritura(true) : std::function<void()>());
        const long paginas = (p.total + l.tam - 1) / l.tam;
        ASSERT_GT(paginas, 10) << traza.str();
        if (cuando == 1)
            unaEscritura(true)();
        p.pagina = 1;
        comprueba(1, Lee(w, p));
        if (cuando == 2)
            unaEscritura(true)();
        long ultima = 1;
        for (int paso = 0; paso < 24; ++paso) {
            if (reune && uno(3) == 0) {
                // A stretch (or a few) of the gathering, maybe written under.
                if (uno(3) == 0) {
                    Arma(unaEscritura(), uno(3));
                    escrito = true;
                }
                for (int t = uno(3); t >= 0 && w.ReuneInicios(p, Lector(), 170); --t) {
                }
                Escribe();
            }
            if (uno(2) == 0 && !(paso == 0 && cuando != 0)) {
                Arma(unaEscritura(), uno(5)); // before a statement of the plan, or before the read
                escrito = true;
            }
            long n = 1 + uno(int(paginas));
            if (escrito)
                while (std::labs(n - ultima) <= 1)
                    n = 1 + uno(int(paginas));
            else if (uno(3) == 0)
                n = qBound(1L, ultima + (uno(2) ? 1 : -1), paginas);
            traza << " " << n;
            p.pagina = n;
            comprueba(n, Lee(w, p));
            escrito = false;
            ultima = n;
        }
    }

    sqlite3 *otro = nullptr;
    QStringList plantillas;
    long siguiente = 1;
    std::function<void()> escritura;
    int antesDe = 0, sentencias = 0;
};

// A seeded mix over every order, with and without a search, kept key lists
// and gathered starts, on a long list and a short one: writes of every
// kind armed at every step (between the version read for the count and
// the count, between the count and the first page, before any statement
// of a plan or a stretch of the gathering, between a plan and its read),
// jumps anywhere. After a write the first page read is not beside the one
// shown (those follow the rows shown, not their number).
TEST_F(PaseoEscrituras, EveryPageIsItsOffsetSliceWhateverWritesComeBetween)
{
    const Lista listas[] = {{"long list", 1130, 10}, {"short list", 60, 2}};
    for (const Lista &l : listas)
        for (const Orden &o : kOrdenes)
            for (const char *filtro : {"", "N > 0"})
                for (const bool claves : {true, false})
                    for (const bool reune : {false, true})
                        for (unsigned vuelta = 0; vuelta < 2; ++vuelta)
                            if (claves || *filtro) // no key list without a search or a TOP
                                Mezcla(l, o, filtro, claves, reune, vuelta);
}

// The control itself: a row written at the end of the order between the
// load and the first jump (before the gathering ran), by the program or
// another, leaves every page its slice; so does a row written at the start.
TEST_F(PaseoEscrituras, TheGridsPagesAfterAWriteBeforeItsFirstLook)
{
    struct Caso {
        const char *nombre;
        std::function<void(PaseoEscrituras &)> escribe;
    } casos[] = {
        {"own insert at the end",
         [](PaseoEscrituras &) { gConexion->gCnn.Execute(QStringLiteral("INSERT INTO V_ESCRITOS VALUES (5000, 'a', 1, NULL)")); }},
        {"another program's insert at the end",
         [](PaseoEscrituras &t) { t.OtroPrograma(QStringLiteral("INSERT INTO V_ESCRITOS VALUES (5000, 'a', 1, NULL)")); }},
        {"own delete at the start",
         [](PaseoEscrituras &) { gConexion->gCnn.Execute(QStringLiteral("DELETE FROM V_ESCRITOS WHERE ID = 3")); }},
        {"another program's delete at the start",
         [](PaseoEscrituras &t) { t.OtroPrograma(QStringLiteral("DELETE FROM V_ESCRITOS WHERE ID = 3")); }},
    };
    for (const Caso &c : casos)
        for (const bool guardada : {false, true}) {
            const std::string donde = std::string(c.nombre) + (guardada ? ", the count kept from the load before" : "");
            Tabla(1130);
            QvDbGrid g;
            g.setSql(QStringLiteral("SELECT ID, T, N, F FROM V_ESCRITOS "));
            g.setPageSize(10);
            g.LoadQvDBGrid();
            if (guardada)
                g.LoadQvDBGrid();
            ASSERT_EQ(g.UltimaPagina(), 113) << donde;
            c.escribe(*this);
            int col = 0;
            while (col < g.MsFlexGrid->Cols() && g.MsFlexGrid->TextMatrix(0, col).trimmed() != QStringLiteral("ID"))
                ++col;
            for (int n : {97, 98, 60, 113, 2}) {
                g.CargarPagina(n);
                std::vector<long> ids;
                for (int r = 1; r < g.MsFlexGrid->Rows(); ++r)
                    ids.push_back(g.MsFlexGrid->TextMatrix(r, col).toLong());
                EXPECT_EQ(ids, Slice(QString(), "ID", n, 10)) << donde << ", page " << n << ": "
                                                              << qPrintable(g.UltimaSentencia());
            }
        }
}

} // namespace
