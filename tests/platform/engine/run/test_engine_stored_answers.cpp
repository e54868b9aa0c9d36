// Statements where SQLite alone would store or answer another value than
// SQL Server without a word: NULL in a primary key, duplicates a unique
// index's collation calls equal, the integer result of AVG, sums past int.
// Each table states the documented answer and the page it is on.
#include "tests/platform/engine/EngineCases.h"

namespace {

const char *const kFixture = R"SQL(
CREATE TABLE CIFRA (ID int, N int, G bigint, C smallint, D decimal(10,2));
INSERT INTO CIFRA VALUES (1, 1, 1, 1, 1.00), (2, 2, 2, 2, 2.00), (3, 2, -9, 2, 2.50), (4, NULL, NULL, NULL, NULL);
CREATE TABLE GRANDE (ID int, N int);
INSERT INTO GRANDE VALUES (1, 2000000000), (2, 2000000000), (3, -2000000000);
)SQL";

class EngineStoredAnswers : public enginecases::EngineOnFixture {
protected:
    void SetUp() override { open(kFixture); }

    QString message(const QString &sql)
    {
        try {
            long n = 0;
            engine.execute(sql, &n);
        } catch (const ado::EngineFailure &f) {
            return f.errors().at(0).description;
        }
        return QStringLiteral("no error");
    }

    // The file changed by SQLite itself, as a file made before holds it,
    // then opened again by the engine.
    void changeOutsideAndReopen(const char *sql)
    {
        engine.close();
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(dir.filePath("TIENDA.db").toUtf8().constData(), &db), SQLITE_OK);
        ado::RegisterSqliteFunctions(db);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
        ado::OpenParams p;
        p.database = "TIENDA";
        p.filePath = dir.filePath("TIENDA.db");
        p.dataDir = dir.path();
        engine.open(p);
    }
};

// PRIMARY KEY constraints: every key column is NOT NULL, made so when no
// nullability is written; a key over a column declared NULL is refused
// (8111), whether the key is the column's own or the table's.
// https://learn.microsoft.com/sql/relational-databases/tables/primary-and-foreign-key-constraints
// https://learn.microsoft.com/sql/t-sql/statements/create-table-transact-sql
TEST_F(EngineStoredAnswers, PrimaryKeyColumnsTakeNoNull)
{
    expectAnswers({
        {"CREATE TABLE pk1 (a int PRIMARY KEY, b varchar(10))", "-1 rows"},
        {"INSERT INTO pk1 VALUES (NULL, 'x')", "error 515"},
        {"UPDATE pk1 SET a = NULL", "0 rows"},
        {"INSERT INTO pk1 VALUES (1, 'x')", "1 rows"},
        {"UPDATE pk1 SET a = NULL", "error 515"},
        {"SELECT COUNT(*) FROM pk1 WHERE a IS NULL", "0"},
        {"CREATE TABLE pk2 (a int, b varchar(5), CONSTRAINT pk2_k PRIMARY KEY (a, b))", "-1 rows"},
        {"INSERT INTO pk2 VALUES (1, NULL)", "error 515"},
        {"CREATE TABLE pk3 (a varchar(5) NOT NULL, b int DEFAULT NULL, PRIMARY KEY (a))", "-1 rows"},
        {"INSERT INTO pk3 (a) VALUES ('x')", "1 rows"},
        {"INSERT INTO pk3 VALUES (NULL, 1)", "error 515"},
        // integer is int: no number of SQLite's own for the NULL
        {"CREATE TABLE pk10 (a integer PRIMARY KEY, b int)", "-1 rows"},
        {"INSERT INTO pk10 VALUES (NULL, 1)", "error 515"},
        {"CREATE TABLE pk11 (a integer, b int, PRIMARY KEY (a))", "-1 rows"},
        {"INSERT INTO pk11 (b) VALUES (1)", "error 515"},
        {"INSERT INTO pk11 VALUES (5, 1)", "1 rows"},
        {"INSERT INTO pk11 VALUES (5, 2)", "error 2627"},
        {"CREATE TABLE pk4 (id int IDENTITY(1,1), a int, PRIMARY KEY (a))", "-1 rows"},
        {"INSERT INTO pk4 (a) VALUES (NULL)", "error 515"},
        // declared NULL: the table is not made
        {"CREATE TABLE pk5 (a int NULL PRIMARY KEY)", "error 8111"},
        {"CREATE TABLE pk6 (a int NULL, b int, CONSTRAINT k PRIMARY KEY (a))", "error 8111"},
        {"CREATE TABLE pk7 (a int NOT NULL, b int NULL, PRIMARY KEY (a, b))", "error 8111"},
        {"SELECT COUNT(*) FROM sqlite_master WHERE name IN ('pk5', 'pk6', 'pk7')", "0"},
        // the same rule on the ALTER TABLE road
        {"CREATE TABLE pk8 (a int NULL, b int)", "-1 rows"},
        {"ALTER TABLE pk8 ADD CONSTRAINT pk8_k PRIMARY KEY (a)", "error 8111"},
        // SELECT INTO: a column read as it is keeps its NOT NULL (a key can be put on it),
        // one an outer join may leave empty or an expression does not
        {"SELECT * INTO pk12 FROM pk3", "1 rows"},
        {"INSERT INTO pk12 VALUES (NULL, 2)", "error 515"},
        {"ALTER TABLE pk12 ADD CONSTRAINT pk12_k PRIMARY KEY (a)", "-1 rows"},
        {"SELECT p.a, a + 'x' AS b INTO pk13 FROM CIFRA c LEFT JOIN pk3 p ON p.b = c.ID", "4 rows"},
        {"SELECT COUNT(*) FROM pk13 WHERE a IS NULL AND b IS NULL", "4"},
    });
    // SQL Server's two messages: the reason, then that nothing was made
    for (const char *sql : {"CREATE TABLE pk9 (a int NULL PRIMARY KEY)", "ALTER TABLE pk8 ADD CONSTRAINT pk8_k PRIMARY KEY (a)"}) {
        std::vector<ado::EngineError> errors;
        try {
            long n = 0;
            engine.execute(sql, &n);
        } catch (const ado::EngineFailure &f) {
            errors = f.errors();
        }
        ASSERT_EQ(errors.size(), 2u) << sql;
        EXPECT_EQ(errors[0].nativeError, 8111);
        EXPECT_EQ(errors[1].nativeError, 1750);
        EXPECT_EQ(errors[1].description.toStdString(), "Could not create constraint or index. See previous errors.");
    }
    EXPECT_EQ(message("CREATE TABLE pk9 (a int NULL PRIMARY KEY)").toStdString(),
              "Cannot define PRIMARY KEY constraint on nullable column in table 'pk9'.");
    EXPECT_EQ(message("ALTER TABLE pk8 ADD CONSTRAINT pk8_k PRIMARY KEY (a)").toStdString(),
              "Cannot define PRIMARY KEY constraint on nullable column in table 'pk8'.");
}

// CREATE INDEX: a unique index compares its keys as the column does (the
// default collation ignores case and trailing blanks), and a duplicate is
// 2601 naming the index; a PRIMARY KEY or UNIQUE constraint's duplicate is
// 2627 naming the constraint (Database engine errors, 2601 and 2627).
// https://learn.microsoft.com/sql/t-sql/statements/create-index-transact-sql
// https://learn.microsoft.com/sql/relational-databases/errors-events/database-engine-events-and-errors-2000-to-2999
TEST_F(EngineStoredAnswers, DuplicateKeysAsTheColumnsCompareThem)
{
    expectAnswers({
        {"CREATE TABLE u1 (id int, code char(10), name varchar(10))", "-1 rows"},
        {"CREATE UNIQUE INDEX uq_code ON u1 (code)", "0 rows"},
        {"CREATE UNIQUE INDEX uq_name ON u1 (name, id)", "0 rows"},
        {"INSERT INTO u1 VALUES (1, 'A1', 'x')", "1 rows"},
        {"INSERT INTO u1 VALUES (2, 'a1  ', 'y')", "error 2601"},
        {"INSERT INTO u1 VALUES (3, 'a1', 'z')", "error 2601"},
        {"INSERT INTO u1 VALUES (1, 'B1', 'X  ')", "error 2601"},
        {"INSERT INTO u1 VALUES (4, NULL, NULL)", "1 rows"},
        {"INSERT INTO u1 VALUES (5, NULL, 'w')", "error 2601"},
        {"UPDATE u1 SET code = 'a1' WHERE id = 4", "error 2601"},
        {"SELECT COUNT(*) FROM u1", "2"},
        // rows already equal under the collation: the index is not made (1505)
        {"CREATE TABLE u2 (id int, code char(4))", "-1 rows"},
        {"INSERT INTO u2 VALUES (1, 'ab'), (2, 'AB')", "2 rows"},
        {"CREATE UNIQUE INDEX uq_u2 ON u2 (code)", "error 1505"},
        // constraints
        {"CREATE TABLE u3 (id int CONSTRAINT pk_u3 PRIMARY KEY, code varchar(10) CONSTRAINT uq_u3 UNIQUE)", "-1 rows"},
        {"INSERT INTO u3 VALUES (1, 'A1')", "1 rows"},
        {"INSERT INTO u3 VALUES (1, 'B1')", "error 2627"},
        {"INSERT INTO u3 VALUES (2, 'a1 ')", "error 2627"},
    });
    EXPECT_EQ(message("INSERT INTO u1 VALUES (2, 'a1', 'y')").toStdString(),
              "Cannot insert duplicate key row in object 'dbo.u1' with unique index 'uq_code'.");
    EXPECT_EQ(message("INSERT INTO u1 VALUES (1, 'B1', 'x')").toStdString(),
              "Cannot insert duplicate key row in object 'dbo.u1' with unique index 'uq_name'.");
    EXPECT_EQ(message("INSERT INTO u3 VALUES (1, 'B1')").toStdString(),
              "Violation of PRIMARY KEY constraint 'pk_u3'. Cannot insert duplicate key in object 'dbo.u3'.");
    EXPECT_EQ(message("INSERT INTO u3 VALUES (2, 'a1')").toStdString(),
              "Violation of UNIQUE KEY constraint 'uq_u3'. Cannot insert duplicate key in object 'dbo.u3'.");
    answer("INSERT INTO u3 VALUES (3, NULL)");
    EXPECT_EQ(message("INSERT INTO u3 VALUES (4, NULL)").toStdString(),
              "Violation of UNIQUE KEY constraint 'uq_u3'. Cannot insert duplicate key in object 'dbo.u3'. The duplicate "
              "key value is (<NULL>).");
    // an identity's key, its name kept for DROP CONSTRAINT
    answer("CREATE TABLE u6 (id int IDENTITY(1,1) CONSTRAINT pk_u6 PRIMARY KEY, v int)");
    answer("SET IDENTITY_INSERT u6 ON");
    answer("INSERT INTO u6 (id, v) VALUES (1, 1)");
    EXPECT_EQ(message("INSERT INTO u6 (id, v) VALUES (1, 2)").toStdString(),
              "Violation of PRIMARY KEY constraint 'pk_u6'. Cannot insert duplicate key in object 'dbo.u6'.");
    answer("SET IDENTITY_INSERT u6 OFF");
    EXPECT_EQ(answer("ALTER TABLE u6 DROP CONSTRAINT pk_u6").toStdString(), "-1 rows");
    // names SQL Server would make up: the kind is still told apart
    answer("CREATE TABLE u4 (a int, b int, PRIMARY KEY (a), UNIQUE (b))");
    answer("INSERT INTO u4 VALUES (1, 1)");
    EXPECT_TRUE(message("INSERT INTO u4 VALUES (1, 2)").startsWith("Violation of PRIMARY KEY constraint 'PK_u4'."));
    EXPECT_TRUE(message("INSERT INTO u4 VALUES (2, 1)").startsWith("Violation of UNIQUE KEY constraint 'UQ__u4__b'."));
}

// A unique index a file already holds over the padded value of a char
// column (as this engine once made them): its duplicate is still 2601
// with the index's name, not a PRIMARY KEY violation of a garbled name.
TEST_F(EngineStoredAnswers, UniqueIndexOfAnExpressionNamesItself)
{
    answer("CREATE TABLE u5 (id int, code char(4))");
    changeOutsideAndReopen("CREATE UNIQUE INDEX uq_u5 ON u5 (QV_PAD(code, 4))");
    answer("INSERT INTO u5 VALUES (1, 'x')");
    EXPECT_EQ(message("INSERT INTO u5 VALUES (2, 'x')").toStdString(),
              "Cannot insert duplicate key row in object 'dbo.u5' with unique index 'uq_u5'.");
}

// ALTER TABLE ... DROP CONSTRAINT of a key's name that stands after the key
// (an identity's, and as files made before hold inline keys): the name goes,
// the table stays readable (it once came back written twice, and SQLite
// then read no table of the file at all).
TEST_F(EngineStoredAnswers, DroppingAKeysNameKeepsTheTableReadable)
{
    changeOutsideAndReopen("CREATE TABLE viejo (id int PRIMARY KEY constraint pk_viejo, v int);"
                           "CREATE TABLE numerado (id INTEGER CONSTRAINT QV_IDENTITY PRIMARY KEY AUTOINCREMENT "
                           "constraint pk_numerado, v int); INSERT INTO numerado (v) VALUES (7);");
    expectAnswers({
        {"ALTER TABLE viejo DROP CONSTRAINT pk_viejo", "-1 rows"},
        {"ALTER TABLE numerado DROP CONSTRAINT pk_numerado", "-1 rows"},
        {"CREATE TABLE nuevo (id int IDENTITY(1,1) CONSTRAINT pk_nuevo PRIMARY KEY, v int)", "-1 rows"},
        {"ALTER TABLE nuevo DROP CONSTRAINT pk_nuevo", "-1 rows"},
        {"ALTER TABLE nuevo ADD CONSTRAINT pk_nuevo PRIMARY KEY (id)", "-1 rows"},
        {"INSERT INTO numerado (v) VALUES (8)", "1 rows"},
        {"SELECT id FROM numerado ORDER BY id", "1;2"},
        {"SELECT COUNT(*) FROM CIFRA", "4"},
    });
}

// AVG (Transact-SQL): the result of an int, smallint or tinyint argument is
// an int, of a bigint a bigint (the quotient truncated), of a decimal a
// decimal; SUM (Transact-SQL): an int's sum is an int, and one past its
// range is "Arithmetic overflow error converting expression to data type
// int." (8115), AVG's own sum too.
// https://learn.microsoft.com/sql/t-sql/functions/avg-transact-sql
// https://learn.microsoft.com/sql/t-sql/functions/sum-transact-sql
TEST_F(EngineStoredAnswers, IntegerAveragesAndSumsKeepTheirType)
{
    expectAnswers({
        {"SELECT AVG(N) FROM CIFRA", "1"},
        {"SELECT AVG(DISTINCT N) FROM CIFRA", "1"},
        {"SELECT AVG(ALL N) FROM CIFRA", "1"},
        {"SELECT AVG(C) FROM CIFRA", "1"},
        {"SELECT AVG(G) FROM CIFRA", "-2"},
        {"SELECT AVG(x) FROM (VALUES (1), (2)) AS v(x)", "1"},
        {"SELECT AVG(DISTINCT v.x) FROM (VALUES (-1), (-2), (-2)) v(x)", "-1"},
        {"SELECT CAST(AVG(N) AS varchar(10)) FROM CIFRA", "1"},
        {"SELECT ID FROM CIFRA WHERE N > (SELECT AVG(N) FROM CIFRA) ORDER BY ID", "2;3"},
        {"SELECT AVG(N) FROM CIFRA WHERE ID > 9", "NULL"},
        // not integers: SQLite's answer stays
        {"SELECT AVG(D) FROM CIFRA WHERE ID < 3", "1.5"},
        {"SELECT AVG(CAST(N AS float)) FROM CIFRA WHERE ID < 3", "1.5"},
        {"SELECT AVG(x) FROM (VALUES (1.0), (2)) v(x)", "1.5"},
        // as window functions, a frame's sum (leaving rows taken away again)
        {"SELECT SUM(N) OVER (ORDER BY ID) FROM CIFRA WHERE ID < 4", "1;3;5"},
        {"SELECT AVG(N) OVER (ORDER BY ID ROWS BETWEEN 1 PRECEDING AND CURRENT ROW) FROM CIFRA WHERE ID < 4", "1;1;2"},
        {"SELECT SUM(N) OVER (ORDER BY ID ROWS BETWEEN 1 PRECEDING AND CURRENT ROW) FROM GRANDE", "error 8115"},
        {"SELECT SUM(N) OVER (ORDER BY ID ROWS BETWEEN CURRENT ROW AND CURRENT ROW) FROM GRANDE",
         "2000000000;2000000000;-2000000000"},
        // sums past int
        {"SELECT SUM(N) FROM GRANDE", "error 8115"},
        {"SELECT AVG(N) FROM GRANDE", "error 8115"},
        {"SELECT AVG(N) FROM GRANDE WHERE ID <> 2", "0"},
        {"SELECT ID FROM CIFRA WHERE ID < (SELECT SUM(N) FROM GRANDE)", "error 8115"},
        {"SELECT SUM(x) FROM (VALUES (2000000000), (2000000000)) v(x)", "error 8115"},
        {"SELECT AVG(x) FROM (VALUES (2000000000), (2000000000)) v(x)", "error 8115"},
        {"SELECT SUM(CAST(N AS bigint)) FROM GRANDE", "2000000000"},
        {"SELECT AVG(CAST(N AS bigint)) FROM GRANDE WHERE ID < 3", "2000000000"},
    });
}

// WITH common_table_expression: the CTE may precede INSERT, UPDATE and
// DELETE, whose count is the rows they wrote; INSERT (Transact-SQL): INTO
// is optional there too, and an identity column is numbered as without it.
// https://learn.microsoft.com/sql/t-sql/queries/with-common-table-expression-transact-sql
// https://learn.microsoft.com/sql/t-sql/statements/insert-transact-sql
TEST_F(EngineStoredAnswers, WritesAfterACommonTableExpressionCountTheirRows)
{
    expectAnswers({
        {"WITH c AS (SELECT 10 AS a UNION ALL SELECT 11) INSERT INTO CIFRA (ID) SELECT a FROM c", "2 rows"},
        {"WITH c AS (SELECT 12 AS a) INSERT CIFRA (ID) SELECT a FROM c", "1 rows"},
        {"WITH c (a) AS (SELECT 13), d AS (SELECT a + 1 AS b FROM c) INSERT CIFRA (ID, N) SELECT a, b FROM c, d", "1 rows"},
        {"SELECT N FROM CIFRA WHERE ID = 13", "14"},
        {"WITH c AS (SELECT ID FROM CIFRA WHERE ID >= 10) UPDATE CIFRA SET N = 0 WHERE ID IN (SELECT ID FROM c)", "4 rows"},
        {"WITH c AS (SELECT ID FROM CIFRA WHERE ID > 10) DELETE FROM CIFRA WHERE ID IN (SELECT ID FROM c)", "3 rows"},
        {"WITH c AS (SELECT ID FROM CIFRA) SELECT COUNT(*) FROM c", "5"},
        {"CREATE TABLE numerada (id int IDENTITY(1,1), name varchar(3))", "-1 rows"},
        {"WITH c AS (SELECT 'abc' AS n UNION ALL SELECT 'de') INSERT numerada SELECT n FROM c", "2 rows"},
        {"SELECT name FROM numerada ORDER BY id", "abc;de"},
        {"WITH c AS (SELECT 'abcd' AS n) INSERT numerada (name) SELECT n FROM c", "error 8152"},
    });
}

// IDENTITY (Function): SELECT IDENTITY(type [, seed, increment]) AS name
// ... INTO T makes name T's identity column, numbering the rows as they
// go in; without INTO it is 177, a second one 8109, one beside a column
// that is an identity already 8108.
// https://learn.microsoft.com/sql/t-sql/functions/identity-function-transact-sql
TEST_F(EngineStoredAnswers, IdentityFunctionNumbersTheRowsOfSelectInto)
{
    expectAnswers({
        {"SELECT IDENTITY(int, 1, 1) AS num, * INTO r FROM CIFRA", "4 rows"},
        {"SELECT CAST(num AS varchar(3)) + ':' + CAST(ID AS varchar(3)) FROM r ORDER BY num", "1:1;2:2;3:3;4:4"},
        {"INSERT INTO r (ID) VALUES (9)", "1 rows"},
        {"SELECT num FROM r WHERE ID = 9", "5"},
        {"INSERT INTO r (num, ID) VALUES (7, 7)", "error 544"},
        {"SELECT IDENTITY(int, 10, 5) rn, ID INTO r2 FROM CIFRA WHERE ID < 3 ORDER BY ID DESC", "2 rows"},
        {"SELECT CAST(rn AS varchar(3)) + ':' + CAST(ID AS varchar(3)) FROM r2 ORDER BY rn", "10:2;15:1"},
        {"SELECT n = IDENTITY(bigint), ID INTO #r3 FROM CIFRA WHERE ID > 2", "2 rows"},
        {"SELECT n FROM #r3 ORDER BY n", "1;2"},
        {"SELECT IDENTITY(int, 1, 1) AS num, ID FROM CIFRA", "error 177"},
        {"SELECT IDENTITY(int, 1, 1) AS a, IDENTITY(int, 1, 1) AS b INTO r4 FROM CIFRA", "error 8109"},
        {"SELECT IDENTITY(int, 1, 1) AS x, * INTO r5 FROM r", "error 8108"},
        {"SELECT IDENTITY(int, 1, 1), ID INTO r6 FROM CIFRA", "error 1038"},
        {"SELECT COUNT(*) FROM sqlite_master WHERE name IN ('r4', 'r5', 'r6')", "0"},
    });
}

} // namespace
