// The word tests the rewriter asks of every token: they answer as Qt's
// case-insensitive compare, contains and toUpper do, letters past ASCII
// (which Qt folds onto ASCII ones) included.
#include "platform/sqltext/AsciiText.h"
#include "platform/engine/rewrite/rules/Tree.h"

#include <gtest/gtest.h>

namespace {

using ado::dialect::Node;
using ado::dialect::leafOf;
using T = ado::SqlToken;

// Kelvin sign folds to k, long s to s, dotless i upper-cases to I, sharp s to SS.
const QString kKelvin = QString(QChar(0x212A));
const QString kLongS = QString(QChar(0x017F));
const QString kDotlessI = QString(QChar(0x0131));
const QString kSharpS = QString(QChar(0x00DF));

TEST(DialectWords, EqualsAndContainsAnswerAsQtDoes)
{
    const std::vector<std::pair<QString, const char *>> cases = {
        {"select", "SELECT"}, {"SeLeCt", "SELECT"}, {"SELECT", "SELECT"}, {"SELECTS", "SELECT"},
        {"SELEC", "SELECT"},  {"", ""},             {"a", ""},            {"", "A"},
        {"[x]", "[X]"},       {"@v", "@V"},         {"_", "_"},           {"1a", "1A"},
        {"^", "~"},           {"@", "`"},           {"[", "{"},           {"go", "GO"},
        {"xgox", "GO"},       {"g o", "GO"},        {"max)'", "(max)'"},  {"x(MAX)'", "(max)'"},
        {kKelvin + "EY", "KEY"}, {kLongS + "ET", "SET"}, {"DI" + kLongS + "TINCT", "ST"},
        {kDotlessI + "N", "IN"},  {"N" + kSharpS, "NSS"}, {QStringLiteral(u"a\u00f1o"), "A\xD1O"},
    };
    for (const auto &[text, w] : cases) {
        const QLatin1StringView word(w);
        EXPECT_EQ(ado::EqualsIgnoreCase(text, word), text.compare(word, Qt::CaseInsensitive) == 0)
            << text.toStdString() << " = " << w;
        EXPECT_EQ(ado::ContainsIgnoreCase(text, word), text.contains(word, Qt::CaseInsensitive))
            << text.toStdString() << " holds " << w;
    }
}

TEST(DialectWords, UpperWordSetAnswersAsToUpperAndContains)
{
    const QSet<QString> words = {"SELECT", "SET", "IN", "NSS", "GO", "CONCAT_NULL_YIELDS_NULL"};
    const ado::UpperWordSet set(words);
    const QStringList texts = {"select", "Set", "SETS", "se", "", "in", "go", "concat_null_yields_null",
                               "CONCAT_NULL_YIELDS_NULLX", kLongS + "et", kDotlessI + "n", "n" + kSharpS,
                               QString(80, QLatin1Char('a'))};
    for (const QString &t : texts)
        EXPECT_EQ(set.containsUpperOf(t), words.contains(t.toUpper())) << t.toStdString();
}

TEST(DialectWords, KeywordsAreKnownInAnyCaseAndNothingElseIs)
{
    const char *const keywords[] = {"ALL", "AS", "BY", "CASE", "DISTINCT", "END", "FROM", "IN", "INTERSECT",
                                    "JOIN", "LIKE", "ON", "OR", "PERCENT", "TOP", "VALUES", "WHERE", "WITH"};
    for (const char *k : keywords) {
        const QString w = QLatin1StringView(k);
        EXPECT_TRUE(ado::dialect::isKeyword(leafOf(T::Word, w))) << k;
        EXPECT_TRUE(ado::dialect::isKeyword(leafOf(T::Word, w.toLower()))) << k;
    }
    const QStringList others = {"A", "INTERSEC", "INTERSECTS", "INTERSECX", "SELECTX", "FRO", "MERGE", "KEY",
                                "QUERY", "ZONE", "IDRUBRO", "DESCRIPCION", kLongS + "ET", "T" + kDotlessI + "ES"};
    for (const QString &w : others)
        EXPECT_FALSE(ado::dialect::isKeyword(leafOf(T::Word, w))) << w.toStdString();
    // a keyword's text that is not a word token is no keyword
    EXPECT_FALSE(ado::dialect::isKeyword(leafOf(T::Name, "FROM")));
    EXPECT_FALSE(ado::dialect::isKeyword(leafOf(T::String, "FROM")));
}

TEST(DialectWords, ComparisonsAreTheNineOperators)
{
    for (const char *op : {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>"})
        EXPECT_TRUE(ado::dialect::isComparison(leafOf(T::Op, QLatin1StringView(op)))) << op;
    for (const char *op : {"==", "=<", "=>", "!", "<<", ">>", "><", "+", "||", "<>="})
        EXPECT_FALSE(ado::dialect::isComparison(leafOf(T::Op, QLatin1StringView(op)))) << op;
    EXPECT_FALSE(ado::dialect::isComparison(leafOf(T::Word, "=")));
}

// The word met after starts of it in both cases, at the text's very end,
// or one letter short of it.
TEST(DialectWords, ContainsFindsTheWordPastItsFalseStarts)
{
    const char *const words[] = {"SELECT", "order by", "@Admin_", "(max)"};
    const QStringList texts = {"sSsSeLeCt", "Ss selec SELEC sElEcT", "xSELEC", "SELECTx", "sel ect",
                               "ORDER ORDERBY Order  by order by", "orde by", "x @admin @ADMIN_", "@Admin",
                               "(MAX(MAX)", "((max", "", "s"};
    for (const char *w : words)
        for (const QString &t : texts)
            EXPECT_EQ(ado::ContainsIgnoreCase(t, QLatin1StringView(w)), t.contains(QLatin1StringView(w), Qt::CaseInsensitive))
                << t.toStdString() << " holds " << w;
    // At every place of a long text, whole or one letter short, after runs
    // of its first letter.
    for (const char *w : {"select", "@Admin_"}) {
        const QString word = QString::fromLatin1(w);
        for (int antes = 0; antes < 20; ++antes)
            for (int despues = 0; despues < 10; ++despues)
                for (const QString &medio : {word.toUpper(), word.left(word.size() - 1) + QLatin1Char('#')}) {
                    const QString t = QString(antes, word.at(0).toUpper()) + medio + QString(despues, QLatin1Char('e'));
                    EXPECT_EQ(ado::ContainsIgnoreCase(t, QLatin1StringView(w)),
                              t.contains(QLatin1StringView(w), Qt::CaseInsensitive))
                        << t.toStdString() << " holds " << w;
                }
    }
}

} // namespace
