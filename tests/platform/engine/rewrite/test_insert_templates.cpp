// A script's INSERT ... VALUES of literals, adapted by its shape once and
// then from that template: always the very statements a full adaptation of
// each text gives.
#include "platform/engine/rewrite/SqlServerDialect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using ado::AdaptedText;
using ado::DialectStatement;
using ado::dialect::ColumnShape;

const std::vector<ColumnShape> &columns()
{
    static const std::vector<ColumnShape> c = {
        {"I", "int"},           {"BI", "bigint"},        {"SI", "smallint"},      {"TI", "tinyint"},
        {"B", "bit"},           {"M", "money"},          {"SM", "smallmoney"},    {"D", "decimal(9,2)"},
        {"N5", "numeric(5,0)"}, {"N18", "numeric(18,4)"}, {"F", "float"},         {"R", "real"},
        {"V5", "varchar(5)"},   {"NV5", "nvarchar(5)"},  {"C5", "char(5)"},       {"NC3", "nchar(3)"},
        {"VM", "varchar(max)"}, {"TX", "text"},          {"DT", "datetime", true}, {"SD", "smalldatetime", true},
    };
    return c;
}

std::unique_ptr<ado::SqlServerDialect> dialect()
{
    auto d = std::make_unique<ado::SqlServerDialect>();
    d->setMainDatabase("TIENDA");
    d->setTableShapes([](const QString &t) -> const std::vector<ColumnShape> * {
        return t.compare("T", Qt::CaseInsensitive) == 0 ? &columns() : nullptr;
    });
    return d;
}

// Literals around every edge a rule reads: lengths against a column's,
// trailing blanks, N, quotes, integer and money ranges, digits past a
// double's, exponents, signs; and texts a date column would read.
const QStringList &literals()
{
    static const QStringList l = {
        "NULL", "''", "'a'", "'abcde'", "'abcdef'", "'abcdefgh'", "'abc  '", "'abcde   '", "'abcdefg  '", "'ab''c'", "''''",
        "N'xyz'", "N'xyzw'", "n'abc'", "N'\u00f1and\u00fa'", "'  '", "'a b'", "'123'", "'12.5'", "'1e3'", "'TRUE'",
        "'2024-01-31'", "'20240131 10:00'", "'31/01/2024'", "'not a date'", "' 12 '", "'0x1F'",
        "0", "1", "2", "255", "256", "32767", "32768", "2147483647", "2147483648", "9223372036854775807",
        "9223372036854775808", "1.5", "0.001", "123.45", "1234567.891", "12345678901234567", "1234567890123456.7",
        "999999999999999", "1000000000000000", "1e3", "1.5E-2", "2E+5", "007", "0.0", "00.50", "214747.99",
        "214748", "922337203685477", "922337203685478", "99999.5", "100000", "5.", ".5", "-5", "+5", "-2147483648",
        "- 32769", "-1.25", "-12345678901234567", "0.0000000000000001", "0.1234567890123456", "0.00012345678901234567", "214747.5", "214748.5", "922337203685476.5", "922337203685477.5", "922337203685476", "214747"};
    return l;
}

void expectSame(const AdaptedText &got, const AdaptedText &want, const QString &text)
{
    ASSERT_EQ(got.statements.size(), want.statements.size()) << text.toStdString();
    EXPECT_EQ(got.databases, want.databases) << text.toStdString();
    for (size_t k = 0; k < want.statements.size(); ++k) {
        const DialectStatement &g = got.statements[k], &w = want.statements[k];
        EXPECT_EQ(int(g.kind), int(w.kind)) << text.toStdString();
        EXPECT_EQ(g.sql.toStdString(), w.sql.toStdString()) << text.toStdString();
        EXPECT_EQ(g.error, w.error) << text.toStdString();
        EXPECT_EQ(g.identityTable, w.identityTable) << text.toStdString();
        EXPECT_EQ(g.changesSchema, w.changesSchema) << text.toStdString();
        EXPECT_EQ(g.line, w.line) << text.toStdString();
        EXPECT_EQ(g.cleanup, w.cleanup) << text.toStdString();
    }
}

// Every literal into every column, one statement a text, forward and
// backward (of two literals of one class, each is learnt first once); then
// rows of several columns in a shuffled order.
TEST(InsertTemplates, GiveWhatAFullAdaptationGives)
{
    const auto reference = dialect();
    const auto check = [&](const std::vector<QString> &texts) {
        const auto cached = dialect();
        for (const QString &text : texts) {
            expectSame(*cached->adapt(text), reference->adaptUncached(text), text);
            if (testing::Test::HasFailure())
                return;
        }
        // the shapes were shared, or the comparison above tried nothing
        EXPECT_GT(cached->insertShapes(), 0u);
        EXPECT_LT(cached->insertShapes(), texts.size() / 2);
    };
    std::vector<QString> texts;
    for (const ColumnShape &c : columns())
        for (const QString &l : literals())
            texts.push_back(QStringLiteral("INSERT INTO T (%1) VALUES (%2)").arg(c.name, l));
    check(texts);
    std::reverse(texts.begin(), texts.end());
    check(texts);
    texts.clear();
    std::mt19937 random(20261217);
    const auto &cols = columns();
    const auto &lits = literals();
    for (int k = 0; k < 3000; ++k) {
        QStringList names, values;
        for (int c = 0; c < 3; ++c) {
            names << cols[random() % cols.size()].name;
            values << lits[random() % lits.size()];
        }
        const char *forms[] = {"INSERT INTO T (%1) VALUES (%2)", "insert into dbo.T (%1) values (%2);",
                               "INSERT T(%1)\r\nVALUES(%2)", "  INSERT INTO [dbo].[T] (%1) VALUES (%2)  "};
        texts.push_back(QString::fromLatin1(forms[random() % 4]).arg(names.join(", "), values.join(",")));
    }
    check(texts);
}

// A batch of nothing but such INSERTs is read statement by statement: the
// same statements as the batch read whole, with or without ";", on one line
// or many, whatever shapes its rows have.
TEST(InsertTemplates, BatchesOfInsertsGiveTheWholeBatchsStatements)
{
    std::mt19937 random(17);
    const auto &cols = columns();
    const auto &lits = literals();
    const auto cached = dialect();
    const auto reference = dialect();
    const char *ends[] = {"\r\n", ";\r\n", " ", ";", "\n\n"};
    for (int batch = 0; batch < 40; ++batch) {
        QString text;
        for (int k = 0; k < 60; ++k)
            text += QStringLiteral("INSERT INTO T (%1, %2) VALUES (%3, %4)")
                        .arg(cols[random() % cols.size()].name, cols[random() % cols.size()].name,
                             lits[random() % lits.size()], lits[random() % lits.size()])
                    + ends[random() % 5];
        expectSame(*cached->adapt(text), reference->adaptUncached(text), text);
        if (testing::Test::HasFailure())
            return;
    }
    EXPECT_GT(cached->insertShapes(), 0u);
}

// What is not such a batch is read whole as before: another statement among
// the rows, a comment, a variable, a table made earlier in the text, an
// unknown table, GO lines.
TEST(InsertTemplates, OtherTextsAreReadWhole)
{
    const QStringList texts = {
        "INSERT INTO T (I) VALUES (1) INSERT INTO T (I) VALUES (2) UPDATE T SET I = 3",
        "INSERT INTO T (I) VALUES (1) -- one\r\nINSERT INTO T (I) VALUES (2)",
        "INSERT INTO T (I) VALUES (@x) INSERT INTO T (I) VALUES (2)",
        "CREATE TABLE U (a varchar(2))\r\nGO\r\nINSERT INTO U (a) VALUES ('abc  ') INSERT INTO U (a) VALUES ('ab')",
        "INSERT INTO Z (I) VALUES (1); INSERT INTO Z (I) VALUES (2)",
        "INSERT INTO T (I) VALUES (1)\r\nGO\r\nINSERT INTO T (I) VALUES (2)\r\nGO\r\nINSERT INTO T (V5) VALUES ('abcdef')",
        "INSERT INTO T (I) VALUES (1), (2)",
        "INSERT INTO T (I) VALUES ((1))",
        "INSERT INTO T (I) VALUES (0x1F)",
        "INSERT INTO T (V5, I) VALUES ('abc', 1 + 2) INSERT INTO T (V5, I) VALUES ('abc', 1)",
        "INSERT INTO T (I) VALUES ('unclosed)",
        "INSERT INTO TIENDA.dbo.T (I) VALUES (1) INSERT INTO OTRA.dbo.T (I) VALUES (2)",
        // words that ask for the batch's other rules, as names
        "INSERT INTO T (I, Output) VALUES (1, 2) INSERT INTO T (I, Output) VALUES (3, 4)",
        "INSERT INTO T (SELECT) VALUES (1) INSERT INTO T (SELECT) VALUES (2)",
        "INSERT INTO T (I) VALUES (1) INSERT INTO T (I) VALUES (2) GO",
    };
    const auto cached = dialect();
    const auto reference = dialect();
    for (int pass = 0; pass < 2; ++pass)  // the second time with the shapes learnt
        for (const QString &text : texts)
            expectSame(*cached->adapt(text), reference->adaptUncached(text), text);
}

// A long batch is read in pieces cut at line ends: a statement over a cut,
// a literal of several lines over a cut, a ";" on the next line, a row
// longer than a piece; the same statements as the batch read whole.
TEST(InsertTemplates, LongBatchesReadInPiecesGiveTheSameStatements)
{
    std::mt19937 random(5);
    QString text;
    for (int k = 0; text.size() < 400000; ++k) {
        switch (random() % 6) {
        case 0:
            text += QStringLiteral("INSERT INTO T (I, V5)\r\nVALUES (%1,\r\n'ab')\r\n").arg(k);
            break;
        case 1:
            text += QStringLiteral("INSERT INTO T (I, VM) VALUES (%1, 'line one\r\nline two\r\n\r\nthree')\r\n").arg(k);
            break;
        case 2:
            text += QStringLiteral("INSERT INTO T (I) VALUES (%1)\r\n;\r\n").arg(k);
            break;
        case 3:
            if (k % 50 == 0)
                text += QStringLiteral("INSERT INTO T (I, VM) VALUES (%1, '%2')\n").arg(k).arg(QString(70000, QLatin1Char('x')));
            break;
        default:
            text += QStringLiteral("INSERT INTO T (I, M, NV5) VALUES (%1, %2.5, N'x''y')\n").arg(k).arg(k % 977);
        }
    }
    const auto cached = dialect();
    const auto reference = dialect();
    const AdaptedText want = reference->adaptUncached(text);
    expectSame(*cached->adapt(text), want, text.left(200));
    // a second batch of the same shapes: every row from its template
    const size_t before = cached->insertsFromShapes();
    expectSame(*cached->adapt(text + " "), want, text.left(200));
    EXPECT_EQ(cached->insertsFromShapes() - before, want.statements.size());
}

} // namespace
