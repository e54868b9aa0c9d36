// Catalogue views and connection functions as SQL Server answers them.
#include "tests/platform/engine/EngineCase.h"

namespace {

const char *const kFixture = R"SQL(
CREATE TABLE T (ID int PRIMARY KEY, V varchar(10) COLLATE SQLSRV, F float, B blob);
INSERT INTO T VALUES (1, 'ab  ', 1.5, x'0102'), (2, NULL, NULL, NULL);
CREATE VIEW V_T AS SELECT ID FROM T;
)SQL";

TEST(EngineCatalog, ViewsCanBeRefreshedByTheirScript)
{
    enginecase::Db db(kFixture);
    const QString refresh = QStringLiteral(
        "IF EXISTS (SELECT * FROM INFORMATION_SCHEMA.VIEWS WHERE TABLE_NAME = 'v_t') DROP VIEW V_T\r\nGO\r\n"
        "CREATE VIEW V_T AS SELECT ID, V FROM T\r\n");
    db.q(refresh);
    db.q(refresh);  // again, now that the view exists
    EXPECT_EQ(db.answer("SELECT ID, V FROM V_T ORDER BY ID"), "1,ab  |2,NULL");
    EXPECT_EQ(db.answer("SELECT TABLE_NAME, CHECK_OPTION FROM INFORMATION_SCHEMA.VIEWS"), "V_T,NONE");
    EXPECT_EQ(db.answer("SELECT COUNT(*) FROM INFORMATION_SCHEMA.VIEWS WHERE TABLE_NAME = 'T'"), "0");
    EXPECT_EQ(db.answer("SELECT COUNT(*) FROM INFORMATION_SCHEMA.ROUTINES"), "0");
    EXPECT_EQ(db.answer("IF EXISTS (SELECT * FROM INFORMATION_SCHEMA.ROUTINES WHERE ROUTINE_NAME = 'P') "
                        "SELECT 'hay' ELSE SELECT 'no hay'"),
              "no hay");
}

TEST(EngineCatalog, ConnectionFunctionsGiveWhoAndWhereTheConnectionIs)
{
    enginecase::Db db(kFixture);
    ado::OpenParams p = db.params();
    p.user = "operador";
    p.keys.insert("WSID", "CAJA1");
    p.keys.insert("APP", "Maestro");
    db.reopen(p);
    db.q("CREATE VIEW V_QUIEN AS SELECT ID, SYSTEM_USER AS U FROM T");
    const struct {
        const char *sql;
        const char *answer;
    } cases[] = {
        {"SELECT SYSTEM_USER", "operador"},
        {"SELECT SUSER_SNAME()", "operador"},
        {"SELECT USER_NAME()", "operador"},
        {"SELECT CURRENT_USER", "operador"},
        {"SELECT HOST_NAME()", "CAJA1"},
        {"SELECT APP_NAME()", "Maestro"},
        {"SELECT DB_NAME()", "TIENDA"},
        {"SELECT U FROM V_QUIEN WHERE ID = 1", "operador"},
        {"SELECT DATALENGTH('abc'), DATALENGTH(V), DATALENGTH(ID), DATALENGTH(F), DATALENGTH(B) FROM T WHERE ID = 1",
         "3,4,4,8,2"},
        {"SELECT DATALENGTH(V) FROM T WHERE ID = 2", "NULL"},
        {"SELECT ID FROM T WHERE DATALENGTH(V) > LEN(V)", "1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(db.answer(QString::fromUtf8(c.sql)).toStdString(), c.answer) << c.sql;

    // The view asks the connection that reads it.
    p.user = "sa";
    db.reopen(p);
    EXPECT_EQ(db.answer("SELECT U FROM V_QUIEN WHERE ID = 1"), "sa");
    EXPECT_EQ(db.answer("SELECT USER_NAME()"), "dbo");
}

} // namespace
