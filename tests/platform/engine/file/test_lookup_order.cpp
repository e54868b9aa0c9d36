// Pages of a view sorted by a looked-up name, read through the merged form,
// against the same statement as written (SQLite's own reading of the view)
// and against OFFSET slices of the whole sorted list: NULL names (no
// category, a category that is not there, a category without a name),
// names equal under the collation ("Vinos", "VINOS"), accents kept apart,
// articles outside the list, both directions, first, middle and last pages.
#include "platform/engine/functions/SqliteFunctions.h"
#include "platform/engine/file/SqliteLookupOrder.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

class LookupOrderTest : public ::testing::Test {
protected:
    sqlite3 *db = nullptr;
    ado::LookupOrder order;

    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        ado::RegisterSqliteFunctions(db);
        exec(R"(
CREATE TABLE CAT (IdCat char(4) COLLATE SQLSRV NOT NULL PRIMARY KEY, Nombre varchar(50) COLLATE SQLSRV);
CREATE INDEX IX_CAT_Nombre ON CAT (Nombre);
CREATE TABLE ART (ID INTEGER PRIMARY KEY AUTOINCREMENT, Codigo char(10) COLLATE SQLSRV NOT NULL UNIQUE,
                  IdCat char(4) COLLATE SQLSRV, Suspendido bit NOT NULL DEFAULT 0);
CREATE INDEX IX_ART_IdCat ON ART (IdCat);
CREATE TABLE PRE (Lista char(4) COLLATE SQLSRV NOT NULL, Codigo char(10) COLLATE SQLSRV NOT NULL,
                  Precio money, PRIMARY KEY (Lista, Codigo));
CREATE VIEW V_CAT AS SELECT * FROM CAT;
CREATE VIEW V_ART AS SELECT * FROM ART;
CREATE VIEW VT_HOJA AS
SELECT  A.ID, A.Codigo AS CODIGO, C.Nombre AS CATEGORIA, P.Lista AS LISTA, P.Precio AS PRECIO, A.Suspendido AS SUSPENDIDO
FROM    PRE P
        INNER JOIN V_ART A ON A.Codigo = P.Codigo
        LEFT OUTER JOIN V_CAT C ON C.IdCat = A.IdCat;
CREATE VIEW VT_RESUMEN AS SELECT ID, CODIGO, CATEGORIA, LISTA, PRECIO FROM VT_HOJA WHERE SUSPENDIDO = 0;
INSERT INTO CAT VALUES ('   1', 'Vinos'), ('   2', 'VINOS'), ('   3', 'Agua'), ('   4', 'Água'),
                       ('   5', NULL), ('   6', 'Zumos'), ('   7', 'aceites');
)");
        // Articles spread over the categories (and none, a missing one and
        // the nameless one), with IDs interleaved; some suspended or
        // outside list 1.
        const QStringList cats = {"'   1'", "'   2'", "'   3'", "'   4'", "'   5'", "'   6'", "NULL", "'  99'", "'   7'"};
        for (int i = 1; i <= 60; ++i) {
            exec(QStringLiteral("INSERT INTO ART (Codigo, IdCat, Suspendido) VALUES ('A%1', %2, %3)")
                     .arg(i)
                     .arg(cats[(i * 7) % cats.size()])
                     .arg(i % 11 == 0 ? 1 : 0));
            if (i % 5 != 0)
                exec(QStringLiteral("INSERT INTO PRE VALUES ('   1', 'A%1', %2)").arg(i).arg(i % 13));
            if (i % 3 == 0)
                exec(QStringLiteral("INSERT INTO PRE VALUES ('   2', 'A%1', %2)").arg(i).arg(i % 7));
        }
        exec("ANALYZE");
    }
    void TearDown() override { sqlite3_close(db); }

    void exec(const QString &sql)
    {
        char *err = nullptr;
        ASSERT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err), SQLITE_OK) << err;
    }

    // Every row, its columns joined by "|", or the error.
    QStringList rows(const QString &sql)
    {
        QStringList out;
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            return {QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db))};
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList cols;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                cols << (sqlite3_column_type(st, c) == SQLITE_NULL
                             ? QStringLiteral("NULL")
                             : QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c))));
            out << cols.join(QLatin1Char('|'));
        }
        sqlite3_finalize(st);
        return out;
    }

    QStringList names(const QString &sql)
    {
        QStringList out;
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK)
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                out << QString::fromUtf8(sqlite3_column_name(st, c));
        sqlite3_finalize(st);
        return out;
    }

    // The statement merged (it must be) and read both ways.
    void same(const QString &sql)
    {
        const QString merged = order.rewrite(db, sql);
        ASSERT_NE(merged, sql) << "not merged: " << sql.toStdString();
        const QStringList want = rows(sql);
        ASSERT_FALSE(want.isEmpty() || want[0].startsWith(QLatin1String("error"))) << sql.toStdString();
        EXPECT_EQ(rows(merged), want) << sql.toStdString();
        EXPECT_EQ(names(merged), names(sql)) << sql.toStdString();
    }
};

TEST_F(LookupOrderTest, PagesEqualOffsetSlicesOfTheWholeSortedList)
{
    for (const char *dir : {"", " DESC"}) {
        const QString whole = QStringLiteral("SELECT ID, CODIGO, CATEGORIA, PRECIO FROM VT_RESUMEN WHERE LISTA = '   1' "
                                             "ORDER BY CATEGORIA%1, ID%1")
                                  .arg(QLatin1String(dir));
        const QStringList all = rows(whole);
        ASSERT_GT(all.size(), 30);
        // Names equal under the collation interleave by ID; NULLs first
        // ascending, last descending.
        EXPECT_TRUE(all.first().contains(QLatin1String(*dir ? "Zumos" : "NULL"))) << all.first().toStdString();
        EXPECT_TRUE(all.last().contains(QLatin1String(*dir ? "NULL" : "Zumos"))) << all.last().toStdString();
        for (long size : {1L, 4L, 7L}) {
            for (long from = 0; from < all.size() + size; from += size) {
                const QString page = whole + QStringLiteral(" LIMIT %1 OFFSET %2").arg(size).arg(from);
                const QString merged = order.rewrite(db, page);
                ASSERT_NE(merged, page);
                EXPECT_EQ(rows(merged), all.mid(from, size)) << page.toStdString();
            }
        }
        same(whole + QStringLiteral(" LIMIT 5"));
    }
}

TEST_F(LookupOrderTest, TheGridsStatementFormsReadTheSameRows)
{
    const QString list = QStringLiteral("(LISTA='   1')");
    const QString at = QStringLiteral("(SELECT [CATEGORIA] FROM VT_RESUMEN WHERE %1 AND ID = %2)");
    // From a row, forwards and backwards (NULL and non-NULL anchors, both
    // sides of names equal under the collation).
    const QStringList ids = rows(QStringLiteral("SELECT ID FROM VT_RESUMEN WHERE %1 ORDER BY CATEGORIA, ID").arg(list));
    ASSERT_GT(ids.size(), 30);
    for (qsizetype pos : {qsizetype(1), qsizetype(5), qsizetype(9), qsizetype(17), qsizetype(24), ids.size() - 2}) {
        const int id = ids[pos].toInt();
        const QString a = at.arg(list).arg(id);
        same(QStringLiteral("SELECT [ID], [CODIGO], [CATEGORIA] FROM VT_RESUMEN WHERE %1 AND ((%2 IS NULL AND ([CATEGORIA] IS "
                            "NOT NULL OR ID >= %3)) OR (%2 IS NOT NULL AND ([CATEGORIA] > %2 OR ([CATEGORIA] = %2 AND ID >= %3)))) "
                            "ORDER BY [CATEGORIA], ID LIMIT 4")
                 .arg(list, a)
                 .arg(id));
        same(QStringLiteral("SELECT [ID], [CATEGORIA] FROM VT_RESUMEN WHERE %1 AND ((%2 IS NULL AND [CATEGORIA] IS NULL AND ID < "
                            "%3) OR (%2 IS NOT NULL AND ([CATEGORIA] IS NULL OR [CATEGORIA] < %2 OR ([CATEGORIA] = %2 AND ID < %3)))) "
                            "ORDER BY [CATEGORIA] DESC, ID DESC LIMIT 4")
                 .arg(list, a)
                 .arg(id));
    }
    // The last rows read backwards inside a derived table, then put back.
    const QString tail = QStringLiteral("SELECT [ID], [CATEGORIA] FROM (SELECT   * FROM VT_RESUMEN WHERE %1 ORDER BY [CATEGORIA] "
                                        "DESC, ID DESC LIMIT 6) AS Paginacion ORDER BY Paginacion.[CATEGORIA], Paginacion.ID")
                             .arg(list);
    same(tail);
    // The walk that numbers the rows to find where pages start.
    same(QStringLiteral("SELECT QV_K, QV_O1, QV_FILA FROM (SELECT   ID AS QV_K, [CATEGORIA] AS QV_O1, ROW_NUMBER() OVER "
                        "(ORDER BY [CATEGORIA], ID) COLLATE SQLSRV AS QV_FILA FROM VT_RESUMEN WHERE %1 ORDER BY [CATEGORIA], ID "
                        "LIMIT 23) AS Inicios WHERE (QV_FILA + 2) % 3 = 0 ORDER BY QV_FILA")
             .arg(list));
    // The view of joins itself, aliased; SELECT * keeps its columns.
    same(QStringLiteral("SELECT * FROM VT_HOJA H WHERE H.LISTA = '   2' ORDER BY H.CATEGORIA DESC, H.ID DESC LIMIT 9"));
}

TEST_F(LookupOrderTest, DataChangesAndSchemaChangesAreFollowed)
{
    const QString page = QStringLiteral("SELECT ID, CATEGORIA FROM VT_RESUMEN WHERE LISTA = '   1' ORDER BY CATEGORIA, ID LIMIT 12");
    same(page);
    // A renamed category now shares its name; another loses it.
    exec("UPDATE CAT SET Nombre = 'agua' WHERE IdCat = '   6'");
    exec("UPDATE CAT SET Nombre = NULL WHERE IdCat = '   3'");
    same(page);
    same(QStringLiteral("SELECT ID, CATEGORIA FROM VT_RESUMEN WHERE LISTA = '   1' ORDER BY CATEGORIA DESC, ID DESC LIMIT 30"));
    // Without an index to walk the categories' articles the statement
    // runs as written.
    exec("DROP INDEX IX_ART_IdCat");
    EXPECT_EQ(order.rewrite(db, page), page);
    exec("CREATE INDEX IX_ART_IdCat ON ART (IdCat)");
    EXPECT_NE(order.rewrite(db, page), page);
}

TEST_F(LookupOrderTest, OtherStatementsRunAsWritten)
{
    exec(R"(
CREATE TABLE GRP (IdCat char(4) COLLATE SQLSRV, Nombre varchar(50) COLLATE SQLSRV);
CREATE VIEW VT_SINCLAVE AS SELECT A.ID, G.Nombre AS GRUPO FROM ART A LEFT JOIN GRP G ON G.IdCat = A.IdCat;
CREATE VIEW VT_INTERNA AS SELECT A.ID, C.Nombre AS CATEGORIA FROM ART A INNER JOIN CAT C ON C.IdCat = A.IdCat;
)");
    const QString base = QStringLiteral("FROM VT_RESUMEN WHERE LISTA = '   1' ");
    for (const QString &sql : {
             // not the view's rowid as the last key, or directions mixed
             QStringLiteral("SELECT ID ") + base + QStringLiteral("ORDER BY CATEGORIA, CODIGO LIMIT 5"),
             QStringLiteral("SELECT ID ") + base + QStringLiteral("ORDER BY CATEGORIA, ID DESC LIMIT 5"),
             QStringLiteral("SELECT ID ") + base + QStringLiteral("ORDER BY CATEGORIA LIMIT 5"),
             // not a looked-up name, no LIMIT, or rows the parts would change
             QStringLiteral("SELECT ID ") + base + QStringLiteral("ORDER BY CODIGO, ID LIMIT 5"),
             QStringLiteral("SELECT ID ") + base + QStringLiteral("ORDER BY CATEGORIA, ID"),
             QStringLiteral("SELECT COUNT(*) ") + base + QStringLiteral("ORDER BY CATEGORIA, ID LIMIT 5"),
             QStringLiteral("SELECT DISTINCT CATEGORIA, ID ") + base + QStringLiteral("ORDER BY CATEGORIA, ID LIMIT 5"),
             QStringLiteral("SELECT ID, COUNT(*) OVER () ") + base + QStringLiteral("ORDER BY CATEGORIA, ID LIMIT 5"),
             QStringLiteral("SELECT ID ") + base + QStringLiteral("GROUP BY ID ORDER BY CATEGORIA, ID LIMIT 5"),
             QStringLiteral("SELECT ID FROM VT_RESUMEN, CAT ORDER BY CATEGORIA, ID LIMIT 5"),
             // a lookup key that is not unique; an inner join
             QStringLiteral("SELECT ID FROM VT_SINCLAVE ORDER BY GRUPO, ID LIMIT 5"),
             QStringLiteral("SELECT ID FROM VT_INTERNA ORDER BY CATEGORIA, ID LIMIT 5"),
             // a table
             QStringLiteral("SELECT ID FROM ART ORDER BY IdCat, ID LIMIT 5"),
             // rows narrowed by a full-text match: sorted as written
             QStringLiteral("SELECT ID ") + base +
                 QStringLiteral("AND ID IN (SELECT rowid FROM F WHERE F MATCH 'vino') ORDER BY CATEGORIA, ID LIMIT 5"),
             // cut short or malformed
             QStringLiteral("SELECT ORDER BY LIMIT"),
             QStringLiteral("SELECT ID FROM ORDER BY CATEGORIA, ID LIMIT 5"),
             QStringLiteral("SELECT ID ") + base + QStringLiteral("ORDER BY LIMIT 5"),
             QStringLiteral("SELECT ID ") + base + QStringLiteral("ORDER BY CATEGORIA, ID LIMIT"),
             QStringLiteral("SELECT ID ") + base + QStringLiteral("ORDER BY CATEGORIA, ID LIMIT x"),
             QStringLiteral("SELECT ROW_NUMBER() OVER ") + base + QStringLiteral("ORDER BY CATEGORIA, ID LIMIT 5"),
             QStringLiteral("SELECT ID ") + base + QStringLiteral("ORDER BY CATEGORIA, ID LIMIT 5; SELECT 1"),
         })
        EXPECT_EQ(order.rewrite(db, sql), sql) << sql.toStdString();
}

} // namespace
