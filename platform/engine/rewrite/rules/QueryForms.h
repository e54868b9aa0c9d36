#pragma once
// Query forms of SQL Server's that SQLite spells otherwise (QueryForms.cpp).
#include "platform/engine/rewrite/rules/Columns.h"
#include "platform/engine/rewrite/rules/Rules.h"
#include "platform/sqltext/AsciiText.h"

#include <vector>

namespace ado::dialect {

// Words of a batch that ask for the query-form rules, seen by the tokenizer.
enum QueryWord : unsigned {
    ValuesTable = 1,  // "(" VALUES
    Option = 2,       // OPTION
    Grouping = 4,     // ROLLUP, CUBE, GROUPING
    Output = 8,       // OUTPUT
    Apply = 16,       // APPLY
    Pivot = 32,       // PIVOT, UNPIVOT
};
// The word at k asks for a rule (Token: SqlToken or SqlTokenView).
template <class Token>
unsigned queryWordOfSlow(const std::vector<Token> &toks, size_t k)
{
    const QStringView t(toks[k].text);
    const auto is = [&](const char *w) { return EqualsIgnoreCase(t, QLatin1StringView(w)); };
    switch (t.size()) {
    case 4:
        return is("CUBE") ? unsigned(Grouping) : 0u;
    case 5:
        if ((t.front().unicode() | 0x20) == 'p')
            return is("PIVOT") ? unsigned(Pivot) : 0u;
        return is("APPLY") ? unsigned(Apply) : 0u;
    case 6:
        if ((t.front().unicode() | 0x20) == 'o')
            return is("OPTION") ? unsigned(Option) : is("OUTPUT") ? unsigned(Output) : 0u;
        if ((t.front().unicode() | 0x20) == 'r')
            return is("ROLLUP") ? unsigned(Grouping) : 0u;
        if (is("VALUES")) {
            // "(" VALUES: a table; INSERT ... VALUES is none
            size_t p = k;
            while (p > 0 && (toks[p - 1].kind == SqlToken::Space || toks[p - 1].kind == SqlToken::Comment))
                --p;
            return p > 0 && toks[p - 1].kind == SqlToken::LParen ? unsigned(ValuesTable) : 0u;
        }
        return 0;
    case 7:
        return is("UNPIVOT") ? unsigned(Pivot) : 0u;
    case 8:
        return is("GROUPING") ? unsigned(Grouping) : 0u;
    default:
        return 0;
    }
}
// The same, its length and first letter looked up before any comparison,
// as every statement's words pass here.
template <class Token>
unsigned queryWordOf(const std::vector<Token> &toks, size_t k)
{
    // by length 4 to 8, the first letters of CUBE; APPLY, PIVOT; OPTION,
    // OUTPUT, ROLLUP, VALUES; UNPIVOT; GROUPING
    static constexpr unsigned kLetters[5] = {1u << ('c' - 'a'), (1u << ('a' - 'a')) | (1u << ('p' - 'a')),
                                             (1u << ('o' - 'a')) | (1u << ('r' - 'a')) | (1u << ('v' - 'a')),
                                             1u << ('u' - 'a'), 1u << ('g' - 'a')};
    const QStringView w(toks[k].text);
    const size_t n = size_t(w.size()) - 4;
    if (n > 4)
        return 0;
    const unsigned letter = unsigned(w.front().unicode() | 0x20) - 'a';
    return letter < 26 && (kLetters[n] >> letter & 1u) ? queryWordOfSlow(toks, k) : 0u;
}

// CROSS APPLY and OUTER APPLY of VALUES or of a one-table SELECT, at any
// level; before valuesTableRule.
void applyRule(Seq &s);
// (SELECT ...) s PIVOT (...) p and UNPIVOT (...) as derived tables of
// their own, at any level.
void pivotRule(Seq &s);
// (VALUES ...) AS v (a, b) at any level.
void valuesTableRule(Seq &s);
// On one statement: OPTION (...) out, a recursive CTE's levels counted.
void recursionRule(Seq &part);
// On one SELECT: ROLLUP, CUBE and GROUPING SETS as a union of groupings.
void groupingSetsRule(Seq &part);
// On one INSERT, UPDATE or DELETE: its OUTPUT clause out. Without INTO and
// old values of updated columns the statement returns `returning` (the
// list with inserted./deleted. dropped); else a temporary trigger on
// `table` after `event` writes `triggerList` (NEW./OLD.) into `into`, or
// into rows the statement then returns.
struct OutputClause {
    QString returning;
    bool trigger = false;
    QString into, triggerList, event, table;
    QStringList names;  // the returned columns' names
};
OutputClause outputRule(Seq &part, const TableShapes &shapes, DialectError &error);
// MERGE ... (without its closing semicolon) as the SQL Server statements
// that do its work in order; empty, with error set, for a form it cannot.
QString mergeText(const Seq &part, DialectError &error);

} // namespace ado::dialect
