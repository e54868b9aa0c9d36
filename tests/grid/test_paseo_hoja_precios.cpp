// The main window's price sheet walked page by page while the engine reads
// it from the table kept for the view: for every column the grid sorts, both
// ways, the first, a middle, the last (also straight from the first) and the
// pages before the last give the OFFSET slice of the view as SQLite itself
// reads it (joins, collation ties, NULL names, suspended articles and other
// lists left out), cut at the host's TOP of 2,000 on a list larger than that.
#include "grid/PaseoPaginas.h"
#include "platform/engine/file/SqliteKeptViews.h"
#include "tests/grid/BaseGrilla.h"
#include "tests/support/SqlTestDb.h"

#include <QFile>
#include <QRegularExpression>

namespace {

const QString kHost = QStringLiteral(" SELECT TOP 2000 ID, IDARTICULO,DESCRIPCION,IDUNIDAD, RUBRO, MARCA,   PRECIO1, IDLISTA, "
                                     "DESTINO  FROM VT_PLANILLA_PRECIOS_RESUMIDO WHERE IDLISTA='   2' ");

class PaseoHoja : public BaseGrilla {
protected:
    void SetUp() override
    {
        BaseGrilla::SetUp();
        const QString file = ado::EmbeddedDatabaseFile(home.file(QStringLiteral("data")), QStringLiteral("PRUEBA"));
        db = std::make_unique<sqltest::Db>(file);
        // 2,600 articles, every 23rd suspended; list 2 holds all but every
        // 10th, list 1 every 3rd. Names tie by case, accents and a trailing
        // blank; categories and brands are missing, nameless or NULL.
        ASSERT_EQ(db->exec(R"(
INSERT INTO TA_Rubros (IdRubro, Descripcion) VALUES ('   1', 'Vinos'), ('   2', 'VINOS'), ('   3', 'Água'), ('   4', NULL);
INSERT INTO TA_TipoArticulo (IdTipo, Descripcion) VALUES ('   1', 'Sur'), ('   2', 'sur '), ('   3', 'Norte');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2600)
INSERT INTO MA_ARTICULOS (ID, IdArticulo, Descripcion, IdUnidad, IdRubro, IdTipo, TalleDefault, Suspendido)
SELECT i, printf('%25d', (i * 7919) % 100003),
       CASE i % 5 WHEN 0 THEN 'vino' WHEN 1 THEN 'VINO ' WHEN 2 THEN 'Vinó' WHEN 3 THEN 'agua' ELSE 'Agua ' || (i % 17) END,
       CASE i % 3 WHEN 0 THEN '  UD' WHEN 1 THEN '  KG' ELSE '  ud' END,
       CASE i % 6 WHEN 0 THEN NULL WHEN 5 THEN '  99' ELSE printf('%4d', i % 6) END,
       CASE i % 4 WHEN 0 THEN NULL ELSE printf('%4d', i % 4) END,
       CASE i % 3 WHEN 0 THEN NULL WHEN 1 THEN 'BARRA' ELSE 'cocina' END,
       CASE WHEN i % 23 = 0 THEN 1 ELSE 0 END
FROM n;
INSERT INTO MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, PRECIO1)
SELECT '   2', 'V', IdArticulo, CASE WHEN ID % 13 = 0 THEN NULL ELSE (ID * 37) % 211 * 1.25 END
FROM MA_ARTICULOS WHERE ID % 10 <> 0;
INSERT INTO MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, PRECIO1)
SELECT '   1', 'V', IdArticulo, ID FROM MA_ARTICULOS WHERE ID % 3 = 0;
)"),
                  "");
        for (const char *f : {"VT_PLANILLA_PRECIOS.sql", "VT_PLANILLA_PRECIOS_RESUMIDO.sql"}) {
            const QStringList lotes = testenv::ProgramScriptBatches(QString::fromLatin1(f));
            ASSERT_FALSE(lotes.isEmpty()) << f;
            for (const QString &lote : lotes)
                gConexion->gCnn.Execute(lote);
        }
    }
    void TearDown() override
    {
        db.reset();
        BaseGrilla::TearDown();
    }

    // The view's IDs in an order, read by SQLite as the view is written.
    std::vector<long> Vista(const QString &orden)
    {
        std::vector<long> out;
        for (const QVariantList &r : db->rows(QStringLiteral("SELECT ID FROM VT_PLANILLA_PRECIOS_RESUMIDO "
                                                             "WHERE IDLISTA='   2' ORDER BY ") + orden))
            out.push_back(long(r[0].toLongLong()));
        return out;
    }

    std::vector<long> Lee(PaseoPaginas &w, const PedidoPagina &p)
    {
        const std::optional<QString> s = w.Sentencia(p, LeeEnConexion);
        if (!s)
            return {-1};
        std::vector<long> ids = Ids(*s);
        if (!ids.empty()) {
            ado::Recordset rs = gConexion->gCnn.Execute(*s);
            QVariant primera = rs.Fields(0L).Value(), ultima = primera;
            for (; !rs.Eof(); rs.MoveNext())
                ultima = rs.Fields(0L).Value();
            w.Mostrada(p, primera, ultima, LeeEnConexion);
        }
        return ids;
    }

    std::unique_ptr<sqltest::Db> db;
};

TEST_F(PaseoHoja, EverySortedPageIsTheViewsSlice)
{
    // the script's views are the registered ones: the pages come from the table
    ASSERT_EQ(ado::KeptViews::normalized(ado::KeptViews::definitionOf(db->handle(), "VT_PLANILLA_PRECIOS_RESUMIDO")),
              ado::KeptViews::normalized(
                  db->rows("SELECT DEFINITION FROM ENGINE_VIEW_TABLES WHERE VIEW_NAME = 'VT_PLANILLA_PRECIOS_RESUMIDO'")
                      .at(0)
                      .at(0)
                      .toString()));
    ASSERT_GT(Vista(QStringLiteral("ID")).size(), 2000u);

    const ConsultaGrilla q(kHost, QStringLiteral("ID"));
    const long tam = 50;
    for (const char *columna : {"IDARTICULO", "DESCRIPCION", "IDUNIDAD", "RUBRO", "MARCA", "PRECIO1", "IDLISTA", "DESTINO"})
        for (const char *dir : {"Asc", "Desc"}) {
            const QString c = QString::fromLatin1(columna);
            const bool desc = QLatin1String(dir) == QLatin1String("Desc");
            std::vector<long> todo = Vista(c + (desc ? QStringLiteral(" DESC, ID DESC") : QStringLiteral(", ID")));
            todo.resize(2000);
            PedidoPagina p;
            p.tam = tam;
            p.total = 2000;
            p.lista = QStringLiteral("ID, ") + c;
            p.orderBy = QStringLiteral(" Order by [%1] %2 ").arg(c, QString::fromLatin1(dir));
            // Through the middle, and straight from the first page to the
            // last (found at its depth: by OFFSET on the embedded engine, by
            // a reversed TOP in SQL Server's form) and back.
            for (auto motor : {data::DialectoSql::Motor::Embebido, data::DialectoSql::Motor::SqlServer}) {
                p.dialecto = &data::DialectoSql::Para(motor);
                for (const std::vector<long> &camino : {std::vector<long>{1, 21, 40, 39, 2}, std::vector<long>{1, 40, 39, 38}}) {
                    PaseoPaginas w{q};
                    w.FijaColumnasRango({QStringLiteral("ID"), QStringLiteral("PRECIO1")});
                    for (long n : camino) {
                        p.pagina = n;
                        const auto desde = todo.begin() + (n - 1) * tam;
                        EXPECT_EQ(Lee(w, p), std::vector<long>(desde, desde + tam))
                            << columna << " " << dir << ", page " << n
                            << (motor == data::DialectoSql::Motor::Embebido ? ", embedded" : ", SQL Server form");
                    }
                }
            }
        }
}

} // namespace
