#pragma once
// Query forms of SQL Server's that SQLite spells otherwise (QueryForms.cpp).
#include "platform/engine/rewrite/rules/Columns.h"
#include "platform/engine/rewrite/rules/Rules.h"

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
unsigned queryWordOfSlow(const std::vector<SqlToken> &toks, size_t k);
// The word at k asks for a rule: its length and first letter looked up
// before any comparison, as every statement's words pass here.
inline unsigned queryWordOf(const std::vector<SqlToken> &toks, size_t k)
{
    // by length 4 to 8, the first letters of CUBE; APPLY, PIVOT; OPTION,
    // OUTPUT, ROLLUP, VALUES; UNPIVOT; GROUPING
    static constexpr unsigned kLetters[5] = {1u << ('c' - 'a'), (1u << ('a' - 'a')) | (1u << ('p' - 'a')),
                                             (1u << ('o' - 'a')) | (1u << ('r' - 'a')) | (1u << ('v' - 'a')),
                                             1u << ('u' - 'a'), 1u << ('g' - 'a')};
    const QString &w = toks[k].text;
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
