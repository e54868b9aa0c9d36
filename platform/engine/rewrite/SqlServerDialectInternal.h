#pragma once
// What the SQL Server rewriter's two files share: SqlServerDialect.cpp (the
// rules in their order, the adaptation of a text and its cache) and
// SqlServerStatementParser.cpp (a batch read into its statements).
#include "platform/engine/rewrite/SqlServerDialect.h"
#include "platform/sqltext/SqlTokenizer.h"
#include "platform/engine/rewrite/rules/Columns.h"
#include "platform/engine/rewrite/rules/Rules.h"
#include "platform/engine/rewrite/rules/Tree.h"
#include "platform/engine/rewrite/rules/Variables.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <list>
#include <vector>

namespace ado {

namespace dialect::adaptation {

inline QString quoteName(const QString &name)
{
    QString n = name;
    return QLatin1Char('"') + n.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

struct Context {
    const QString *mainDb;
    QStringList *databases;
    DialectError *error;
    const TableShapes *shapes;
    // Tables the text itself makes, for the statements after them.
    QHash<QString, std::vector<ColumnShape>> made = {};
    TableShapes withMade = {};
    std::list<TableShapes> overlays = {};  // kept while a rule made from them may still read them
    BatchVariableTypes variables = {};      // declared so far in this batch
    int loops = 0;                          // WHILE bodies being read
    bool usesVariables = false;             // the batch names one (@v, not @@v)
    bool subqueries = false;                // the batch has a "(SELECT"
    bool cursors = false;                   // the batch declared one
    int tries = 0;                          // TRY / CATCH blocks being read
    bool labels = false;                    // the batch has a ":" (a GOTO label)
    unsigned queryWords = 0;                // QueryWord: the batch's words that ask for those rules
    bool procedureBody = false;             // a stored procedure's text: RETURN may give a value
};

// The rules of one level of the tree, the levels inside it first
// (SqlServerDialect.cpp).
void applyRules(Seq &s, const Context &cx, bool nested = false, bool firstIsValue = false);
// Rules that read the statement as SQL Server does before any text changes:
// dates against datetime columns, the collation of text expressions.
void expressionRules(Seq &s, const Context &cx);

// SqlServerStatementParser.cpp: a text's batches, and how deep a batch may
// nest before the rules, which recurse by nesting level, refuse it.
constexpr int kMaxNesting = 256;
// Deepest nesting of parentheses and CASE ... END.
int nestingOf(const std::vector<SqlToken> &toks);
// Splits at lines holding only GO.
QStringList splitGo(const QString &text);
// A batch's tree read into its statements, appended to out.
void parseStatements(Seq &s, Context &cx, std::vector<DialectStatement> &out);

} // namespace dialect::adaptation

// Under the names the files use, as when one file held them all.
namespace {
using dialect::adaptation::quoteName;
using dialect::adaptation::Context;
using dialect::adaptation::applyRules;
using dialect::adaptation::expressionRules;
using dialect::adaptation::kMaxNesting;
using dialect::adaptation::nestingOf;
using dialect::adaptation::splitGo;
using dialect::adaptation::parseStatements;
} // namespace

} // namespace ado
