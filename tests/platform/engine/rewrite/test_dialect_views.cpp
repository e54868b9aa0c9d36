// The view form of the tokenizer splits exactly as the copying form and
// points into the text it read.
#include "platform/sqltext/SqlTokenizer.h"

#include <gtest/gtest.h>

TEST(SqlTokenizerViews, SplitLikeTheCopyingFormWithoutCopying)
{
    const QString texts[] = {
        QStringLiteral("SELECT [a]]b], \"x y\", N'it''s', 'with(nolock) -- no' -- tail 'x'\n"
                       "/* outer /* inner */ still */ 1.5e3, .5, 0x1F, @@IDENTITY, a<>b, c>=d FROM t;"),
        QStringLiteral("select 'abc"),
        QStringLiteral("[open"),
        QString(),
    };
    for (const QString &text : texts) {
        const auto copies = ado::TokenizeSql(text);
        const auto views = ado::TokenizeSqlViews(text);
        ASSERT_EQ(copies.size(), views.size()) << text.toStdString();
        const QChar *cursor = text.constData();
        for (size_t i = 0; i < views.size(); ++i) {
            EXPECT_EQ(views[i].kind, copies[i].kind) << i;
            EXPECT_EQ(views[i].text, copies[i].text) << i;
            EXPECT_EQ(views[i].text.data(), cursor) << i;  // contiguous views of the text itself
            cursor += views[i].text.size();
        }
        EXPECT_EQ(cursor, text.constData() + text.size());
    }
}
