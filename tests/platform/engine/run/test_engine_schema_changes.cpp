// Schema and identity statements scripts run, answered on the embedded
// engine as SQL Server answers them:
//   IDENTITY (seed, increment): learn.microsoft.com/sql/t-sql/statements/create-table-transact-sql-identity-property
//   IDENT_SEED / IDENT_INCR / IDENT_CURRENT: learn.microsoft.com/sql/t-sql/functions/ident-current-transact-sql
//   DBCC CHECKIDENT: learn.microsoft.com/sql/t-sql/database-console-commands/dbcc-checkident-transact-sql
//   SET IDENTITY_INSERT: learn.microsoft.com/sql/t-sql/statements/set-identity-insert-transact-sql
//   table variables and ROLLBACK: learn.microsoft.com/sql/t-sql/data-types/table-transact-sql
//   CREATE UNIQUE INDEX (one NULL per key, 1505 on existing duplicates):
//     learn.microsoft.com/sql/t-sql/statements/create-index-transact-sql
//   RETURN in a batch (178): learn.microsoft.com/sql/t-sql/language-elements/return-transact-sql
//   sp_rename: learn.microsoft.com/sql/relational-databases/system-stored-procedures/sp-rename-transact-sql
//   ALTER TABLE ADD/DROP CONSTRAINT, ALTER COLUMN, ADD ... DEFAULT WITH VALUES:
//     learn.microsoft.com/sql/t-sql/statements/alter-table-transact-sql
#include "tests/platform/engine/EngineCase.h"

namespace {

const char *const kFixture = "CREATE TABLE Z (a int);";

struct Case {
    const char *sql;
    const char *answer;  // rows as "a,b|c"; "ERR n" for SQL Server's error
};

void expectAnswers(std::initializer_list<Case> cases)
{
    for (const Case &c : cases) {
        enginecase::Db db(kFixture);
        EXPECT_EQ(db.answer(QString::fromUtf8(c.sql)).toStdString(), c.answer) << c.sql;
    }
}

TEST(EngineSchemaChanges, IdentityNumbersFromItsSeedByItsIncrement)
{
    expectAnswers({
        {"CREATE TABLE I (id int IDENTITY(-5,1), v int); INSERT INTO I (v) VALUES (1), (2); SELECT id FROM I ORDER BY v", "-5|-4"},
        {"CREATE TABLE I (id int IDENTITY(0,1), v int); INSERT INTO I (v) VALUES (1); INSERT INTO I (v) VALUES (2); "
         "SELECT id FROM I ORDER BY v",
         "0|1"},
        {"CREATE TABLE I (id int IDENTITY(100,10), v int); INSERT INTO I (v) VALUES (1), (2), (3); SELECT id FROM I ORDER BY v",
         "100|110|120"},
        {"CREATE TABLE I (id int IDENTITY(10,-1), v int); INSERT INTO I (v) VALUES (1); INSERT INTO I (v) VALUES (2); "
         "SELECT id FROM I ORDER BY v",
         "10|9"},
        {"CREATE TABLE I (id int IDENTITY(-5,-5) PRIMARY KEY, v int); INSERT INTO I (v) VALUES (1), (2); SELECT id FROM I ORDER BY v",
         "-5|-10"},
        // numbers are not taken again once their rows are deleted; TRUNCATE starts at the seed
        {"CREATE TABLE I (id int IDENTITY(100,10), v int); INSERT INTO I (v) VALUES (1), (2); DELETE FROM I; "
         "INSERT INTO I (v) VALUES (3); SELECT id FROM I",
         "120"},
        {"CREATE TABLE I (id int IDENTITY(100,10), v int); INSERT INTO I (v) VALUES (1), (2); TRUNCATE TABLE I; "
         "INSERT INTO I (v) VALUES (3); SELECT id FROM I",
         "100"},
        // a temporary table with an identity of its own does not take the other's numbers
        {"CREATE TABLE #t (id int IDENTITY(1,1), v int); INSERT INTO #t (v) VALUES (1); "
         "CREATE TABLE I (id int IDENTITY(100,5), v int); INSERT INTO I (v) VALUES (1), (2); SELECT id FROM I ORDER BY v",
         "100|105"},
        // an explicit value past the current one moves it; one behind leaves it
        {"CREATE TABLE I (id int IDENTITY(1,1), v int); INSERT INTO I (v) VALUES (1); SET IDENTITY_INSERT I ON; "
         "INSERT INTO I (id, v) VALUES (10, 2); SET IDENTITY_INSERT I OFF; INSERT INTO I (v) VALUES (3); SELECT id FROM I ORDER BY v",
         "1|10|11"},
        {"CREATE TABLE I (id int IDENTITY(100,10), v int); INSERT INTO I (v) VALUES (1); SET IDENTITY_INSERT I ON; "
         "INSERT INTO I (id, v) VALUES (150, 2); SET IDENTITY_INSERT I OFF; INSERT INTO I (v) VALUES (3); SELECT id FROM I ORDER BY v",
         "100|150|160"},
        {"CREATE TABLE I (id int IDENTITY(100,10), v int); INSERT INTO I (v) VALUES (1), (2); SET IDENTITY_INSERT I ON; "
         "INSERT INTO I (id, v) VALUES (50, 3); SET IDENTITY_INSERT I OFF; INSERT INTO I (v) VALUES (4); SELECT id FROM I ORDER BY v",
         "100|110|50|120"},
    });
}

TEST(EngineSchemaChanges, IdentityFunctionsAndCheckident)
{
    expectAnswers({
        {"CREATE TABLE I (id int IDENTITY(100,10), v int); SELECT IDENT_SEED('I'), IDENT_INCR('I'), IDENT_CURRENT('I')",
         "100,10,100"},
        {"CREATE TABLE I (id int IDENTITY(100,10), v int); INSERT INTO I (v) VALUES (1), (2); SELECT IDENT_CURRENT('dbo.I')", "110"},
        {"CREATE TABLE I (id int IDENTITY(1,1), v int); INSERT INTO I (v) VALUES (1), (2), (3); SELECT IDENT_CURRENT('I')", "3"},
        {"CREATE TABLE I (id int IDENTITY(10,-1), v int); SELECT IDENT_SEED('I'), IDENT_INCR('I')", "10,-1"},
        // the current value is the table's, whatever the connection inserted last
        {"CREATE TABLE I (id int IDENTITY(1,1), v int); CREATE TABLE J (id int IDENTITY(50,1), v int); "
         "INSERT INTO I (v) VALUES (1); INSERT INTO J (v) VALUES (1); SELECT IDENT_CURRENT('I')",
         "1"},
        {"SELECT IDENT_SEED('Z'), IDENT_INCR('Z'), IDENT_CURRENT('Z'), IDENT_CURRENT('NOPE')", "NULL,NULL,NULL,NULL"},
        // RESEED n: the next row takes n plus the increment, or n itself when no row took a number yet
        {"CREATE TABLE I (id int IDENTITY(1,1), v int); INSERT INTO I (v) VALUES (1), (2); DBCC CHECKIDENT ('I', RESEED, 10); "
         "INSERT INTO I (v) VALUES (3); SELECT id FROM I ORDER BY v",
         "1|2|11"},
        {"CREATE TABLE I (id int IDENTITY(1,1), v int); DBCC CHECKIDENT ('I', RESEED, 10); INSERT INTO I (v) VALUES (3); SELECT id FROM I",
         "10"},
        {"CREATE TABLE I (id int IDENTITY(100,10), v int); INSERT INTO I (v) VALUES (1); DBCC CHECKIDENT ('dbo.I', RESEED, 500); "
         "INSERT INTO I (v) VALUES (2); SELECT id FROM I ORDER BY v",
         "100|510"},
        {"CREATE TABLE I (id int IDENTITY(100,10), v int); DBCC CHECKIDENT (I, RESEED, 500); INSERT INTO I (v) VALUES (2); SELECT id FROM I",
         "500"},
        {"CREATE TABLE I (id int IDENTITY(1,1), v int); INSERT INTO I (v) VALUES (1), (2); DELETE FROM I; "
         "DBCC CHECKIDENT ('I', RESEED, 0); INSERT INTO I (v) VALUES (3); SELECT id FROM I",
         "1"},
        {"CREATE TABLE I (id int IDENTITY(1,1), v int); INSERT INTO I (v) VALUES (1), (2); TRUNCATE TABLE I; "
         "DBCC CHECKIDENT ('I', RESEED, 5); INSERT INTO I (v) VALUES (3); SELECT id FROM I",
         "5"},
        {"CREATE TABLE I (id int IDENTITY(1,1), v int); INSERT INTO I (v) VALUES (1); DECLARE @n int = 40; "
         "DBCC CHECKIDENT ('I', RESEED, @n) WITH NO_INFOMSGS; INSERT INTO I (v) VALUES (2); SELECT MAX(id) FROM I",
         "41"},
        // no value: a current value behind the column's highest moves up to it
        {"CREATE TABLE I (id int IDENTITY(100,10) PRIMARY KEY, v int); INSERT INTO I (v) VALUES (1), (2), (3); "
         "DBCC CHECKIDENT ('I', RESEED, 100); DBCC CHECKIDENT ('I'); INSERT INTO I (v) VALUES (4); SELECT MAX(id) FROM I",
         "130"},
        {"CREATE TABLE I (id int IDENTITY(1,1), v int); INSERT INTO I (v) VALUES (1); DBCC CHECKIDENT ('I', NORESEED); "
         "INSERT INTO I (v) VALUES (2); SELECT MAX(id) FROM I",
         "2"},
        {"DBCC CHECKIDENT ('NOPE', RESEED, 1)", "ERR 2501"},
        {"DBCC CHECKIDENT ('Z', RESEED, 1)", "ERR 7997"},
    });
}

TEST(EngineSchemaChanges, TableVariablesKeepTheirRowsThroughRollback)
{
    expectAnswers({
        {"DECLARE @t TABLE (x int); BEGIN TRAN; INSERT INTO @t VALUES (1); ROLLBACK; SELECT COUNT(*) FROM @t", "1"},
        {"BEGIN TRAN; DECLARE @t TABLE (x int, y varchar(3)); INSERT INTO @t VALUES (1, 'a'), (2, NULL); ROLLBACK; "
         "INSERT INTO @t VALUES (3, 'c'); SELECT x, y FROM @t ORDER BY x",
         "1,a|2,NULL|3,c"},
        // the rest of the transaction is undone
        {"CREATE TABLE R (x int); DECLARE @t TABLE (x int); BEGIN TRAN; INSERT INTO R VALUES (1); INSERT INTO @t VALUES (1); "
         "ROLLBACK; SELECT (SELECT COUNT(*) FROM R), (SELECT COUNT(*) FROM @t)",
         "0,1"},
        // its length check stays with it
        {"DECLARE @t TABLE (y varchar(2)); BEGIN TRAN; INSERT INTO @t VALUES ('ab'); ROLLBACK; INSERT INTO @t VALUES ('abc')",
         "ERR 8152"},
    });
}

TEST(EngineSchemaChanges, UniqueIndexesTakeOneNullKey)
{
    const struct {
        const char *sql;
        long error;
        const char *message;
    } cases[] = {
        {"CREATE UNIQUE INDEX IX ON U (a); INSERT INTO U VALUES (NULL, 1); INSERT INTO U VALUES (NULL, 2)", 2601,
         "Cannot insert duplicate key row in object 'dbo.U' with unique index 'IX'. The duplicate key value is (<NULL>)."},
        {"CREATE UNIQUE NONCLUSTERED INDEX IX ON dbo.U (a ASC, b DESC) WITH (PAD_INDEX = OFF) ON [PRIMARY]; "
         "INSERT INTO U VALUES (NULL, 1); INSERT INTO U VALUES (NULL, 1)",
         2601, "Cannot insert duplicate key row in object 'dbo.U' with unique index 'IX'. The duplicate key value is (<NULL>, 1)."},
        {"CREATE UNIQUE INDEX IX ON U (a); INSERT INTO U VALUES (NULL, 1), (2, 2); UPDATE U SET a = NULL WHERE b = 2", 2601,
         "Cannot insert duplicate key row in object 'dbo.U' with unique index 'IX'. The duplicate key value is (<NULL>)."},
        {"INSERT INTO U VALUES (NULL, 1), (NULL, 2); CREATE UNIQUE INDEX IX ON U (a)", 1505,
         "The CREATE UNIQUE INDEX statement terminated because a duplicate key was found for the object name 'dbo.U' and the "
         "index name 'IX'. The duplicate key value is (<NULL>)."},
        {"INSERT INTO U VALUES (7, 1), (7, 2); CREATE UNIQUE INDEX IX ON U (a)", 1505,
         "The CREATE UNIQUE INDEX statement terminated because a duplicate key was found for the object name 'dbo.U' and the "
         "index name 'IX'. The duplicate key value is (7)."},
        // a filtered index leaves out the rows its filter leaves out
        {"CREATE UNIQUE INDEX IX ON U (a) WHERE a IS NOT NULL; INSERT INTO U VALUES (NULL, 1), (NULL, 2)", 0, ""},
        // dropped, with what made it take one NULL
        {"CREATE UNIQUE INDEX IX ON U (a); DROP INDEX IX ON dbo.U; INSERT INTO U VALUES (NULL, 1), (NULL, 2)", 0, ""},
        {"CREATE UNIQUE INDEX IX ON U (a); DROP INDEX U.IX; INSERT INTO U VALUES (NULL, 1), (NULL, 2)", 0, ""},
        {"DROP INDEX NOPE ON U", 3701, "Cannot drop the index 'NOPE', because it does not exist or you do not have permission."},
    };
    for (const auto &c : cases) {
        enginecase::Db db(kFixture);
        db.q("CREATE TABLE U (a int NULL, b int NULL)");
        QString message;
        EXPECT_EQ(db.error(QString::fromUtf8(c.sql), &message), c.error) << c.sql;
        if (c.error != 0) {
            EXPECT_EQ(message.toStdString(), c.message) << c.sql;
        }
    }
    // nothing of a failed CREATE UNIQUE INDEX is left
    enginecase::Db db(kFixture);
    EXPECT_EQ(db.answer("CREATE TABLE U (a int NULL); INSERT INTO U VALUES (NULL), (NULL); CREATE UNIQUE INDEX IX ON U (a)"),
              "ERR 1505");
    EXPECT_EQ(db.answer("SELECT COUNT(*) FROM sqlite_master WHERE tbl_name = 'U' AND type IN ('index', 'trigger')"), "0");
    EXPECT_EQ(db.answer("SELECT COUNT(*) FROM U"), "2");
}

TEST(EngineSchemaChanges, ReturnWithAValueIsRefusedBeforeTheBatchRuns)
{
    enginecase::Db db(kFixture);
    QString message;
    EXPECT_EQ(db.error("INSERT INTO Z VALUES (1); RETURN 1", &message), 178);
    EXPECT_EQ(message, "A RETURN statement with a return value cannot be used in this context.");
    EXPECT_EQ(db.error("IF 1 = 1 RETURN (SELECT 2)"), 178);
    EXPECT_EQ(db.answer("SELECT COUNT(*) FROM Z"), "0");
    // plain RETURN ends the batch
    EXPECT_EQ(db.answer("INSERT INTO Z VALUES (1); RETURN; INSERT INTO Z VALUES (2)"), "");
    EXPECT_EQ(db.answer("IF 1 = 1 RETURN ELSE INSERT INTO Z VALUES (3); SELECT COUNT(*) FROM Z"), "");
    EXPECT_EQ(db.answer("SELECT COUNT(*) FROM Z"), "1");
}

TEST(EngineSchemaChanges, SpRenameRenamesTablesAndColumns)
{
    expectAnswers({
        {"CREATE TABLE T (a int, b varchar(5)); INSERT INTO T VALUES (1, 'x'); EXEC sp_rename 'T', 'T2'; SELECT a FROM T2", "1"},
        {"CREATE TABLE T (a int, b varchar(5)); INSERT INTO T VALUES (1, 'x'); EXEC sp_rename 'dbo.T.b', 'c', 'COLUMN'; "
         "SELECT c FROM T",
         "x"},
        // the column keeps its length check under its new name
        {"CREATE TABLE T (a int, b varchar(5)); EXEC sp_rename 'T.b', 'c', 'COLUMN'; INSERT INTO T (a, c) VALUES (1, 'abcdef')",
         "ERR 8152"},
        {"CREATE TABLE T (a int); EXECUTE sp_rename N'T', N'T2'; SELECT COUNT(*) FROM T", "ERR 208"},
        // its identity goes on numbering, and its keys name it
        {"CREATE TABLE T (id int IDENTITY(100,10), v int); INSERT INTO T (v) VALUES (1); EXEC sp_rename 'T', 'T2'; "
         "INSERT INTO T2 (v) VALUES (2); SELECT id FROM T2 ORDER BY v",
         "100|110"},
        {"CREATE TABLE T (id int IDENTITY(100,10), v int); INSERT INTO T (v) VALUES (1); EXEC sp_rename 'T', 'T2'; "
         "SET IDENTITY_INSERT T2 ON; INSERT INTO T2 (id, v) VALUES (500, 2); SET IDENTITY_INSERT T2 OFF; "
         "SELECT IDENT_CURRENT('T2')",
         "500"},
    });
}

TEST(EngineSchemaChanges, AlterTableAddsAndDropsConstraints)
{
    expectAnswers({
        {"CREATE TABLE T (a int NOT NULL, b int); ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (a); INSERT INTO T VALUES (1, 1); "
         "INSERT INTO T VALUES (1, 2)",
         "ERR 2627"},
        {"CREATE TABLE T (a int, b int); ALTER TABLE T ADD PRIMARY KEY (a)", "ERR 8111"},
        // an identity column is no key until one is made of it
        {"CREATE TABLE T (id int IDENTITY(1,1) NOT NULL, b int); ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (id); "
         "INSERT INTO T (b) VALUES (1); SET IDENTITY_INSERT T ON; INSERT INTO T (id, b) VALUES (1, 2)",
         "ERR 2627"},
        {"CREATE TABLE T (a int NOT NULL, b int); INSERT INTO T VALUES (1, 1), (1, 2); ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (a)",
         "ERR 1505"},
        {"CREATE TABLE T (a int PRIMARY KEY, b int NOT NULL); ALTER TABLE T ADD CONSTRAINT PK_T2 PRIMARY KEY (b)", "ERR 1779"},
        // UNIQUE: one NULL key
        {"CREATE TABLE T (a int, b int); ALTER TABLE T ADD CONSTRAINT UQ_T UNIQUE (a); INSERT INTO T VALUES (NULL, 1); "
         "INSERT INTO T VALUES (NULL, 2)",
         "ERR 2627"},
        {"CREATE TABLE T (a int, b int); ALTER TABLE T ADD CONSTRAINT UQ_T UNIQUE (a); ALTER TABLE T DROP CONSTRAINT UQ_T; "
         "INSERT INTO T VALUES (1, 1), (1, 2); SELECT COUNT(*) FROM T",
         "2"},
        {"CREATE TABLE T (a int, b int); ALTER TABLE T ADD CONSTRAINT CK_T CHECK (a > 0); INSERT INTO T VALUES (0, 1)", "ERR 547"},
        {"CREATE TABLE T (a int, b int); INSERT INTO T VALUES (0, 1); ALTER TABLE T ADD CONSTRAINT CK_T CHECK (a > 0)", "ERR 547"},
        // NULL passes a CHECK; WITH NOCHECK leaves the rows there alone
        {"CREATE TABLE T (a int, b int); INSERT INTO T VALUES (NULL, 1); ALTER TABLE T ADD CONSTRAINT CK_T CHECK (a > 0); "
         "SELECT COUNT(*) FROM T",
         "1"},
        {"CREATE TABLE T (a int, b int); INSERT INTO T VALUES (0, 1); ALTER TABLE T WITH NOCHECK ADD CONSTRAINT CK_T CHECK (a > 0); "
         "INSERT INTO T VALUES (5, 1); SELECT COUNT(*) FROM T",
         "2"},
        {"CREATE TABLE T (a int, b int); ALTER TABLE T ADD CONSTRAINT CK_A CHECK (a > 0), CONSTRAINT CK_B CHECK (b > 0); "
         "INSERT INTO T VALUES (1, 0)",
         "ERR 547"},
        {"CREATE TABLE T (a int, b int); ALTER TABLE T ADD CONSTRAINT DF_T DEFAULT 5 FOR b; INSERT INTO T (a) VALUES (1); SELECT b FROM T",
         "5"},
        {"CREATE TABLE T (a int, b int DEFAULT 1); ALTER TABLE T ADD CONSTRAINT DF_T DEFAULT 5 FOR b", "ERR 1781"},
        {"CREATE TABLE T (a int, b int); ALTER TABLE T ADD CONSTRAINT DF_T DEFAULT 5 FOR nope", "ERR 1752"},
        {"CREATE TABLE P (id int PRIMARY KEY); CREATE TABLE T (a int, pid int); "
         "ALTER TABLE T ADD CONSTRAINT FK_T FOREIGN KEY (pid) REFERENCES P (id); INSERT INTO T VALUES (1, 7)",
         "ERR 547"},
        {"CREATE TABLE P (id int PRIMARY KEY); CREATE TABLE T (a int, pid int); INSERT INTO T VALUES (1, 7); "
         "ALTER TABLE T ADD CONSTRAINT FK_T FOREIGN KEY (pid) REFERENCES P",
         "ERR 547"},
        {"CREATE TABLE P (id int PRIMARY KEY); INSERT INTO P VALUES (7); CREATE TABLE T (a int, pid int); INSERT INTO T VALUES (1, 7), (2, NULL); "
         "ALTER TABLE T ADD CONSTRAINT FK_T FOREIGN KEY (pid) REFERENCES P (id); SELECT COUNT(*) FROM T",
         "2"},
        // DROP CONSTRAINT of the table's own definition, of a column's, several at once
        {"CREATE TABLE T (a int, b int, CONSTRAINT CK_T CHECK (a > 0)); ALTER TABLE T DROP CONSTRAINT CK_T; INSERT INTO T VALUES (0, 1); "
         "SELECT COUNT(*) FROM T",
         "1"},
        {"CREATE TABLE T (a int CONSTRAINT DF_A DEFAULT 4 CONSTRAINT CK_A CHECK (a < 10), b int); ALTER TABLE T DROP CONSTRAINT DF_A; "
         "INSERT INTO T (b) VALUES (1); INSERT INTO T VALUES (20, 2)",
         "ERR 547"},
        {"CREATE TABLE T (a int CONSTRAINT DF_A DEFAULT 4 CONSTRAINT CK_A CHECK (a < 10), b int); "
         "ALTER TABLE T DROP CONSTRAINT DF_A, CONSTRAINT CK_A; INSERT INTO T (b) VALUES (1); INSERT INTO T VALUES (20, 2); "
         "SELECT COUNT(*) FROM T WHERE a IS NULL",
         "1"},
        {"CREATE TABLE T (a int, b int, CONSTRAINT CK_T CHECK (a > 0)); ALTER TABLE dbo.T DROP CK_T; INSERT INTO T VALUES (0, 1); "
         "SELECT COUNT(*) FROM T",
         "1"},
        {"CREATE TABLE T (a int, b int); ALTER TABLE T DROP CONSTRAINT CK_X", "ERR 3728"},
        {"CREATE TABLE T (a int, b int); ALTER TABLE T DROP CONSTRAINT IF EXISTS CK_X; SELECT 1", "1"},
        // what is undone is undone whole
        {"CREATE TABLE T (a int, b int); BEGIN TRAN; ALTER TABLE T ADD CONSTRAINT CK_T CHECK (a > 0); ROLLBACK; "
         "INSERT INTO T VALUES (0, 1); SELECT COUNT(*) FROM T",
         "1"},
    });
    enginecase::Db db(kFixture);
    QString message;
    db.q("CREATE TABLE T (a int, b int); INSERT INTO T VALUES (0, 1)");
    EXPECT_EQ(db.error("ALTER TABLE T ADD CONSTRAINT CK_T CHECK (a > 0)", &message), 547);
    EXPECT_EQ(message, "The ALTER TABLE statement conflicted with the CHECK constraint \"CK_T\". The conflict occurred in "
                       "database \"TIENDA\", table \"dbo.T\", column 'a'.");
    EXPECT_EQ(db.error("ALTER TABLE T DROP CONSTRAINT CK_X", &message), 3728);
    EXPECT_EQ(message, "'CK_X' is not a constraint.");
    EXPECT_EQ(db.answer("PRAGMA integrity_check"), "ok");
}

TEST(EngineSchemaChanges, AlterColumnChangesTypeAndNullability)
{
    expectAnswers({
        {"CREATE TABLE T (a int, b varchar(5)); INSERT INTO T VALUES (1, 'abc'); ALTER TABLE T ALTER COLUMN b varchar(20) NOT NULL; "
         "INSERT INTO T VALUES (2, 'abcdefghijkl'); SELECT COUNT(*) FROM T",
         "2"},
        {"CREATE TABLE T (a int, b varchar(5)); ALTER TABLE T ALTER COLUMN b varchar(20) NOT NULL; INSERT INTO T VALUES (2, NULL)",
         "ERR 515"},
        {"CREATE TABLE T (a int, b varchar(5)); INSERT INTO T VALUES (1, NULL); ALTER TABLE T ALTER COLUMN b varchar(20) NOT NULL",
         "ERR 515"},
        // no NULL or NOT NULL written: nullable
        {"CREATE TABLE T (a int, b varchar(5) NOT NULL); ALTER TABLE T ALTER COLUMN b varchar(8); INSERT INTO T VALUES (1, NULL); "
         "SELECT COUNT(*) FROM T",
         "1"},
        {"CREATE TABLE T (a int, b varchar(5)); INSERT INTO T VALUES (1, 'abcde'); ALTER TABLE T ALTER COLUMN b varchar(3)", "ERR 8152"},
        // values take the new type, or nothing changes
        {"CREATE TABLE T (a int, b varchar(5)); INSERT INTO T VALUES (1, '12'); ALTER TABLE T ALTER COLUMN b int; "
         "SELECT b + 1 FROM T",
         "13"},
        {"CREATE TABLE T (a int, b varchar(5)); INSERT INTO T VALUES (1, 'abc'); ALTER TABLE T ALTER COLUMN b int", "ERR 245"},
        {"CREATE TABLE T (a int, b varchar(5)); INSERT INTO T VALUES (1, 'abc'); ALTER TABLE T ALTER COLUMN b int; SELECT b FROM T",
         "ERR 245"},
        // a column an index or a default reads only grows
        {"CREATE TABLE T (a int, b varchar(5)); CREATE INDEX IX_B ON T (b); ALTER TABLE T ALTER COLUMN b int", "ERR 4922"},
        {"CREATE TABLE T (a int, b varchar(5)); CREATE INDEX IX_B ON T (b); ALTER TABLE T ALTER COLUMN b varchar(9); SELECT 1", "1"},
        {"CREATE TABLE T (a int CONSTRAINT DF_A DEFAULT 5, b int); ALTER TABLE T ALTER COLUMN a bigint", "ERR 4922"},
        {"CREATE TABLE T (a int CONSTRAINT DF_A DEFAULT 5, b int); ALTER TABLE T DROP CONSTRAINT DF_A; ALTER TABLE T ALTER COLUMN a bigint; "
         "SELECT 1",
         "1"},
        // the statements after it write the column as its new type
        {"CREATE TABLE T (a int, b varchar(5)); ALTER TABLE T ALTER COLUMN b int", ""},
        // its text compares as the others do
        {"CREATE TABLE T (a int, b int); INSERT INTO T VALUES (1, 5); ALTER TABLE T ALTER COLUMN b varchar(3); "
         "SELECT COUNT(*) FROM T WHERE b = '5  '",
         "1"},
    });
}

TEST(EngineSchemaChanges, LaterStatementsSeeTheChangedColumns)
{
    enginecase::Db db(kFixture);
    db.q("CREATE TABLE T (a int, b varchar(5))");
    EXPECT_EQ(db.answer("INSERT INTO T VALUES (1, 2.7); SELECT b FROM T"), "2.7");
    EXPECT_EQ(db.answer("DELETE FROM T; ALTER TABLE T ALTER COLUMN b int"), "");
    EXPECT_EQ(db.answer("INSERT INTO T VALUES (1, 2.7); SELECT b FROM T"), "2");
    EXPECT_EQ(db.answer("EXEC sp_rename 'T.b', 'c', 'COLUMN'"), "");
    EXPECT_EQ(db.answer("INSERT INTO T (a, c) VALUES (2, 3.9); SELECT c FROM T WHERE a = 2"), "3");
}

TEST(EngineSchemaChanges, AddedColumnsTakeTheirDefaultAsSqlServerGivesIt)
{
    expectAnswers({
        {"CREATE TABLE T (a int); INSERT INTO T VALUES (1); ALTER TABLE T ADD c int NOT NULL DEFAULT 7; SELECT c FROM T", "7"},
        {"CREATE TABLE T (a int); INSERT INTO T VALUES (1); ALTER TABLE T ADD c int NULL DEFAULT 7 WITH VALUES; SELECT c FROM T", "7"},
        {"CREATE TABLE T (a int); INSERT INTO T VALUES (1); ALTER TABLE T ADD c int NULL DEFAULT 7; SELECT c FROM T", "NULL"},
        {"CREATE TABLE T (a int); INSERT INTO T VALUES (1); ALTER TABLE T ADD c int CONSTRAINT DF_C DEFAULT 7; "
         "INSERT INTO T (a) VALUES (2); SELECT a, c FROM T ORDER BY a",
         "1,NULL|2,7"},
        // a default that is not a constant
        {"CREATE TABLE T (a int); INSERT INTO T VALUES (1); ALTER TABLE T ADD d datetime NOT NULL DEFAULT GETDATE(); "
         "SELECT COUNT(*) FROM T WHERE d > '20200101'",
         "1"},
        {"CREATE TABLE T (a int); INSERT INTO T VALUES (1); ALTER TABLE T ADD d datetime NULL CONSTRAINT DF_D DEFAULT (GETDATE()); "
         "INSERT INTO T (a) VALUES (2); SELECT a FROM T WHERE d IS NULL",
         "1"},
        {"CREATE TABLE T (a int); INSERT INTO T VALUES (1); ALTER TABLE T ADD d datetime DEFAULT GETDATE() WITH VALUES; "
         "SELECT COUNT(*) FROM T WHERE d IS NULL",
         "0"},
        {"CREATE TABLE T (a int); ALTER TABLE T ADD d datetime NOT NULL DEFAULT GETDATE(); INSERT INTO T (a, d) VALUES (1, NULL)",
         "ERR 515"},
        {"CREATE TABLE T (a int); ALTER TABLE T ADD n varchar(3) NULL DEFAULT UPPER('x'); INSERT INTO T (a) VALUES (1); "
         "INSERT INTO T (a, n) VALUES (2, 'abcd')",
         "ERR 8152"},
    });
}

} // namespace
