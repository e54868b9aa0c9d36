// Texts that once crashed, hung or ran wrongly on the engine: IF at the
// end, unbalanced texts, NUL characters after a statement or inside a literal.
#include "tests/platform/engine/EngineCase.h"

namespace {

const char *const kFixture = R"SQL(
CREATE TABLE T (ID int PRIMARY KEY, V varchar(10) COLLATE SQLSRV);
INSERT INTO T VALUES (1, 'uno');
)SQL";

QString withNul(const char *before, const char *after)
{
    return QString::fromUtf8(before) + QChar(u'\0') + QString::fromUtf8(after);
}

TEST(EngineTexts, IfWithoutItsPartsIsASyntaxErrorAndNothingRuns)
{
    enginecase::Db db(kFixture);
    const struct {
        QString sql;
        long error;
    } cases[] = {
        {"IF", 102},
        {"IF ", 102},
        {"INSERT INTO T VALUES (2,'a')\r\nIF", 102},
        {"INSERT INTO T VALUES (2,'a') IF EXISTS (SELECT * FROM T)", 102},
        {"INSERT INTO T VALUES (2,'a') IF 1 = 1 SELECT 1 ELSE", 102},
        {"INSERT INTO T VALUES (2,'a') IF INSERT INTO T VALUES (3,'b')", 102},
    };
    for (const auto &c : cases) {
        QString msg;
        EXPECT_EQ(db.error(c.sql, &msg), c.error) << c.sql.toStdString();
        EXPECT_TRUE(msg.startsWith("Incorrect syntax near")) << msg.toStdString();
    }
    // SQL Server compiles the batch before running it: no INSERT ran.
    EXPECT_EQ(db.answer("SELECT COUNT(*) FROM T"), "1");
    EXPECT_EQ(db.answer("IF 1 = 1 SELECT 'si' ELSE SELECT 'no'"), "si");
}

// An unbalanced text is refused when SQL Server compiles it: the rewrite
// once closed a CREATE TABLE's parenthesis and made the table.
TEST(EngineTexts, UnbalancedTextsAreSyntaxErrorsAndNothingRuns)
{
    enginecase::Db db(kFixture);
    const struct {
        QString sql;
        long error;
        QString message;  // empty: any "Incorrect syntax near ..."
    } cases[] = {
        {"CREATE TABLE ZZ (a int", 102, "Incorrect syntax near 'int'."},
        {"INSERT INTO T VALUES (2,'a') CREATE TABLE ZZ (a int", 102, "Incorrect syntax near 'int'."},
        {"SELECT (1", 102, "Incorrect syntax near '1'."},
        {"SELECT ((1)", 102, "Incorrect syntax near ')'."},
        {"INSERT INTO T (ID VALUES (2)", 102, QString()},
        {"INSERT INTO T VALUES (2,'a'))", 102, "Incorrect syntax near ')'."},
        {"SELECT CASE WHEN ID = 1 THEN 'x' FROM T", 102, "Incorrect syntax near 'T'."},
        {"SELECT (CASE WHEN ID = 1 THEN 'x') FROM T", 102, "Incorrect syntax near ')'."},
        {"INSERT INTO T VALUES (2,'a)", 105, "Unclosed quotation mark after the character string 'a)'."},
        {"INSERT INTO T VALUES (2,N'it''s)", 105, "Unclosed quotation mark after the character string 'it''s)'."},
        {"SELECT [ID FROM T", 105, "Unclosed quotation mark after the character string 'ID FROM T'."},
        {"SELECT [a]]b FROM T", 105, "Unclosed quotation mark after the character string 'a]]b FROM T'."},
        {"INSERT INTO T VALUES (2,'a') /* open", 113, "Missing end comment mark '*/'."},
        {"INSERT INTO T VALUES (2,'a') /* outer /* inner */", 113, "Missing end comment mark '*/'."},
    };
    for (const auto &c : cases) {
        QString msg;
        EXPECT_EQ(db.error(c.sql, &msg), c.error) << c.sql.toStdString();
        if (c.message.isEmpty())
            EXPECT_TRUE(msg.startsWith("Incorrect syntax near")) << msg.toStdString();
        else
            EXPECT_EQ(msg, c.message) << c.sql.toStdString();
    }
    EXPECT_EQ(db.answer("SELECT COUNT(*) FROM T"), "1");
    EXPECT_EQ(db.error("SELECT * FROM ZZ"), 208);
    // Balanced forms that look alike still run; a GO batch is checked on its own.
    EXPECT_EQ(db.answer("SELECT ')' + '(' AS [a]]b] /* /* ( */ ) */ -- (\n"), ")(");
    EXPECT_EQ(db.answer("SELECT CASE WHEN (1 = 1) THEN (SELECT COUNT(*) FROM T) END"), "1");
    EXPECT_EQ(db.error("SELECT 1\nGO\nSELECT (1"), 102);
}

TEST(EngineTexts, NulIsABlankOutsideLiteralsAndACharacterInside)
{
    enginecase::Db db(kFixture);
    EXPECT_EQ(db.answer(withNul("SELECT 1", "")), "1");
    EXPECT_EQ(db.answer(withNul("SELECT 1;", "") + QString(3, QChar(u'\0'))), "1");
    EXPECT_EQ(db.answer(withNul("SELECT", "2")), "2");
    EXPECT_EQ(db.answer(withNul("SELECT 3 /* a", "b */")), "3");
    EXPECT_EQ(db.answer(withNul("UPDATE T SET V = 'x' WHERE ID = 1", " SELECT V FROM T")), "x");

    auto rs = db.q(withNul("SELECT 'a", "b', LEN('a") + withNul("", "b'), N'") + withNul("", "'"));
    ASSERT_EQ(rs.rows.size(), 1u);
    EXPECT_EQ(rs.rows[0][0].toString(), withNul("a", "b"));
    EXPECT_EQ(rs.rows[0][1].toLongLong(), 3);
    EXPECT_EQ(rs.rows[0][2].toString(), QString(QChar(u'\0')));

    db.q(withNul("INSERT INTO T VALUES (2, 'c", "d')"));
    EXPECT_EQ(db.q("SELECT V FROM T WHERE ID = 2").rows[0][0].toString(), withNul("c", "d"));
}

// Rewrites that would grow or nest without bound end in SQL Server's
// errors for queries too complex, not in a crash or a hang.
TEST(EngineTexts, OverlyNestedTextsAreRefused)
{
    enginecase::Db db(kFixture);
    const QString deep = "SELECT " + QString(5000, QLatin1Char('(')) + "1" + QString(5000, QLatin1Char(')'));
    EXPECT_EQ(db.error(deep), 191);
    // each level orders by the alias of the level below: the rewrite doubles it
    QString nested = "SELECT TOP 50 PERCENT ID AS X FROM T ORDER BY X";
    for (int k = 0; k < 24; ++k)
        nested = "SELECT TOP 50 PERCENT (" + nested + ") AS X FROM T ORDER BY X";
    EXPECT_EQ(db.error(nested), 8623);
    auto inIn = [](int levels) {
        QString q = "SELECT TOP 50 PERCENT ID FROM T ORDER BY ID";
        for (int k = 0; k < levels; ++k)
            q = "SELECT TOP 50 PERCENT ID FROM T WHERE ID IN (" + q + ") ORDER BY ID";
        return q;
    };
    EXPECT_EQ(db.answer(inIn(2)), "1");
    EXPECT_EQ(db.error(inIn(14)), 191);  // deeper than the engine's parser takes
    EXPECT_EQ(db.answer("SELECT " + QString(20, QLatin1Char('(')) + "1" + QString(20, QLatin1Char(')'))), "1");
}

TEST(EngineTexts, BlockCommentsNest)
{
    enginecase::Db db(kFixture);
    EXPECT_EQ(db.answer("SELECT ID /* a /* b */ c */, V FROM T"), "1,uno");
    EXPECT_EQ(db.answer("SELECT ID /* a /* b */ c */ FROM T /* d */ WHERE V = 'uno' -- e */"), "1");
}

TEST(EngineTexts, BracketedNamesKeepAnEscapedBracket)
{
    enginecase::Db db(kFixture);
    const auto rs = db.q("SELECT V AS [a]]b], V AS [c d] FROM T");
    ASSERT_EQ(rs.columns.size(), 2u);
    EXPECT_EQ(rs.columns[0].name, "a]b");
    EXPECT_EQ(rs.columns[1].name, "c d");
    EXPECT_EQ(db.answer("CREATE TABLE [x]]y] ([c]]d] int, [e\"f] int); INSERT INTO [x]]y] VALUES (1, 2);"
                        "SELECT [c]]d], [e\"f] FROM [x]]y]"),
              "1,2");
}

} // namespace

// Texts repeated from row to row share their strings inside the reader:
// each row must still read its own value, whatever came before it.
TEST(EngineTexts, RepeatedAndAlternatingTextsReadBackAsWritten)
{
    enginecase::Db db(R"SQL(
CREATE TABLE R (ID int PRIMARY KEY, V varchar(80) COLLATE SQLSRV, C char(4) COLLATE SQLSRV);
)SQL");
    const QString largo = QString(60, QLatin1Char('x'));
    const QStringList valores = {"KG", "KG", "UN", "", "KG", "KGS", "K", QString::fromUtf8("ñandú"), QString::fromUtf8("ñandú"),
                                 "UN", largo, largo + "y", largo, "kg", "KG", "Kg"};
    QString sql;
    for (int i = 0; i < valores.size(); ++i) {
        QString v = valores[i];
        sql += QStringLiteral("INSERT INTO R VALUES (%1, N'%2', N'%3');").arg(i).arg(v, v.left(4));
    }
    db.q(sql);
    db.q("INSERT INTO R VALUES (100, NULL, NULL)");
    // an expression column is read by the values' own class
    const auto rs = db.q("SELECT V, C, V + '' FROM R ORDER BY ID");
    ASSERT_EQ(rs.rows.size(), size_t(valores.size() + 1));
    for (int i = 0; i < valores.size(); ++i) {
        const QString v = valores[i];
        EXPECT_EQ(rs.rows[size_t(i)][0].toString(), v) << i;
        EXPECT_EQ(rs.rows[size_t(i)][1].toString(), v.left(4).leftJustified(4, QLatin1Char(' '))) << i;
        EXPECT_EQ(rs.rows[size_t(i)][2].toString(), v) << i;
    }
    for (int c = 0; c < 3; ++c)
        EXPECT_FALSE(rs.rows.back()[size_t(c)].isValid()) << c;

    // A column of distinct codes first, repeated values after them.
    QString mas;
    for (int i = 0; i < 200; ++i)
        mas += QStringLiteral("INSERT INTO R VALUES (%1, '%2', NULL);").arg(1000 + i).arg(i < 120 ? QString::number(i) : QString("U%1").arg(i % 3));
    db.q(mas);
    const auto codigos = db.q("SELECT V FROM R WHERE ID >= 1000 ORDER BY ID");
    ASSERT_EQ(codigos.rows.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(codigos.rows[size_t(i)][0].toString(), i < 120 ? QString::number(i) : QString("U%1").arg(i % 3)) << i;
}
