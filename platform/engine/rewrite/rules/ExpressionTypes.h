#pragma once
// The SQL Server type of an expression as far as the text tells it: a
// column's declared type, a literal's type (12 int, 12.50 numeric(4,2),
// 'ab' varchar(2)), a CAST/CONVERT target, GETDATE and DATEADD datetime,
// SUM/MIN/MAX/AVG/ISNULL/ABS/ROUND of their argument, and + - * / % by
// SQL Server's rules. "" when it cannot tell.
#include "platform/engine/rewrite/rules/Columns.h"

#include <QString>
#include <QStringList>

namespace ado::dialect {

class ExpressionTypes {
public:
    // tables may be nullptr: columns are then unknown.
    explicit ExpressionTypes(const StatementTables *tables) : tables_(tables) {}

    // The type of the expression between the indexes from and to (both in).
    QString typeOf(const Seq &s, int from, int to) const;

    static QString literalType(const Node &n);
    static QString baseOf(const QString &type);  // "numeric(14,2)" -> "numeric"
    static bool isExactNumber(const QString &type);
    static bool isText(const QString &type);
    static bool isDate(const QString &type);
    // The length of a text type (-1 max or none).
    static int textLength(const QString &type);

private:
    QString functionType(const Node &fn, const Node &args) const;
    QString caseType(const Seq &kids) const;
    // The type of one CASE or COALESCE branch added to types (a NULL adds
    // none); false when it is unknown.
    bool branchType(const Seq &s, int from, int to, QStringList &types) const;

    const StatementTables *tables_;
};

// Whether the node ends an operand (a value, a name, a call, a group).
bool endsOperand(const Node &n);

} // namespace ado::dialect
