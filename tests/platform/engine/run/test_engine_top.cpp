// TOP n, TOP n PERCENT and WITH TIES on the embedded engine: the rows SQL
// Server returns, at the top level and in subqueries.
#include "tests/platform/engine/EngineCase.h"

namespace {

const char *const kFixture = R"SQL(
CREATE TABLE P (ID int PRIMARY KEY, GRP char(1) COLLATE SQLSRV, V int);
INSERT INTO P VALUES (1,'A',10),(2,'A',20),(3,'B',20),(4,'B',30),(5,'C',30),(6,'C',30),(7,'D',40);
CREATE TABLE TA_FAMILIAS (IdFamilia varchar(12) COLLATE SQLSRV PRIMARY KEY, Descripcion varchar(50) COLLATE SQLSRV);
CREATE VIEW V_TA_FAMILIAS AS SELECT * FROM TA_FAMILIAS;
CREATE VIEW v_ta_familias_admin AS SELECT * FROM V_TA_FAMILIAS;
INSERT INTO TA_FAMILIAS VALUES ('01','ALIMENTOS'),('0101','ALMACEN'),('010101','ACEITES'),('0102','FRESCOS'),
  ('02','BEBIDAS'),('0201','GASEOSAS'),('','SIN FAMILIA');
)SQL";

struct Case {
    const char *sql;
    const char *rows;  // "1|2|3"; "ERR n" for SQL Server's error
    bool sorted;       // ties come in no fixed order
};

TEST(EngineTop, RowsAsSqlServerGivesThem)
{
    enginecase::Db db(kFixture);
    const Case cases[] = {
        {"SELECT TOP 2 ID FROM P ORDER BY ID", "1|2", false},
        {"SELECT TOP (3) ID FROM P ORDER BY ID DESC", "7|6|5", false},
        // WITH TIES: the rows tying with the last one on the ORDER BY come too
        {"SELECT TOP 2 WITH TIES ID FROM P ORDER BY V", "1|2|3", true},
        {"SELECT TOP 3 WITH TIES ID FROM P ORDER BY V DESC", "4|5|6|7", true},
        {"SELECT TOP 1 WITH TIES ID FROM P ORDER BY V", "1", false},
        {"SELECT TOP (2) WITH TIES ID FROM P ORDER BY V, ID", "1|2", false},
        {"SELECT TOP 20 WITH TIES ID FROM P ORDER BY V", "1|2|3|4|5|6|7", true},
        {"SELECT TOP 0 WITH TIES ID FROM P ORDER BY V", "", false},
        {"SELECT TOP 1 WITH TIES ID FROM P WHERE GRP <> 'D' ORDER BY V DESC", "4|5|6", true},
        {"SELECT TOP 2 WITH TIES GRP, COUNT(*) AS N FROM P GROUP BY GRP ORDER BY N DESC", "A,2|B,2|C,2", true},
        {"SELECT TOP 1 WITH TIES ID, V * 2 AS W FROM P ORDER BY W DESC", "7,80", false},
        {"SELECT TOP 2 WITH TIES ID, V FROM P ORDER BY 2", "1,10|2,20|3,20", true},
        {"SELECT TOP 2 WITH TIES ID, 'v' + CONVERT(varchar, V) AS T FROM P ORDER BY V", "1,v10|2,v20|3,v20", true},
        {"SELECT DISTINCT TOP 2 WITH TIES V FROM P ORDER BY V", "10|20", false},
        {"SELECT COUNT(*) FROM (SELECT TOP 1 WITH TIES ID FROM P ORDER BY V DESC) X", "1", false},
        {"SELECT TOP 2 WITH TIES ID FROM P", "ERR 1062", false},
        {"SELECT TOP 50 PERCENT ID FROM P ORDER BY", "ERR 102", false},
        // PERCENT rounds the row count up
        {"SELECT TOP 50 PERCENT ID FROM P ORDER BY ID", "1|2|3|4", false},
        {"SELECT TOP 10 PERCENT ID FROM P ORDER BY ID DESC", "7", false},
        {"SELECT TOP 0 PERCENT ID FROM P", "", false},
        {"SELECT TOP 100 PERCENT ID FROM P ORDER BY ID", "1|2|3|4|5|6|7", false},
        {"SELECT TOP (50) PERCENT ID FROM P WHERE GRP = 'C' ORDER BY ID", "5", false},
        {"SELECT TOP 50 PERCENT GRP FROM P GROUP BY GRP ORDER BY GRP", "A|B", false},
        {"SELECT TOP 50 PERCENT WITH TIES ID FROM P ORDER BY V", "1|2|3|4|5|6", true},
        {"SELECT TOP 12.5 PERCENT ID FROM P ORDER BY ID", "1", false},
        {"SELECT TOP 100 PERCENT WITH TIES ID FROM P ORDER BY V", "1|2|3|4|5|6|7", true},
        // a percentage out of 0..100 is refused, at any level
        {"SELECT TOP 101 PERCENT ID FROM P", "ERR 1031", false},
        {"SELECT TOP (100.5) PERCENT WITH TIES ID FROM P ORDER BY V", "ERR 1031", false},
        {"SELECT COUNT(*) FROM P WHERE ID IN (SELECT TOP 200 PERCENT ID FROM P ORDER BY ID)", "ERR 1031", false},
        // per outer row: the subquery's own count
        {"SELECT COUNT(*) FROM P a WHERE ID IN (SELECT TOP 50 PERCENT b.ID FROM P b WHERE b.GRP = a.GRP ORDER BY b.ID)",
         "4", false},
        {"SELECT GRP, (SELECT TOP 1 WITH TIES b.ID FROM P b WHERE b.GRP = a.GRP ORDER BY b.V DESC, b.ID) FROM P a "
         "WHERE ID IN (1, 3, 7) ORDER BY GRP",
         "A,2|B,4|D,7", false},
        {"SELECT a.GRP, (SELECT TOP 1 WITH TIES b.V * 10 FROM P b WHERE b.GRP = a.GRP ORDER BY b.V * 10 DESC) FROM P a "
         "WHERE ID IN (1, 3) ORDER BY a.GRP",
         "A,200|B,300", false},
        {"SELECT COUNT(*) FROM P a WHERE EXISTS (SELECT TOP 50 PERCENT b.ID, b.ID FROM P b WHERE b.GRP = a.GRP "
         "AND b.ID > a.ID ORDER BY 1)",
         "3", false},
        {"SELECT TOP 1 GRP FROM P WHERE ID IN (SELECT TOP 3 ID FROM P ORDER BY ID DESC) ORDER BY GRP", "C", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(db.answer(QString::fromUtf8(c.sql), c.sorted).toStdString(), c.rows) << c.sql;
}

// The lookup's family tree: every family but the empty code, with the
// nearest shorter code that sorts before it (the empty code is one).
TEST(EngineTop, FamilyTreeStatementGivesEachFamilyItsParent)
{
    enginecase::Db db(kFixture);
    const QString sql = QStringLiteral(
        "SELECT     TOP 100 PERCENT IdFamilia, Descripcion, (SELECT     TOP 1 idfamilia FROM v_ta_familias_admin a  "
        " Where a.IdFamilia < b.IdFamilia And (Len(LTrim(RTrim(a.IdFamilia))) < Len(LTrim(RTrim(b.IdFamilia)))) "
        " ORDER BY idfamilia DESC) AS [relative] FROM dbo.V_TA_FAMILIAS b Where IdFamilia<>'' ORDER BY IdFamilia");
    EXPECT_EQ(db.answer(sql).toStdString(),
              "01,ALIMENTOS,|0101,ALMACEN,01|010101,ACEITES,0101|0102,FRESCOS,01|02,BEBIDAS,|0201,GASEOSAS,02");
}

} // namespace
