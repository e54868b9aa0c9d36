#pragma once
// Pieces of a query the query-form rules (QueryForms.cpp, Grouping.cpp,
// QueryTables.cpp, Merge.cpp) read alike.
#include "platform/engine/rewrite/rules/Tree.h"

#include <QStringList>
#include <utility>
#include <vector>

namespace ado::dialect::qparts {

constexpr QLatin1StringView W(const char *w) { return QLatin1StringView(w); }

// "name" for SQLite, its quotes doubled.
QString quoted(const QString &n);
// The first top-level word w from `from` on (from a valid index), or -1.
int topWord(const Seq &s, int from, const char *w);
// The names of a parenthesis that holds "a, b, c" only.
bool nameList(const Node &p, QStringList *names);
// Top-level items of a list separated by commas, as [from, to) ranges.
std::vector<std::pair<int, int>> commaItems(const Seq &s, int from, int to);
// The select list of a query: [first, end) after SELECT [DISTINCT|ALL].
bool selectList(const Seq &m, int *first, int *end);
// A select item's column name: its alias, or a column's own name.
QString itemName(const Seq &m, int from, int to);
bool isAggregateWord(const Node &n);
// The last name of a plain or dotted column, empty for anything else.
QString columnName(const Seq &e, int from, int to);
// The alias a FROM item ends with ("T AS t", "T t", "(...) AS s"), else
// its last name; hasAlias tells which.
QString aliasOf(const Seq &s, int from, int to, bool *hasAlias);

} // namespace ado::dialect::qparts
