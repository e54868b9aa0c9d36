// Statement shapes of maintenance scripts, run on the embedded engine as SQL
// Server runs them; each table states SQL Server's documented answer:
//   MERGE (rows affected, @@ROWCOUNT): learn.microsoft.com/sql/t-sql/statements/merge-transact-sql
//   TRUNCATE TABLE (tables a FOREIGN KEY references, no DELETE trigger):
//     learn.microsoft.com/sql/t-sql/statements/truncate-table-transact-sql
//   CREATE TABLE, temporary tables (a local one made by a procedure is
//     dropped when the procedure ends):
//     learn.microsoft.com/sql/t-sql/statements/create-table-transact-sql#temporary-tables
//   BEGIN...END (a block is one statement; BEGIN has its END):
//     learn.microsoft.com/sql/t-sql/language-elements/begin-end-transact-sql
#include "tests/platform/engine/EngineCase.h"

namespace {

const char *const kFixture = R"SQL(
CREATE TABLE T (ID int PRIMARY KEY, N varchar(10) COLLATE SQLSRV);
INSERT INTO T VALUES (1, 'a'), (2, 'b');
CREATE TABLE S (ID int PRIMARY KEY, N varchar(10) COLLATE SQLSRV);
INSERT INTO S VALUES (2, 'bb'), (3, 'cc');
CREATE TABLE PADRE (ID int PRIMARY KEY, N varchar(10) COLLATE SQLSRV);
INSERT INTO PADRE VALUES (1, 'uno'), (2, 'dos');
CREATE TABLE HIJO (ID int PRIMARY KEY, PADRE int REFERENCES PADRE (ID));
CREATE TABLE NODO (ID int PRIMARY KEY, ARRIBA int REFERENCES NODO (ID));
INSERT INTO NODO VALUES (1, NULL), (2, 1);
CREATE TABLE LOG (N varchar(20) COLLATE SQLSRV);
)SQL";

struct Case {
    const char *sql;
    const char *answer;  // rows "a,b|c,d", or "ERR <native>"
};

// Each case on a fresh copy of the fixture.
void expectAnswers(const std::vector<Case> &cases, const char *setup = nullptr)
{
    for (const Case &c : cases) {
        enginecase::Db db(kFixture);
        if (setup)
            db.q(QString::fromUtf8(setup));
        EXPECT_EQ(db.answer(QString::fromUtf8(c.sql)).toStdString(), c.answer) << c.sql;
    }
}

long affected(enginecase::Db &db, const QString &sql)
{
    long n = 0;
    db.engine.execute(sql, &n);
    return n;
}

TEST(EngineStatementShapes, MergeCountsEachRowItChangedOnce)
{
    const struct {
        const char *merge;
        long rows;
    } cases[] = {
        {"MERGE T AS t USING S AS s ON t.ID = s.ID WHEN NOT MATCHED THEN INSERT (ID, N) VALUES (s.ID, s.N);", 1},
        {"MERGE T AS t USING S AS s ON t.ID = s.ID WHEN MATCHED THEN UPDATE SET t.N = s.N "
         "WHEN NOT MATCHED THEN INSERT (ID, N) VALUES (s.ID, s.N);",
         2},
        {"MERGE T AS t USING S AS s ON t.ID = s.ID WHEN MATCHED THEN UPDATE SET t.N = s.N "
         "WHEN NOT MATCHED BY TARGET THEN INSERT (ID, N) VALUES (s.ID, s.N) WHEN NOT MATCHED BY SOURCE THEN DELETE;",
         3},
        {"MERGE T AS t USING (SELECT 7 AS ID, 'x' AS N UNION ALL SELECT 8, 'y') AS s ON t.ID = s.ID "
         "WHEN NOT MATCHED THEN INSERT (ID, N) VALUES (s.ID, s.N);",
         2},
        {"MERGE T AS t USING S AS s ON t.ID = s.ID WHEN MATCHED AND s.N = 'zz' THEN DELETE;", 0},
    };
    for (const auto &c : cases) {
        enginecase::Db db(kFixture);
        EXPECT_EQ(affected(db, QString::fromUtf8(c.merge)), c.rows) << c.merge;
        // @@ROWCOUNT is the whole statement's, not its last part's
        enginecase::Db again(kFixture);
        EXPECT_EQ(again.answer(QString::fromUtf8(c.merge) + " SELECT @@ROWCOUNT").toStdString(),
                  std::to_string(c.rows))
            << c.merge;
    }
}

TEST(EngineStatementShapes, TruncateRefusesATableAForeignKeyReferences)
{
    expectAnswers({
        // referenced, even with no referencing rows; nothing emptied
        {"TRUNCATE TABLE PADRE", "ERR 4712"},
        {"TRUNCATE TABLE dbo.PADRE", "ERR 4712"},
        {"TRUNCATE TABLE PADRE; SELECT 1", "ERR 4712"},
        {"BEGIN TRY TRUNCATE TABLE PADRE END TRY BEGIN CATCH SELECT ERROR_NUMBER() END CATCH", "4712"},
        // the referencing table, and one that references only itself, are emptied
        {"INSERT INTO HIJO VALUES (1, 1); TRUNCATE TABLE HIJO; SELECT COUNT(*) FROM HIJO", "0"},
        {"TRUNCATE TABLE NODO; SELECT COUNT(*) FROM NODO", "0"},
        {"TRUNCATE TABLE T; SELECT COUNT(*) FROM T", "0"},
        {"TRUNCATE TABLE NOHAY", "ERR 4701"},
    });
    enginecase::Db db(kFixture);
    db.q("INSERT INTO HIJO VALUES (1, 2)");
    QString message;
    EXPECT_EQ(db.error("TRUNCATE TABLE PADRE", &message), 4712);
    EXPECT_EQ(message.toStdString(),
              "Cannot truncate table 'PADRE' because it is being referenced by a FOREIGN KEY constraint.");
    EXPECT_EQ(db.answer("SELECT COUNT(*) FROM PADRE"), "2");
    // a view is not a table
    db.q("CREATE VIEW VP AS SELECT ID, N FROM PADRE");
    EXPECT_EQ(db.error("TRUNCATE TABLE VP"), 4708);
    EXPECT_EQ(db.answer("SELECT COUNT(*) FROM PADRE"), "2");
}

TEST(EngineStatementShapes, TruncateFiresNoDeleteTrigger)
{
    enginecase::Db db(kFixture);
    db.q("CREATE TRIGGER TR_T_DEL ON T AFTER DELETE AS INSERT INTO LOG (N) SELECT 'borrado' FROM deleted");
    EXPECT_EQ(db.answer("TRUNCATE TABLE T; SELECT COUNT(*) FROM T").toStdString(), "0");
    EXPECT_EQ(db.answer("SELECT COUNT(*) FROM LOG").toStdString(), "0");
    // the trigger is still there for a DELETE
    db.q("INSERT INTO T VALUES (5, 'e')");
    db.q("DELETE FROM T");
    EXPECT_EQ(db.answer("SELECT N FROM LOG").toStdString(), "borrado");
}

TEST(EngineStatementShapes, AProceduresTemporaryTablesEndWithTheCall)
{
    enginecase::Db db(kFixture);
    db.q("CREATE PROCEDURE CopiaInto AS SELECT ID, N INTO #copia FROM T; SELECT COUNT(*) FROM #copia");
    db.q("CREATE PROCEDURE CopiaCreate AS CREATE TABLE #c (ID int); INSERT INTO #c SELECT ID FROM S; "
         "SELECT COUNT(*) FROM #c");
    db.q("CREATE PROCEDURE Llena AS INSERT INTO #caller (X) VALUES (9)");
    db.q("CREATE PROCEDURE Lee AS SELECT COUNT(*) FROM #interna");
    db.q("CREATE PROCEDURE Anida AS CREATE TABLE #interna (X int); INSERT INTO #interna VALUES (1), (2); EXEC Lee");
    db.q("CREATE PROCEDURE Sombra AS CREATE TABLE #mismo (Y varchar(5)); INSERT INTO #mismo VALUES ('a'); "
         "SELECT COUNT(*) FROM #mismo");
    db.q("CREATE PROCEDURE Falla AS CREATE TABLE #f (X int); INSERT INTO #f VALUES (1); SELECT 1 / 0");
    const Case cases[] = {
        {"EXEC CopiaInto", "2"},
        {"SELECT COUNT(*) FROM #copia", "ERR 208"},
        {"EXEC CopiaInto", "2"},  // made again, not 2714
        {"EXEC CopiaInto; SELECT COUNT(*) FROM #copia", "ERR 208"},
        {"EXEC CopiaCreate; EXEC CopiaCreate", "2"},
        {"SELECT COUNT(*) FROM #c", "ERR 208"},
        // the caller's own temporary table is the procedure's to use, and stays
        {"CREATE TABLE #caller (X int); EXEC Llena; EXEC Llena; SELECT COUNT(*) FROM #caller", "2"},
        {"SELECT COUNT(*) FROM #caller", "2"},
        // a procedure it calls sees it; it ends with the one that made it
        {"EXEC Anida", "2"},
        {"SELECT COUNT(*) FROM #interna", "ERR 208"},
        // a table of the caller's name: the call's own, the caller's as it was after it
        {"CREATE TABLE #mismo (X int); INSERT INTO #mismo VALUES (1), (2), (3)", ""},
        {"EXEC Sombra", "1"},
        {"SELECT SUM(X) FROM #mismo", "6"},
        {"EXEC ('CREATE TABLE #mismo (Y varchar(5)); INSERT INTO #mismo VALUES (''y''); SELECT Y FROM #mismo')", "y"},
        {"SELECT SUM(X) FROM #mismo", "6"},
        // a call that fails ends too
        {"EXEC Falla", "ERR 8134"},
        {"SELECT COUNT(*) FROM #f", "ERR 208"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(db.answer(QString::fromUtf8(c.sql)).toStdString(), c.answer) << c.sql;
}

TEST(EngineStatementShapes, ABeginWithoutItsEndRefusesTheBatch)
{
    expectAnswers({
        // a script written for SQLite: nothing of it is stored
        {"BEGIN; INSERT INTO LOG VALUES ('uno'); INSERT INTO LOG VALUES ('dos'); COMMIT;", "ERR 102"},
        {"BEGIN\nINSERT INTO LOG VALUES ('uno')\nCOMMIT", "ERR 102"},
        {"INSERT INTO LOG VALUES ('antes'); IF 1 = 1 BEGIN INSERT INTO LOG VALUES ('uno')", "ERR 102"},
        {"WHILE 1 = 0 BEGIN INSERT INTO LOG VALUES ('uno')", "ERR 102"},
        {"BEGIN BEGIN INSERT INTO LOG VALUES ('uno') END", "ERR 102"},
        {"BEGIN END", "ERR 102"},
        {"BEGIN IMMEDIATE; INSERT INTO LOG VALUES ('uno'); COMMIT;", "ERR 102"},
        // the forms that are whole
        {"BEGIN INSERT INTO LOG VALUES ('uno') END SELECT COUNT(*) FROM LOG", "1"},
        {"BEGIN; INSERT INTO LOG VALUES ('uno'); END; SELECT COUNT(*) FROM LOG", "1"},
        {"BEGIN TRANSACTION; INSERT INTO LOG VALUES ('uno'); COMMIT; SELECT COUNT(*) FROM LOG", "1"},
        {"BEGIN TRAN INSERT INTO LOG VALUES ('uno') COMMIT TRAN SELECT COUNT(*) FROM LOG", "1"},
    });
    enginecase::Db db(kFixture);
    QString message;
    EXPECT_EQ(db.error("BEGIN;\nINSERT INTO LOG VALUES ('uno');\nINSERT INTO LOG VALUES ('dos');\nCOMMIT;", &message), 102);
    EXPECT_TRUE(message.startsWith("Incorrect syntax near")) << message.toStdString();
    EXPECT_EQ(db.answer("SELECT COUNT(*) FROM LOG").toStdString(), "0");
    EXPECT_EQ(db.answer("SELECT @@TRANCOUNT"), "0");
}

} // namespace
