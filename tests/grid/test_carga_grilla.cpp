// The grid's loader without a window: a view that records what it was asked
// to show drives a load, a page move, a cancel in the middle of a count, a
// page that cannot name a column and a statement the database refuses.
#include "grid/CargaGrilla.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/StatementPump.h"
#include "platform/vb/Constants.h"
#include "platform/engine/file/EmbeddedDatabase.h"
#include "platform/engine/functions/SqliteFunctions.h"
#include "tests/grid/BaseGrilla.h"

#include <QElapsedTimer>
#include <sqlite3.h>

namespace {

class VistaFalsa : public VistaCarga {
public:
    void IniciaProgreso() override {}
    void Progreso(int valor) override { progreso = valor; }
    bool CancelarVisible() const override { return cancelarVisible; }
    void MuestraCancelar(bool visible) override { cancelarVisible = visible; }
    void Espera(const std::function<bool()> &cancelada, const std::function<void()> &trabajo) override
    {
        ado::StatementPump bomba([&] {
            if (alBombear)
                alBombear();
            return cancelada();
        });
        trabajo();
    }
    bool CancelaHost() const override { return false; }
    void HabilitaPaginado(bool on) override { paginado = on; }
    void LlenaSelector(long paginas) override { selector = paginas; }
    void MuestraPagina(long actual, long ultima) override { etiqueta = {actual, ultima}; }
    void NuevaSentencia(bool, bool) override {}
    void VaciaCamposBusqueda() override { camposBusqueda.clear(); }
    void CamposBusqueda(const QStringList &campos) override { camposBusqueda = campos; }
    void ArmaOrden() override {}
    void MuestraFilas(ado::Recordset &rs) override
    {
        encabezados.clear();
        ids.clear();
        for (long i = 0; i < rs.Fields().Count(); ++i)
            encabezados << rs.Fields(i).Name();
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            ids.push_back(long(rs.Fields(0L).Value().toLongLong()));
        fallo = false;
    }
    void MuestraEncabezados(const QStringList &nombres) override
    {
        encabezados = nombres;
        ids.clear();
        fallo = false;
    }
    void MuestraFallo(const QStringList &nombres) override
    {
        encabezados = nombres;
        ids.clear();
        fallo = true;
    }
    void PaginaLista() override {}
    long TerminaPagina(long pagina) override
    {
        terminadas.push_back(pagina);
        return pagina;
    }
    void GuardaVista() override {}
    void RestauraVista(bool, bool, const QString &) override { ++restauradas; }

    int progreso = -1;
    bool cancelarVisible = false;
    bool paginado = true;
    long selector = -1;
    std::pair<long, long> etiqueta{0, 0};
    QStringList camposBusqueda, encabezados;
    std::vector<long> ids;
    bool fallo = false;
    std::vector<long> terminadas;
    int restauradas = 0;
    std::function<void()> alBombear; // run at every pump of a running statement
};

class CargaGrillaTest : public BaseGrilla {
protected:
    void Carga(const QString &sql, long tam)
    {
        carga.Propiedades().sql = sql + QLatin1Char(' ');
        carga.Propiedades().pageSize = tam;
        carga.Carga();
    }

    // The loader left idle: the controls back on, no cancel button, the bar empty.
    void EnReposo() const
    {
        EXPECT_FALSE(carga.Cargando());
        EXPECT_TRUE(vista.paginado);
        EXPECT_FALSE(vista.cancelarVisible);
        EXPECT_EQ(vista.progreso, 0);
    }

    // Another program's statement on the same file, committed.
    void OtroPrograma(const char *sql) const
    {
        sqlite3 *db = nullptr;
        const QByteArray archivo = ado::EmbeddedDatabaseFile(CarpetaDatos(), QStringLiteral("PRUEBA")).toUtf8();
        ASSERT_EQ(sqlite3_open_v2(archivo.constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ado::RegisterSqliteFunctions(db);
        sqlite3_busy_timeout(db, 5000);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    static std::vector<long> Rango(long desde, long hasta)
    {
        std::vector<long> v;
        for (long i = desde; i <= hasta; ++i)
            v.push_back(i);
        return v;
    }

    VistaFalsa vista;
    CargaGrilla carga{vista};
};

TEST_F(CargaGrillaTest, CountsThePagesAndShowsTheOneAskedFor)
{
    struct Caso {
        const char *nombre, *sql;
        long tam, total, paginas, ultimaDesde;
    };
    const Caso casos[] = {
        {"counted by COUNT(*)", "SELECT ID, NOMBRE FROM V_GRILLA", 10, 25, 3, 21},
        {"a host TOP within one page counts on that page", "SELECT TOP 7 ID, NOMBRE FROM V_GRILLA", 10, 7, 1, 1},
        {"a host TOP over several pages", "SELECT TOP 12 ID, NOMBRE FROM V_GRILLA", 5, 12, 3, 11},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        vista.terminadas.clear();
        Carga(QString::fromLatin1(c.sql), c.tam);
        EXPECT_EQ(carga.TotalRegistros(), c.total);
        EXPECT_EQ(carga.UltimaPagina(), c.paginas);
        EXPECT_EQ(vista.selector, c.paginas);
        EXPECT_EQ(vista.etiqueta, std::make_pair(1L, c.paginas));
        EXPECT_EQ(vista.encabezados, (QStringList{QStringLiteral("ID"), QStringLiteral("NOMBRE")}));
        EXPECT_EQ(vista.ids, Rango(1, qMin(c.tam, c.total)));
        EXPECT_EQ(vista.camposBusqueda, (QStringList{QStringLiteral("ID"), QStringLiteral("NOMBRE")}));
        EXPECT_EQ(vista.terminadas, std::vector<long>{1});
        EnReposo();

        // The last page, read without counting again.
        vista.selector = -1;
        carga.CargarPagina(int(c.paginas));
        EXPECT_EQ(carga.PaginaActual(), c.paginas);
        EXPECT_EQ(vista.selector, -1);
        EXPECT_EQ(vista.ids, Rango(c.ultimaDesde, c.total));
        EXPECT_FALSE(carga.CargaInterrumpida());
        EXPECT_FALSE(carga.CargaFallida());
        EnReposo();
    }
}

// The fields are those of the table as it is at each load: a column added
// or dropped between two loads of the same statement shows at the next one.
TEST_F(CargaGrillaTest, AColumnAddedOrDroppedBetweenTwoLoadsShowsAtTheNext)
{
    // (the memo column NOTA is never a grid column)
    const QString sql = QStringLiteral("SELECT * FROM V_GRILLA");
    QStringList columnas{QStringLiteral("ID"),    QStringLiteral("CODIGO"), QStringLiteral("NOMBRE"),
                         QStringLiteral("PRECIO"), QStringLiteral("FECHA"), QStringLiteral("GRUPO")};
    Carga(sql, 10);
    EXPECT_EQ(vista.encabezados, columnas);

    gConexion->gCnn.Execute(QStringLiteral("ALTER TABLE V_GRILLA ADD EXTRA int"));
    Carga(sql, 10);
    columnas << QStringLiteral("EXTRA");
    EXPECT_EQ(vista.encabezados, columnas);

    gConexion->gCnn.Execute(QStringLiteral("ALTER TABLE V_GRILLA DROP COLUMN GRUPO"));
    Carga(sql, 10);
    columnas.removeAll(QStringLiteral("GRUPO"));
    EXPECT_EQ(vista.encabezados, columnas);
    EXPECT_EQ(carga.TotalRegistros(), 25);
    EXPECT_EQ(vista.ids, Rango(1, 10));
}

// A load reads its fields again only when a schema changed since the last
// one: another program's change, the connection's own temporary tables,
// and a change inside a transaction that a rollback undid show all the same.
TEST_F(CargaGrillaTest, TheFieldsOfALoadAreTheSchemaAsItIsThen)
{
    const QString sql = QStringLiteral("SELECT * FROM V_GRILLA");
    QStringList columnas{QStringLiteral("ID"),    QStringLiteral("CODIGO"), QStringLiteral("NOMBRE"),
                         QStringLiteral("PRECIO"), QStringLiteral("FECHA"), QStringLiteral("GRUPO")};
    Carga(sql, 10);
    Carga(sql, 10);
    EXPECT_EQ(vista.encabezados, columnas);
    EXPECT_EQ(vista.camposBusqueda, columnas);

    OtroPrograma("ALTER TABLE V_GRILLA ADD OTRA int");
    Carga(sql, 10);
    EXPECT_EQ(vista.encabezados, columnas + QStringList{QStringLiteral("OTRA")});
    OtroPrograma("ALTER TABLE V_GRILLA DROP COLUMN OTRA");
    Carga(sql, 10);
    EXPECT_EQ(vista.encabezados, columnas);
    EXPECT_EQ(vista.ids, Rango(1, 10));

    // Added and rolled back, then another added in its place: the schema
    // version is the same both times, the columns are not.
    gConexion->gCnn.BeginTrans();
    gConexion->gCnn.Execute(QStringLiteral("ALTER TABLE V_GRILLA ADD PRIMERA int"));
    Carga(sql, 10);
    EXPECT_EQ(vista.encabezados, columnas + QStringList{QStringLiteral("PRIMERA")});
    gConexion->gCnn.RollbackTrans();
    gConexion->gCnn.BeginTrans();
    gConexion->gCnn.Execute(QStringLiteral("ALTER TABLE V_GRILLA ADD SEGUNDA int"));
    Carga(sql, 10);
    EXPECT_EQ(vista.encabezados, columnas + QStringList{QStringLiteral("SEGUNDA")});
    gConexion->gCnn.RollbackTrans();
    Carga(sql, 10);
    EXPECT_EQ(vista.encabezados, columnas);

    // A temporary table of the connection's, made again with other columns.
    const QString temporal = QStringLiteral("SELECT * FROM #TEMPORAL");
    gConexion->gCnn.Execute(QStringLiteral("CREATE TABLE #TEMPORAL (ID int, UNA int); INSERT INTO #TEMPORAL VALUES (1, 1)"));
    Carga(temporal, 10);
    EXPECT_EQ(vista.encabezados, (QStringList{QStringLiteral("ID"), QStringLiteral("UNA")}));
    gConexion->gCnn.Execute(QStringLiteral("DROP TABLE #TEMPORAL"));
    gConexion->gCnn.Execute(QStringLiteral("CREATE TABLE #TEMPORAL (ID int, OTRA int); INSERT INTO #TEMPORAL VALUES (1, 1)"));
    Carga(temporal, 10);
    EXPECT_EQ(vista.encabezados, (QStringList{QStringLiteral("ID"), QStringLiteral("OTRA")}));
    EXPECT_FALSE(carga.CargaFallida());
}

// A load of the same statement counts again as soon as a row changed:
// another program's commit, the connection's own write, a write of its own
// rolled back.
TEST_F(CargaGrillaTest, ALoadCountsTheRowsAsTheyAreThen)
{
    const QString sql = QStringLiteral("SELECT ID, NOMBRE FROM V_GRILLA WHERE GRUPO IN (0, 1)");
    struct Paso {
        const char *nombre;
        std::function<void()> cambio;
        long total;
    };
    const Paso pasos[] = {
        {"as it was", [] {}, 17},
        {"nothing changed", [] {}, 17},
        {"a row added by another program", [&] { OtroPrograma("INSERT INTO V_GRILLA (ID, GRUPO) VALUES (26, 0)"); }, 18},
        {"a row of the connection's own", [] { gConexion->gCnn.Execute(QStringLiteral("DELETE FROM V_GRILLA WHERE ID = 1")); }, 17},
        {"a row moved into the list", [] { gConexion->gCnn.Execute(QStringLiteral("UPDATE V_GRILLA SET GRUPO = 1 WHERE ID = 2")); }, 18},
        {"rows deleted in a transaction", [] {
             gConexion->gCnn.BeginTrans();
             gConexion->gCnn.Execute(QStringLiteral("DELETE FROM V_GRILLA WHERE ID > 10"));
         }, 7},
        {"that transaction rolled back", [] { gConexion->gCnn.RollbackTrans(); }, 18},
        {"rows another program deleted", [&] { OtroPrograma("DELETE FROM V_GRILLA WHERE ID > 20"); }, 13},
    };
    for (const Paso &p : pasos) {
        SCOPED_TRACE(p.nombre);
        p.cambio();
        Carga(sql, 10);
        EXPECT_EQ(carga.TotalRegistros(), p.total);
        EXPECT_EQ(carga.UltimaPagina(), (p.total + 9) / 10);
        EXPECT_EQ(vista.selector, (p.total + 9) / 10);
        EXPECT_FALSE(carga.CargaFallida());
    }
}

// A date in the list's condition reads by the connection's DATEFORMAT: the
// same rows under another one count again.
TEST_F(CargaGrillaTest, ALoadCountsUnderTheDateFormatOfItsTime)
{
    const QString sql = QStringLiteral("SELECT ID, NOMBRE FROM V_GRILLA WHERE FECHA < '01/10/2024'");
    Carga(sql, 10);
    EXPECT_EQ(carga.TotalRegistros(), 25); // 1 October
    gConexion->gCnn.Execute(QStringLiteral("SET DATEFORMAT mdy"));
    Carga(sql, 10);
    EXPECT_EQ(carga.TotalRegistros(), 9); // 10 January
    gConexion->gCnn.Execute(QStringLiteral("SET DATEFORMAT dmy"));
    Carga(sql, 10);
    EXPECT_EQ(carga.TotalRegistros(), 25);
    EXPECT_FALSE(carga.CargaFallida());
}

TEST_F(CargaGrillaTest, ACancelInTheMiddleOfACountPutsTheLastLoadBack)
{
    // Counting it walks a recursive CTE of 200 million steps: minutes.
    gConexion->gCnn.Execute(QStringLiteral(
        "CREATE VIEW V_LENTA AS WITH C (X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 200000000) "
        "SELECT X AS ID, X AS NOMBRE FROM C"));
    Carga(QStringLiteral("SELECT ID, NOMBRE FROM V_GRILLA"), 10);
    carga.CargarPagina(2);
    const QString sql = carga.Propiedades().sql, sentencia = carga.UltimaSentencia();
    ASSERT_EQ(vista.ids, Rango(11, 20));

    bool bombeada = false;
    vista.alBombear = [&] {
        bombeada = true;
        carga.Cancela();
    };
    QElapsedTimer reloj;
    reloj.start();
    Carga(QStringLiteral("SELECT ID, NOMBRE FROM V_LENTA"), 10);
    EXPECT_LT(reloj.elapsed(), 20000);
    EXPECT_TRUE(bombeada);
    EXPECT_TRUE(carga.CargaInterrumpida());
    EXPECT_FALSE(carga.CargaFallida());
    EXPECT_EQ(vista.restauradas, 1);
    // The statement, page, count and rows of the load before it.
    EXPECT_EQ(carga.Propiedades().sql, sql);
    EXPECT_EQ(carga.UltimaSentencia(), sentencia);
    EXPECT_EQ(carga.PaginaActual(), 2);
    EXPECT_EQ(carga.UltimaPagina(), 3);
    EXPECT_EQ(carga.TotalRegistros(), 25);
    EXPECT_EQ(vista.etiqueta, std::make_pair(2L, 3L));
    EXPECT_EQ(vista.ids, Rango(11, 20));
    EXPECT_FALSE(carga.Cargando());
    EXPECT_TRUE(vista.paginado);
    EXPECT_FALSE(vista.cancelarVisible);

    // The cancel ended with the count it stopped: the next load runs.
    vista.alBombear = nullptr;
    carga.CargarPaginas();
    EXPECT_FALSE(carga.CargaInterrumpida());
    EXPECT_EQ(vista.ids, Rango(11, 20));
    EnReposo();

    // Read again, it shows the same page of the statement put back.
    carga.Releer();
    EXPECT_FALSE(carga.CargaInterrumpida());
    EXPECT_EQ(carga.PaginaActual(), 2);
    EXPECT_EQ(vista.ids, Rango(11, 20));
}

TEST_F(CargaGrillaTest, APageThatCannotNameAColumnReadsTheHostStatementWhole)
{
    // The key the pages sort by is not among the statement's columns: the
    // page statement is refused (told once), and the statement is read as
    // the host wrote it, on one page.
    script->expectMsgBox(vb::vbAbort, QStringLiteral("Invalid column name"));
    carga.Propiedades().primaryKey = QStringLiteral("CLAVE");
    Carga(QStringLiteral("SELECT ID, NOMBRE FROM V_GRILLA"), 10);
    EXPECT_EQ(carga.UltimaSentencia(), carga.Propiedades().sql);
    EXPECT_EQ(vista.ids, Rango(1, 25));
    EXPECT_EQ(carga.PaginaActual(), 1);
    EXPECT_EQ(carga.UltimaPagina(), 1);
    EXPECT_EQ(vista.selector, 1);
    EXPECT_FALSE(vista.fallo);
    EXPECT_FALSE(carga.CargaFallida());
    EnReposo();
}

TEST_F(CargaGrillaTest, ARefusedStatementShowsNoRowsAndIsLoadedWholeOnRefresh)
{
    script->expectMsgBox(vb::vbAbort, QStringLiteral("V_NUEVA"));
    Carga(QStringLiteral("SELECT ID, NOMBRE FROM V_NUEVA"), 10);
    EXPECT_TRUE(carga.CargaFallida());
    EXPECT_TRUE(carga.SinCampos());
    EXPECT_TRUE(vista.fallo);
    EXPECT_EQ(vista.encabezados, QStringList{QString()});
    EXPECT_EQ(carga.TotalRegistros(), 0);
    EXPECT_EQ(vista.etiqueta, std::make_pair(1L, 1L));
    EXPECT_TRUE(vista.terminadas.empty());
    EXPECT_FALSE(carga.Cargando());
    ASSERT_TRUE(script->pending() == 0);

    // Once the view exists, the refresh reads its fields, count and page.
    gConexion->gCnn.Execute(QStringLiteral("CREATE VIEW V_NUEVA AS SELECT ID, NOMBRE FROM V_GRILLA WHERE ID <= 12"));
    carga.Actualiza();
    EXPECT_FALSE(carga.CargaFallida());
    EXPECT_FALSE(carga.SinCampos());
    EXPECT_FALSE(vista.fallo);
    EXPECT_EQ(carga.TotalRegistros(), 12);
    EXPECT_EQ(carga.UltimaPagina(), 2);
    EXPECT_EQ(vista.ids, Rango(1, 10));
    EnReposo();
}

} // namespace
