/*
 * Turns statements that set a batch's variables into SELECTs of QV_SETVAR calls, working on the
 * token tree. variableStatement picks a handler by the first word; the handlers add declared types
 * to the shared BatchVariableTypes map or look them up there, then replace the statement. The
 * expressions they render still hold plain @v names, so variableReferences has to run on the
 * result to turn these into QV_VAR reads. It uses the same map, so a DECLARE must be handled
 * before the statements that use its variables. A handler that fails leaves the statement as it
 * was.
 */
#include "platform/engine/rewrite/rules/Variables.h"

#include "platform/engine/rewrite/rules/Forms.h"

#include <QSet>

namespace ado::dialect {

namespace {

constexpr QLatin1StringView W(const char *w) { return QLatin1StringView(w); }

// Names with two signs, such as @@ROWCOUNT, are the server's own: they are neither assigned nor
// read from the store here.
bool isUserVariable(const Node &n) { return n.is(T::Variable) && !n.tok.text.startsWith(QLatin1String("@@")); }

// The types CAST reads (the store keeps the value converted to them).
const QSet<QString> &castTypes()
{
    // Keys are lower case and carry no length, as baseOf(normalType(...)) gives them: DECIMAL (10,
    // 2) is looked up as decimal.
    static const QSet<QString> k = {"varchar", "nvarchar", "sysname", "char", "nchar", "text", "ntext", "bit",
                                    "int", "integer", "smallint", "tinyint", "bigint", "money", "smallmoney",
                                    "decimal", "numeric", "float", "real", "datetime", "datetime2",
                                    "smalldatetime", "date", "time"};
    return k;
}

// Types a variable may have that the store keeps as they come.
const QSet<QString> &otherTypes()
{
    // Values of these types go into the store without a CAST; a type in neither set fails the
    // DECLARE with 2715.
    static const QSet<QString> k = {"uniqueidentifier", "binary", "varbinary", "image", "sql_variant", "xml",
                                    "datetimeoffset", "timestamp", "rowversion"};
    return k;
}

QString baseOf(const QString &type) { return type.section(QLatin1Char('('), 0, 0).trimmed(); }

// A declared type as CAST writes it: char, varchar, nchar, nvarchar and
// binary without a length hold one character, as a declaration gives them.
QString normalType(QString type)
{
    // Case and blanks go first, so that DECIMAL (10, 2) becomes decimal(10,2) and "double
    // precision" becomes the single word tested below.
    type = type.simplified().toLower().remove(QLatin1Char(' '));
    static const QSet<QString> sized = {"char", "varchar", "nchar", "nvarchar", "binary", "varbinary"};
    // A type with a length, such as varchar(20), is not in the set and keeps it; a bare varchar
    // becomes varchar(1), so CAST cuts 'abc' to 'a'.
    if (sized.contains(type))
        type += QStringLiteral("(1)");
    if (type == QLatin1String("doubleprecision"))
        type = QStringLiteral("float");
    return type;
}

// The upper-case form makes @total and @TOTAL one entry, matching the keys of BatchVariableTypes.
QString storeName(const QString &variable) { return QuoteSqlString(variable.toUpper()); }

// The value converted to the variable's type, as an assignment stores it.
QString converted(const QString &expr, const QString &type)
{
    if (!castTypes().contains(baseOf(type)))
        return expr;
    // Both texts go in with one arg call: two chained calls would also replace a %2 that happens
    // to stand inside the expression.
    return QStringLiteral("CAST((%1) AS %2)").arg(expr, type);
}

QString setCall(const QString &variable, const QString &expr, const QString &type)
{
    return QStringLiteral("QV_SETVAR(%1, %2)").arg(storeName(variable), converted(expr, type));
}

void fail(DialectError &error, long number, const QString &message)
{
    // A number of 0 means no error yet. The first error wins, so callers may go on after a failure
    // without hiding its cause.
    if (error.number == 0)
        error = {number, message};
}

QString undeclared(const QString &variable)
{
    return QStringLiteral("Must declare the scalar variable \"%1\".").arg(variable);
}

// Items of a list at this level between from and to, split at commas.
std::vector<std::pair<int, int>> listItems(const Seq &s, int from, int to)
{
    // A range always gives at least one item: an empty one gives one empty item, which the callers
    // reject. Commas inside parentheses belong to a child node, so decimal(10, 2) is not split.
    std::vector<std::pair<int, int>> out;
    int start = from;
    // The test for the end comes first, since s[to] may lie past the last node.
    for (int k = from; k <= to; ++k)
        if (k == to || s[k].is(T::Comma)) {
            out.emplace_back(start, k);
            start = k + 1;
        }
    return out;
}

// "@v = expr", "@v += expr" ... at [from, to): the operator's text ("" for
// "=") and where the expression starts; -1 when it is no assignment.
int assignmentAt(const Seq &s, int from, int to, int *variable, QString *op)
{
    // nextSig looks behind the index it gets, so from - 1 lets the node at from itself count.
    const int v = nextSig(s, from - 1);
    if (v < 0 || v >= to || !isUserVariable(s[v]))
        return -1;
    int eq = nextSig(s, v);
    if (eq < 0 || eq >= to || !s[eq].leaf() || s[eq].tok.kind != T::Op)
        return -1;
    op->clear();
    if (!s[eq].isOp(W("="))) {
        static const QSet<QString> compound = {"+", "-", "*", "/", "%", "&", "|", "^"};
        // The tokens of += are two operators, + and =, that must be direct neighbours; the = is
        // then the node before the expression.
        const int next = eq + 1;  // "+=" is written without a blank
        if (!compound.contains(s[eq].tok.text) || next >= to || !s[next].isOp(W("=")))
            return -1;
        *op = s[eq].tok.text;
        eq = next;
    }
    *variable = v;
    return eq + 1;
}

QString valueText(const Seq &s, const QString &variable, const QString &op, int from, int to)
{
    Seq value(s.begin() + from, s.begin() + to);
    const QString expr = render(value).trimmed();
    // The parentheses keep the operand whole: @v *= 1 + 2 gives @v * (1 + 2), not @v * 1 + 2. The
    // @v on the left becomes a read in variableReferences.
    return op.isEmpty() ? expr : QStringLiteral("%1 %2 (%3)").arg(variable, op, expr);
}

// Returns true when the statement became a query of QV_SETVAR calls or failed, and false for a
// table variable, whose CREATE TABLE gives no values to keep.
bool declareStatement(Seq &part, BatchVariableTypes &vars, DialectError &error)
{
    const int first = firstSig(part);
    QStringList calls;
    const auto items = listItems(part, first + 1, int(part.size()));
    int ordinal = 0;
    for (const auto &[from, to] : items) {
        ++ordinal;
        const int v = nextSig(part, from - 1);
        if (v < 0 || v >= to || !isUserVariable(part[v])) {
            fail(error, 102, QStringLiteral("Incorrect syntax near '%1'.")
                                 .arg(v >= 0 && v < to && part[v].leaf() ? part[v].tok.text : QStringLiteral("DECLARE")));
            return true;
        }
        int t = nextSig(part, v);
        if (isWordAt(part, t, W("AS")))
            t = nextSig(part, t);
        if (t < 0 || t >= to || !part[t].is(T::Word)) {
            fail(error, 102, QStringLiteral("Incorrect syntax near '%1'.").arg(part[v].tok.text));
            return true;
        }
        // typeEnd is one past the type's last node and n the node after it. Both move on over
        // PRECISION or VARYING and then over a length in parentheses, so that n ends at the = or
        // at the item's end.
        int typeEnd = t + 1;
        int n = nextSig(part, t);
        if (isWordAt(part, n, W("PRECISION")) || isWordAt(part, n, W("VARYING")))
            typeEnd = n + 1, n = nextSig(part, n);
        if (n >= 0 && n < to && part[n].group == Node::Paren)
            typeEnd = n + 1, n = nextSig(part, n);
        const QString type = normalType(render(part, size_t(t), size_t(typeEnd)));
        const QString base = baseOf(type);
        if (base == QLatin1String("table") && items.size() == 1 && !vars.contains(part[v].tok.text.toUpper())) {
            // a table variable: a temporary table of the batch's own
            int defs = nextSig(part, t);
            // The parenthesised column definitions must be there and must be the last thing in the
            // statement.
            if (defs < 0 || part[defs].group != Node::Paren || nextSig(part, defs) >= 0) {
                fail(error, 102, QStringLiteral("Incorrect syntax near '%1'.").arg(part[t].tok.text));
                return true;
            }
            // The type "table" is the mark by which variableReferences puts the temporary table's
            // name in place of a read from the store.
            vars.insert(part[v].tok.text.toUpper(), QStringLiteral("table"));
            Seq made = snippet(QStringLiteral("CREATE TABLE "));
            made.push_back(leafOf(T::Word, TableVariableName(part[v].tok.text)));
            made.push_back(leafOf(T::Space, QStringLiteral(" ")));
            made.push_back(part[defs]);
            part = std::move(made);
            return false;
        }
        if (base == QLatin1String("table") || base == QLatin1String("cursor")) {
            // cursors: no form of the embedded engine holds them
            fail(error, 102, QStringLiteral("Incorrect syntax near '%1'.").arg(part[t].tok.text));
            return true;
        }
        // The ordinal in the message counts from 1: an unknown type on the second variable is
        // reported as #2.
        if (!castTypes().contains(base) && !otherTypes().contains(base)) {
            fail(error, 2715, QStringLiteral("Column, parameter, or variable #%1: Cannot find data type %2.")
                                  .arg(ordinal)
                                  .arg(part[t].tok.text));
            return true;
        }
        const QString name = part[v].tok.text.toUpper();
        if (vars.contains(name)) {
            fail(error, 134, QStringLiteral("The variable name '%1' has already been declared. Variable names must be "
                                            "unique within a query batch or stored procedure.")
                                 .arg(part[v].tok.text));
            return true;
        }
        // Entered before the next item is looked at, so DECLARE @a int, @A int fails with 134 at
        // its second item.
        vars.insert(name, type);
        if (n >= 0 && n < to && part[n].isOp(W("="))) {
            // DECLARE @n int = 5 gives QV_SETVAR('@N', CAST((5) AS int)).
            calls << setCall(name, valueText(part, name, QString(), n + 1, to), type);
        } else if (n >= 0 && n < to) {
            fail(error, 102, QStringLiteral("Incorrect syntax near '%1'.").arg(part[n].leaf() ? part[n].tok.text : "("));
            return true;
        } else {
            calls << QStringLiteral("QV_SETVAR(%1, NULL, 1)").arg(storeName(name));  // NULL unless set before
        }
    }
    // The variables of one DECLARE are set by one SELECT, a column for each, in the order they
    // were declared.
    part = snippet("SELECT " + calls.join(QStringLiteral(", ")));
    return true;
}

bool setStatement(Seq &part, BatchVariableTypes &vars, DialectError &error)
{
    const int first = firstSig(part);
    int v = -1;
    QString op;
    const int value = assignmentAt(part, first + 1, int(part.size()), &v, &op);
    // Other SET statements, such as SET NOCOUNT ON, hold no variable here and are left untouched.
    if (value < 0)
        return false;
    const QString name = part[v].tok.text.toUpper();
    auto it = vars.constFind(name);
    if (it == vars.constEnd()) {
        fail(error, 137, undeclared(part[v].tok.text));
        return true;
    }
    // For an int, SET @n += 2 gives SELECT QV_SETVAR('@N', CAST((@n + (2)) AS int)); the inner @n
    // is still to be replaced by a read.
    part = snippet("SELECT " + setCall(name, valueText(part, part[v].tok.text, op, value, int(part.size())), *it));
    return true;
}

// Finds where the select list stops at this level. A subquery's FROM sits inside a parenthesised
// child node and so does not end the outer list.
bool endsSelectList(const Node &n)
{
    static const char *const words[] = {"FROM", "WHERE", "GROUP", "HAVING", "ORDER", "UNION", "EXCEPT", "INTERSECT",
                                        "INTO", "OPTION", "FOR"};
    for (const char *w : words)
        if (n.isWord(W(w)))
            return true;
    return n.is(T::Semicolon);
}

bool selectAssignment(Seq &part, BatchVariableTypes &vars, QStringList *lastRow, DialectError &error)
{
    int k = nextSig(part, firstSig(part));
    if (isWordAt(part, k, W("DISTINCT")) || isWordAt(part, k, W("ALL")))
        k = nextSig(part, k);
    // The first step goes from TOP to its count, a number or a parenthesised group, and the second
    // goes past the count.
    if (isWordAt(part, k, W("TOP"))) {
        k = nextSig(part, k);
        k = nextSig(part, k);
        if (isWordAt(part, k, W("PERCENT")))
            k = nextSig(part, k);
    }
    int v = -1;
    QString op;
    // The first item decides: without an assignment there, the SELECT is returned unchanged as an
    // ordinary query. Once it is one, an item that assigns nothing fails with 141.
    if (k < 0 || assignmentAt(part, k, int(part.size()), &v, &op) < 0)
        return false;
    int end = k;
    while (end < int(part.size()) && !endsSelectList(part[end]))
        ++end;
    const auto items = listItems(part, k, end);
    QStringList calls, targets;
    for (const auto &[from, to] : items) {
        const int value = assignmentAt(part, from, to, &v, &op);
        if (value < 0) {
            fail(error, 141, QStringLiteral("A SELECT statement that assigns a value to a variable must not be combined "
                                            "with data-retrieval operations."));
            return true;
        }
        const QString name = part[v].tok.text.toUpper();
        auto it = vars.constFind(name);
        if (it == vars.constEnd()) {
            fail(error, 137, undeclared(part[v].tok.text));
            return true;
        }
        calls << setCall(name, valueText(part, part[v].tok.text, op, value, to), *it);
        // Kept in step with calls, so that the name at position i belongs to the query's column i.
        targets << name;
    }
    // What stands before the list (DISTINCT, TOP) and from FROM onwards is kept, so the same rows
    // are read: SELECT TOP 1 @a = id FROM t still has its TOP 1 and FROM t.
    Seq out(part.begin(), part.begin() + k);
    out.push_back(leafOf(T::Space, QStringLiteral(" ")));
    for (Node &n : snippet(calls.join(QStringLiteral(", "))))
        out.push_back(std::move(n));
    // The blank before FROM was part of the last item and was trimmed with it, so one is put back.
    out.push_back(leafOf(T::Space, QStringLiteral(" ")));
    out.insert(out.end(), part.begin() + end, part.end());
    part = std::move(out);
    *lastRow = targets;
    return true;
}

} // namespace

QString VariableAssignment(const QString &variable, const QString &expr, const QString &type)
{
    return setCall(variable, expr, type);
}

QString TableVariableName(const QString &variable) { return QStringLiteral("#") + variable.toUpper(); }

bool variableStatement(Seq &part, BatchVariableTypes &vars, QStringList *lastRow, DialectError &error)
{
    // Cleared before any return, so that names from an earlier statement cannot be taken for this
    // one's columns.
    lastRow->clear();
    const int first = firstSig(part);
    if (first < 0 || !part[first].is(T::Word))
        return false;
    if (part[first].isWord(W("DECLARE")))
        return declareStatement(part, vars, error);
    if (part[first].isWord(W("SET")))
        return setStatement(part, vars, error);
    if (part[first].isWord(W("SELECT")))
        return selectAssignment(part, vars, lastRow, error);
    return false;
}

void variableReferences(Seq &s, const BatchVariableTypes &vars, DialectError &error)
{
    for (size_t i = 0; i < s.size(); ++i) {
        Node &n = s[i];
        if (!n.leaf()) {
            variableReferences(n.kids, vars, error);
            continue;
        }
        if (!isUserVariable(n))
            continue;
        const QString name = n.tok.text.toUpper();
        auto it = vars.constFind(name);
        if (it == vars.constEnd()) {
            fail(error, 137, undeclared(n.tok.text));
            // This leaves the current level only; the levels above go on, and fail keeps the first
            // error.
            return;
        }
        if (*it == QLatin1String("table")) {
            n.tok = {T::Word, TableVariableName(name)};
            continue;
        }
        // Built before the erase, which ends the life of n.
        Seq read = snippet(converted("QV_VAR(" + storeName(name) + ")", *it));
        s.erase(s.begin() + qsizetype(i));
        s.insert(s.begin() + qsizetype(i), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
        // Steps to the last inserted node: for a read of two nodes i grows by one, and the loop's
        // ++i then lands on the node after them.
        i += read.size() - 1;
    }
}

} // namespace ado::dialect
