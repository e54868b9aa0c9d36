// ORDER BY ... OFFSET n ROWS [FETCH NEXT m ROWS ONLY] on the embedded
// engine: the rows SQL Server returns, at the top level and in subqueries,
// and its errors where it refuses the clause.
#include "tests/platform/engine/EngineCase.h"

namespace {

const char *const kFixture = R"SQL(
CREATE TABLE P (ID int PRIMARY KEY, GRP char(1) COLLATE SQLSRV, V int);
INSERT INTO P VALUES (1,'A',10),(2,'A',20),(3,'B',20),(4,'B',30),(5,'C',30),(6,'C',30),(7,'D',40);
CREATE TABLE W (ID int PRIMARY KEY, NOMBRE varchar(20) COLLATE SQLSRV);
INSERT INTO W VALUES (1,'beta'),(2,'Alfa'),(3,'alfa'),(4,'Gamma'),(5,'BETA2');
)SQL";

struct Case {
    const char *sql;
    const char *rows; // "1|2|3"; "ERR n" for SQL Server's error
};

TEST(EngineOffset, RowsAndErrorsAsSqlServerGivesThem)
{
    enginecase::Db db(kFixture);
    const Case cases[] = {
        {"SELECT ID FROM P ORDER BY ID OFFSET 2 ROWS", "3|4|5|6|7"},
        {"SELECT ID FROM P ORDER BY ID OFFSET 2 ROWS FETCH NEXT 3 ROWS ONLY", "3|4|5"},
        {"SELECT ID FROM P ORDER BY ID DESC OFFSET 1 ROW FETCH FIRST 1 ROW ONLY", "6"},
        {"select id from p order by v desc, id offset 0 rows fetch next 2 rows only", "7|4"},
        {"SELECT ID FROM P ORDER BY ID OFFSET 7 ROWS", ""},
        {"SELECT ID FROM P ORDER BY ID OFFSET 5 ROWS FETCH NEXT 10 ROWS ONLY", "6|7"},
        {"SELECT ID FROM P WHERE GRP <> 'A' ORDER BY V DESC, ID DESC OFFSET 1 ROWS FETCH NEXT 2 ROWS ONLY", "6|5"},
        // counts as expressions
        {"SELECT ID FROM P ORDER BY ID OFFSET (SELECT COUNT(*) FROM P) - 2 ROWS FETCH NEXT 2 ROWS ONLY", "6|7"},
        {"SELECT ID FROM P ORDER BY ID OFFSET 1 + 1 ROWS FETCH NEXT (2 * 2) ROWS ONLY", "3|4|5|6"},
        // a text order keeps SQL Server's collation (case-insensitive, then the key)
        {"SELECT ID FROM W ORDER BY NOMBRE, ID OFFSET 1 ROWS FETCH NEXT 2 ROWS ONLY", "3|1"},
        {"SELECT ID FROM W ORDER BY NOMBRE + '' DESC, ID OFFSET 0 ROWS FETCH NEXT 2 ROWS ONLY", "4|5"},
        {"SELECT GRP, COUNT(*) AS N FROM P GROUP BY GRP ORDER BY N DESC, GRP OFFSET 1 ROWS FETCH NEXT 2 ROWS ONLY",
         "B,2|C,2"},
        {"SELECT ID FROM P WHERE ID < 3 UNION ALL SELECT ID FROM P WHERE ID > 5 ORDER BY ID OFFSET 1 ROWS "
         "FETCH NEXT 2 ROWS ONLY",
         "2|6"},
        // in subqueries, correlated too
        {"SELECT COUNT(*) FROM (SELECT ID FROM P ORDER BY ID OFFSET 3 ROWS) AS X", "4"},
        {"SELECT ID FROM P WHERE ID IN (SELECT ID FROM P ORDER BY V DESC, ID OFFSET 0 ROWS FETCH NEXT 2 ROWS ONLY) "
         "ORDER BY ID",
         "4|7"},
        {"SELECT a.GRP, (SELECT b.ID FROM P b WHERE b.GRP = a.GRP ORDER BY b.ID DESC OFFSET 1 ROWS FETCH NEXT 1 ROW "
         "ONLY) FROM P a WHERE a.ID IN (1, 3, 7) ORDER BY a.GRP",
         "A,1|B,3|D,NULL"},
        // what SQL Server refuses
        {"SELECT ID FROM P WHERE ID > 1 OFFSET 1 ROWS", "ERR 102"},
        {"SELECT TOP 2 ID FROM P ORDER BY ID OFFSET 1 ROWS", "ERR 10741"},
        {"SELECT COUNT(*) FROM (SELECT TOP 3 ID FROM P ORDER BY ID OFFSET 1 ROWS) AS X", "ERR 10741"},
        {"SELECT ID FROM P ORDER BY ID OFFSET -1 ROWS", "ERR 10742"},
        {"SELECT ID FROM P ORDER BY ID OFFSET 1.5 ROWS", "ERR 10743"},
        {"SELECT ID FROM P ORDER BY ID OFFSET 1 ROWS FETCH NEXT 0 ROWS ONLY", "ERR 10744"},
        {"SELECT ID FROM P ORDER BY ID OFFSET 1 ROWS FETCH NEXT -2 ROWS ONLY", "ERR 10744"},
        {"SELECT ID FROM P ORDER BY ID FETCH NEXT 2 ROWS ONLY", "ERR 153"},
        {"SELECT ID FROM P ORDER BY ID OFFSET 1 ROWS FETCH NEXT 2 ROWS", "ERR 102"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(db.answer(QString::fromUtf8(c.sql)).toStdString(), c.rows) << c.sql;    // a branch of its own in parentheses keeps its rows
    EXPECT_EQ(db.answer(QStringLiteral("(SELECT ID FROM P ORDER BY ID DESC OFFSET 0 ROWS FETCH NEXT 1 ROWS ONLY) UNION ALL "
                                       "(SELECT ID FROM P ORDER BY ID OFFSET 1 ROWS FETCH NEXT 2 ROWS ONLY)"),
                        true)
                  .toStdString(),
              "2|3|7");
}

} // namespace
