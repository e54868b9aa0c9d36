// Texts that differ only in their literals share one adapted form: what the
// form gives must be what adapting the text whole gives, whatever the
// literals' values decide in the rules.
#include "platform/ado/SqlServerDialect.h"

#include <gtest/gtest.h>

namespace {

using ado::dialect::ColumnShape;

QString describe(const ado::AdaptedText &a)
{
    QString out = a.databases.join(QLatin1Char(',')) + QLatin1Char('\n');
    for (const auto &s : a.statements)
        out += QStringLiteral("%1|%2|%3|%4|%5\n")
                   .arg(int(s.kind))
                   .arg(s.error)
                   .arg(s.changesSchema)
                   .arg(s.identityTable, s.sql);
    return out;
}

void withShapes(ado::SqlServerDialect &d)
{
    static const std::vector<ColumnShape> t = {
        {"Codigo", "varchar(10)"}, {"Fecha", "datetime", true}, {"N", "int"},      {"B", "tinyint"},
        {"P", "decimal(5,2)"},     {"M", "money"},              {"F", "float"},    {"C", "char(4)"},
    };
    d.setMainDatabase(QStringLiteral("TIENDA"));
    d.setTableShapes([](const QString &table) -> const std::vector<ColumnShape> * {
        return table.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0 ? &t : nullptr;
    });
}

TEST(SqlServerDialectShapes, LaterTextsOfAShapeAdaptAsTheyWouldWhole)
{
    struct Case {
        const char *first, *later;
        bool shared;  // the later text takes the first's form
    };
    const Case cases[] = {
        {"INSERT INTO T (Codigo, N, F) VALUES ('A1', 12, 2.5)\r\n",
         "INSERT INTO T (Codigo, N, F) VALUES ('Z9', 47, 7.5)\r\n", true},
        {"INSERT INTO T (Codigo) VALUES (N'abc')", "INSERT INTO T (Codigo) VALUES (N'xyz')", true},
        {"INSERT INTO T (Codigo) VALUES ('O''Brien')", "INSERT INTO T (Codigo) VALUES ('D''Amico')", true},
        {"UPDATE T SET Codigo = 'uno' WHERE N = 5", "UPDATE T SET Codigo = 'dos' WHERE N = 7", true},
        {"INSERT INTO T (Codigo, F) VALUES ('A', 1), ('B', 2)", "INSERT INTO T (Codigo, F) VALUES ('C', 3), ('D', 4)",
         true},
        // A date's value decides its stored text and whether it is one.
        {"INSERT INTO T (Fecha) VALUES ('2020-01-01')", "INSERT INTO T (Fecha) VALUES ('2020-13-45')", false},
        {"INSERT INTO T (Fecha) VALUES ('2020-01-01 00:00:00')", "INSERT INTO T (Fecha) VALUES ('2020-02-30 00:00:00')",
         false},
        {"DELETE FROM T WHERE Fecha < '2021-05-06'", "DELETE FROM T WHERE Fecha < '2021-15-06'", false},
        // A number inside or past the column's range.
        {"INSERT INTO T (B) VALUES (200)", "INSERT INTO T (B) VALUES (300)", false},
        {"INSERT INTO T (N) VALUES (1234567890)", "INSERT INTO T (N) VALUES (3234567890)", false},
        {"INSERT INTO T (P) VALUES (123.45)", "INSERT INTO T (P) VALUES (999.99)", true},
        {"INSERT INTO T (P) VALUES (12.5)", "INSERT INTO T (P) VALUES (12.375)", false},
        {"INSERT INTO T (M) VALUES (922337203685470)", "INSERT INTO T (M) VALUES (922337203685479)", false},
        // Text past the column's length by blanks alone, or by more.
        {"INSERT INTO T (Codigo) VALUES ('abcdefghij  ')", "INSERT INTO T (Codigo) VALUES ('abcdefghijk ')", false},
        {"INSERT INTO T (C) VALUES ('ab')", "INSERT INTO T (C) VALUES ('abcde')", false},
        // A function's argument is read by its rule (a style, a length).
        {"UPDATE T SET Codigo = CONVERT(varchar(10), Fecha, 103)", "UPDATE T SET Codigo = CONVERT(varchar(10), Fecha, 112)",
         false},
        {"UPDATE T SET Codigo = LEFT(Codigo, 3)", "UPDATE T SET Codigo = LEFT(Codigo, 8)", false},
        {"UPDATE T SET N = N / 2", "UPDATE T SET N = N / 0", false},
        {"UPDATE T SET Codigo = 'a' + 'b'", "UPDATE T SET Codigo = 'c' + 'd'", true},
        // Not a plain write: adapted whole.
        {"SELECT * FROM T WHERE N = 1", "SELECT * FROM T WHERE N = 2", false},
        {"INSERT INTO T (N) VALUES (@a + 1)", "INSERT INTO T (N) VALUES (@a + 2)", false},
    };
    for (const Case &c : cases) {
        ado::SqlServerDialect d, whole;
        withShapes(d);
        withShapes(whole);
        const QString first = QString::fromUtf8(c.first), later = QString::fromUtf8(c.later);
        // A shape's form is made the second time the shape comes.
        EXPECT_FALSE(d.adaptByShape(first)) << c.first;
        if (const auto again = d.adaptByShape(first))
            EXPECT_EQ(describe(*again), describe(whole.adaptUncached(first))) << c.first;
        EXPECT_EQ(d.sharesShapeForm(later), c.shared) << c.later;
        EXPECT_EQ(describe(*d.adapt(later)), describe(whole.adaptUncached(later))) << c.later;
    }
}

// A form belongs to the tables' columns as they were: clearing the cache
// (as a schema change does) drops it with the forms by text.
TEST(SqlServerDialectShapes, ClearedWithTheCache)
{
    ado::SqlServerDialect d;
    withShapes(d);
    d.adapt(QStringLiteral("INSERT INTO T (F) VALUES (1.5)"));
    d.adapt(QStringLiteral("INSERT INTO T (F) VALUES (3.5)"));
    ASSERT_TRUE(d.sharesShapeForm(QStringLiteral("INSERT INTO T (F) VALUES (2.5)")));
    d.clearCache();
    EXPECT_FALSE(d.sharesShapeForm(QStringLiteral("INSERT INTO T (F) VALUES (2.5)")));
}

} // namespace
