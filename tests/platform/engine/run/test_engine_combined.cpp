// Where statement forms and value rules meet: rounding, overflow, padding
// and datetime steps must hold for tables a script makes, temporary tables,
// joined updates, views, triggers and SELECT INTO as for the fixture's own.
#include "tests/platform/engine/EngineCases.h"

namespace {

const char *const kFixture = R"SQL(
CREATE TABLE X (ID int PRIMARY KEY, V money, S varchar(20) COLLATE SQLSRV, D decimal(10,4));
INSERT INTO X VALUES (1, 100, 'ab', 10), (2, 200, 'abcdefg', 20), (3, 300, 'cd', 1.23456);
)SQL";

class EngineCombined : public enginecases::EngineOnFixture {
protected:
    void SetUp() override
    {
        open(kFixture);
        ASSERT_EQ(answer("CREATE TABLE T (ID int PRIMARY KEY, M money, SM smallmoney, D decimal(10,2), "
                         "N numeric(5,0), C char(5), F datetime, VC varchar(5))")
                      .toStdString(),
                  "-1 rows");
        ASSERT_EQ(answer("INSERT INTO T (ID, M, D, C) VALUES (1, 1, 1, 'a'), (2, 2, 2, 'b'), (3, 3, 3, 'c')")
                      .toStdString(),
                  "3 rows");
    }
};

TEST_F(EngineCombined, ScriptMadeTablesRoundAndOverflowOnEveryForm)
{
    expectAnswers({
        {"UPDATE T SET M = x.V / 3, D = x.V / 7 FROM T JOIN X x ON x.ID = T.ID", "3 rows"},
        {"SELECT M FROM T ORDER BY ID", "33.3333;66.6667;100"},
        {"SELECT D FROM T ORDER BY ID", "14.29;28.57;42.86"},
        {"UPDATE t SET t.D = x.D FROM T AS t INNER JOIN X AS x ON x.ID = t.ID WHERE x.ID = 3", "1 rows"},
        {"SELECT D FROM T WHERE ID = 3", "1.23"},
        {"UPDATE T SET D = x.D * 10000000 FROM T JOIN X x ON x.ID = T.ID WHERE x.ID = 2", "error 8115"},
        {"SELECT D FROM T WHERE ID = 2", "28.57"},
        {"UPDATE T SET SM = 1.23456, N = 2.5 WHERE ID = 1", "1 rows"},
        {"SELECT SM FROM T WHERE ID = 1", "1.2346"},
        {"SELECT N FROM T WHERE ID = 1", "3"},
        {"UPDATE T SET N = -2.5 WHERE ID = 1", "1 rows"},
        {"SELECT N FROM T WHERE ID = 1", "-3"},
        {"UPDATE T SET SM = 300000 WHERE ID = 1", "error 8115"},
        {"UPDATE T SET N = 123456 WHERE ID = 1", "error 8115"},
        {"UPDATE TOP (2) T SET D = D / 0", "error 8134"},
        {"SELECT D FROM T ORDER BY ID", "14.29;28.57;1.23"},
        {"DELETE TOP (1) FROM T WHERE 1 / (ID - 1) > 0", "error 8134"},
        {"SELECT COUNT(*) FROM T", "3"},
    });
}

TEST_F(EngineCombined, TemporaryTablesAndSelectInto)
{
    expectAnswers({
        {"CREATE TABLE #t (ID int, D decimal(10,2), M money); INSERT #t VALUES (1, 1.005, 1.00005);"
         "SELECT D FROM #t",
         "1.01"},
        {"SELECT M FROM #t", "1.0001"},
        {"INSERT #t VALUES (2, 123456789.12, 0)", "error 8115"},
        {"INSERT #t (ID, D) SELECT ID, V / 7 FROM X", "3 rows"},
        {"SELECT D FROM #t WHERE ID > 0 ORDER BY ID, D", "1.01;14.29;28.57;42.86"},
        {"INSERT INTO #t (ID, D) SELECT ID, V / (ID - 2) FROM X", "error 8134"},
        {"SELECT COUNT(*) FROM #t", "4"},
        // SELECT INTO makes the columns of the source's types; later writes round to them
        {"SELECT ID, D, M INTO #c FROM #t WHERE ID = 1; INSERT INTO #c (ID, D, M) VALUES (9, 2.345, 2.34565);"
         "SELECT D FROM #c WHERE ID = 9",
         "2.35"},
        {"SELECT M FROM #c WHERE ID = 9", "2.3457"},
        {"INSERT INTO #c (ID, D) VALUES (10, 100000000)", "error 8115"},
        {"SELECT * INTO T2 FROM T; UPDATE T2 SET M = M / 3 WHERE ID = 3; SELECT M FROM T2 WHERE ID = 3", "1"},
        {"UPDATE T2 SET C = 'abcdefg'", "error 8152"},
    });
}

TEST_F(EngineCombined, CharPaddingAndTextWidthOnScriptMadeTables)
{
    expectAnswers({
        {"SELECT '[' + C + ']' FROM T WHERE ID = 1", "[a    ]"},
        {"SELECT DATALENGTH(C) FROM T WHERE ID = 1", "5"},
        {"SELECT C + '-' + VC FROM T WHERE ID = 1", "NULL"},
        {"SELECT '[' + LTRIM(C) + ']' FROM T WHERE ID = 2", "[b    ]"},
        {"SELECT '[' + RTRIM(C) + ']' FROM T WHERE ID = 2", "[b]"},
        {"SELECT '[' + LEFT(C, 3) + ']' FROM T WHERE ID = 2", "[b  ]"},
        {"SELECT '[' + SUBSTRING(C, 2, 2) + ']' FROM T WHERE ID = 2", "[  ]"},
        {"SELECT COUNT(*) FROM T WHERE C = 'A'", "1"},
        // the text over the width: trailing blanks dropped, other characters refused
        {"UPDATE T SET VC = x.S + SPACE(10), C = x.S FROM T JOIN X x ON x.ID = T.ID WHERE x.ID = 1", "1 rows"},
        {"SELECT '[' + VC + ']' + '[' + C + ']' FROM T WHERE ID = 1", "[ab   ][ab   ]"},
        {"UPDATE T SET VC = x.S FROM T JOIN X x ON x.ID = T.ID", "error 8152"},
        {"SELECT VC FROM T WHERE ID = 2", "NULL"},
        {"INSERT #w VALUES ('x')", "error 208"},
        {"CREATE TABLE #w (c char(3)); INSERT #w VALUES ('x'); SELECT 'x' + c + 'x' FROM #w", "xx  x"},
    });
}

TEST_F(EngineCombined, DatetimeStepsOnScriptMadeTablesAndEscapes)
{
    expectAnswers({
        {"UPDATE T SET F = '20240131 23:59:59.999' WHERE ID = 1", "1 rows"},
        {"SELECT MONTH(F) FROM T WHERE ID = 1", "2"},
        {"UPDATE T SET F = {ts '2024-03-31 10:00:00.002'} WHERE ID = 2", "1 rows"},
        {"SELECT CONVERT(varchar(23), F, 121) FROM T WHERE ID = 2", "2024-03-31 10:00:00.003"},
        {"SELECT CONVERT(varchar(23), DATEADD(month, -1, F), 121) FROM T WHERE ID = 2", "2024-02-29 10:00:00.003"},
        {"INSERT INTO T (ID, F) VALUES (4, {ts '2023-12-31 23:59:59.998'}); SELECT F FROM T WHERE ID = 4",
         "2023-12-31 23:59:59.997"},
        {"SELECT COUNT(*) FROM T WHERE F = {ts '2023-12-31 23:59:59.997'}", "1"},
    });
}

TEST_F(EngineCombined, AliasesViewsAndTriggersKeepTheValueRules)
{
    expectAnswers({
        {"SELECT x = CAST(100 AS money) / 3", "33.3333"},
        {"SELECT 'y' = CAST(10 AS decimal(5,2)) * 3", "30"},
        {"SELECT z = 7 / 2, w = -7 % 3", "3"},
        {"CREATE VIEW VT AS SELECT ID, M AS Importe, D FROM T", "-1 rows"},
        {"INSERT INTO VT (ID, Importe, D) VALUES (5, 2.34567, 9.999)", "1 rows"},
        {"SELECT M FROM T WHERE ID = 5", "2.3457"},
        {"SELECT D FROM T WHERE ID = 5", "10"},
        {"UPDATE VT SET Importe = Importe / 3 WHERE ID = 5", "1 rows"},
        {"SELECT M FROM T WHERE ID = 5", "0.7819"},
        {"UPDATE VT SET D = 1 / 0 WHERE ID = 5", "error 8134"},
        {"CREATE TABLE LOGD (Id int IDENTITY(1,1), D decimal(10,2), M money)", "-1 rows"},
        {"CREATE TRIGGER TR_T ON T AFTER UPDATE AS INSERT INTO LOGD (D, M) SELECT i.M / 7, i.M / 7 FROM inserted i",
         "-1 rows"},
        {"UPDATE T SET M = 100 WHERE ID = 1", "1 rows"},
        {"SELECT D FROM LOGD", "14.29"},
        {"SELECT M FROM LOGD", "14.2857"},
    });
}

} // namespace
