// The SQL Server rewriter's rules in their order (table hints, names and
// literals, function calls, "+", then the rule families of dialect/), and a
// text's adaptation with its cache. A batch is read into its statements in
// SqlServerStatementParser.cpp.
#include "platform/engine/rewrite/SqlServerDialect.h"

#include "platform/engine/rewrite/InsertTemplates.h"
#include "platform/engine/rewrite/SqlServerDialectInternal.h"
#include "platform/sqltext/SqlTokenizer.h"
#include "platform/engine/rewrite/rules/BuiltinCalls.h"
#include "platform/engine/rewrite/rules/CharPad.h"
#include "platform/engine/rewrite/rules/Collation.h"
#include "platform/engine/rewrite/rules/Control.h"
#include "platform/engine/rewrite/rules/Conversions.h"
#include "platform/engine/rewrite/rules/Cursors.h"
#include "platform/engine/rewrite/rules/Dates.h"
#include "platform/engine/rewrite/rules/ExpressionTypes.h"
#include "platform/engine/rewrite/rules/Forms.h"
#include "platform/engine/rewrite/rules/Procedures.h"
#include "platform/engine/rewrite/rules/QueryForms.h"
#include "platform/engine/rewrite/rules/Rules.h"
#include "platform/engine/rewrite/rules/Schema.h"
#include "platform/engine/rewrite/rules/Triggers.h"
#include "platform/engine/rewrite/rules/Tree.h"
#include "platform/engine/rewrite/rules/Variables.h"

#include <QSet>
#include <algorithm>
#include <list>

namespace ado {

namespace {

using namespace dialect;

// ------------------------------------------------------------ table hints

const QSet<QString> &hintWords()
{
    static const QSet<QString> h = {"NOLOCK", "ROWLOCK", "UPDLOCK", "READPAST", "HOLDLOCK", "NOWAIT", "TABLOCK",
                                    "TABLOCKX", "XLOCK", "PAGLOCK", "READUNCOMMITTED", "READCOMMITTED",
                                    "REPEATABLEREAD", "SERIALIZABLE", "INDEX", "NOEXPAND", "FORCESEEK",
                                    "FORCESCAN", "SNAPSHOT", "READCOMMITTEDLOCK"};
    return h;
}

bool isHintGroup(const Node &g)
{
    if (g.group != Node::Paren)
        return false;
    bool any = false;
    for (const Node &k : g.kids) {
        if (!k.significant() || k.is(T::Comma))
            continue;
        if (k.group == Node::Paren || k.isOp(QLatin1StringView("=")) || k.is(T::Number) || k.is(T::Name))
            continue;  // INDEX(IX) / INDEX = IX
        static const UpperWordSet hints(hintWords());
        if (k.leaf() && k.tok.kind == T::Word && hints.containsUpperOf(k.tok.text)) {
            any = true;
            continue;
        }
        return false;
    }
    return any;
}

void dropHints(Seq &s)
{
    for (int i = 0; i < int(s.size()); ++i) {
        if (s[i].group != Node::Paren || !isHintGroup(s[i]))
            continue;
        int p = prevSig(s, i);
        if (p >= 0 && s[p].isWord(QLatin1StringView("WITH"))) {
            s.erase(s.begin() + i);
            s[p] = leafOf(T::Space, QStringLiteral(" "));
            i = p;
        } else if (p >= 0 && (s[p].is(T::Word) || s[p].is(T::Name)) && !isKeyword(s[p])) {
            // "T (nolock)" after a table name.
            s[i] = leafOf(T::Space, QStringLiteral(" "));
        }
    }
}

// ------------------------------------------------------------- leaf rules

bool isDbo(const Node &n) { return isNamePart(n) && n.tok.nameText().compare("dbo", Qt::CaseInsensitive) == 0; }

void leafRules(Seq &s, const Context &cx)
{
    for (int i = 0; i < int(s.size()); ++i) {
        Node &n = s[i];
        if (!n.leaf())
            continue;
        if (n.tok.kind == T::String) {
            if (!n.tok.text.startsWith(QLatin1Char('\'')))
                n.tok.text = n.tok.text.mid(1);  // N'..'
            continue;
        }
        if (n.tok.kind == T::Comment && n.tok.text.startsWith(QLatin1String("/*")) && n.tok.text.indexOf(QLatin1String("/*"), 2) > 0) {
            n.tok = {T::Space, QStringLiteral(" ")};  // SQLite ends a nested comment at its first */
            continue;
        }
        if (n.tok.kind == T::Name && n.tok.text.startsWith(QLatin1Char('[')) && n.tok.text.contains(QLatin1String("]]"))) {
            n.tok.text = quoteName(n.tok.nameText());  // SQLite's [...] has no escape for ]
            continue;
        }
        if (n.tok.kind == T::Variable) {
            const QString v = n.tok.text.toUpper();
            if (v == "@@IDENTITY")
                n.tok = {T::Word, "QV_IDENTITY()"};
            else if (v == "@@ROWCOUNT")
                n.tok = {T::Word, "QV_ROWCOUNT()"};
            else if (v == "@@TRANCOUNT")
                n.tok = {T::Word, "QV_TRANCOUNT()"};
            else if (v == "@@FETCH_STATUS")
                n.tok = {T::Word, "QV_FETCH_STATUS()"};
            else if (v == "@@CURSOR_ROWS")
                n.tok = {T::Word, "QV_CURSOR_ROWS()"};
            else if (v == "@@DATEFIRST" || v == "@@LANGUAGE")
                n.tok = {T::Word, v == "@@DATEFIRST" ? "QV_DATEFIRST()" : "QV_LANGUAGE()"};
            else if (v == "@@ERROR")
                n.tok = {T::Word, "QV_ERROR()"};
            else if (v == "@@SPID")
                n.tok = {T::Word, "QV_SPID()"};
            continue;
        }
        if (n.tok.isWord(QLatin1StringView("CURRENT_TIMESTAMP"))) {
            n.tok.text = "GETDATE()";
            continue;
        }
        if (n.tok.isWord(QLatin1StringView("SCOPE_IDENTITY"))) {
            int g = nextSig(s, i);
            if (g >= 0 && s[g].group == Node::Paren) {
                n.tok.text = "QV_SCOPE_IDENTITY";
                s[g].kids.clear();
            }
            continue;
        }
        if (!isNamePart(n))
            continue;
        int d1 = nextSig(s, i);
        if (d1 < 0 || !s[d1].is(T::Dot) || (i > 0 && prevSig(s, i) >= 0 && s[prevSig(s, i)].is(T::Dot)))
            continue;
        int m = nextSig(s, d1);
        if (m < 0)
            continue;
        // INFORMATION_SCHEMA.X and sys.objects -> the engine's catalog views.
        const QString first = n.tok.nameText().toUpper();
        if ((first == "INFORMATION_SCHEMA" || first == "SYS") && isNamePart(s[m])) {
            const QString second = s[m].tok.nameText().toUpper();
            QString target;
            if (first == "SYS" && second == "OBJECTS")
                target = "QV_SYSOBJECTS";
            else if (first == "SYS" && (second == "TABLES" || second == "VIEWS" || second == "COLUMNS"))
                target = "QV_SYS_" + second;
            else if (first == "INFORMATION_SCHEMA"
                     && (second == "TABLES" || second == "COLUMNS" || second == "VIEWS" || second == "ROUTINES"))
                target = "QV_INFORMATION_SCHEMA_" + second;
            if (!target.isEmpty()) {
                n.tok = {T::Word, target};
                s.erase(s.begin() + i + 1, s.begin() + m + 1);
            }
            continue;
        }
        if (isDbo(n)) {
            // dbo.T
            s.erase(s.begin() + i, s.begin() + d1 + 1);
            --i;
            continue;
        }
        // DB.dbo.T or DB..T
        int d2 = -1;
        if (s[m].is(T::Dot)) {
            d2 = m;
        } else if (isDbo(s[m])) {
            d2 = nextSig(s, m);
            if (d2 < 0 || !s[d2].is(T::Dot))
                continue;
        } else {
            continue;
        }
        int t = nextSig(s, d2);
        if (t < 0 || !isNamePart(s[t]))
            continue;
        const QString db = n.tok.nameText();
        if (db.compare(*cx.mainDb, Qt::CaseInsensitive) == 0) {
            s.erase(s.begin() + i, s.begin() + t);
            --i;
        } else {
            bool known = false;
            for (const QString &x : *cx.databases)
                known = known || x.compare(db, Qt::CaseInsensitive) == 0;
            if (!known)
                cx.databases->append(db);
            n.tok = {T::Name, quoteName(db)};
            s.erase(s.begin() + i + 1, s.begin() + t);
            s.insert(s.begin() + i + 1, leafOf(T::Dot, "."));
            ++i;
        }
    }
}

// --------------------------------------------------------- function rules

void functionRules(Seq &s)
{
    for (int i = 0; i < int(s.size()); ++i) {
        if (!s[i].is(T::Word))
            continue;
        int g = nextSig(s, i);
        if (g < 0 || s[g].group != Node::Paren)
            continue;
        const QString name = s[i].tok.text.toUpper();
        Seq &args = s[g].kids;
        if (name == "ISNULL") {
            s[i].tok.text = "IFNULL";
        } else if (name == "LEFT" || name == "RIGHT") {
            s[i].tok.text = "QV_" + name;
        } else if (name == "CONVERT" || name == "TRY_CONVERT") {
            size_t comma = 0;
            while (comma < args.size() && !args[comma].is(T::Comma))
                ++comma;
            if (comma == args.size())
                continue;
            const QString type = render(trimmedSeq(args, 0, comma)).simplified();
            args.erase(args.begin(), args.begin() + long(comma));
            args.insert(args.begin(), leafOf(T::String, QuoteSqlString(type)));
            {
                // the value, up to a style's comma
                size_t end = 2;
                while (end < args.size() && !args[end].is(T::Comma))
                    ++end;
                Seq value(args.begin() + 2, args.begin() + long(end));
                if (ExactLiteral(value)) {
                    args.erase(args.begin() + 2, args.begin() + long(end));
                    args.insert(args.begin() + 2, value.begin(), value.end());
                }
            }
            s[i].tok.text = name == "CONVERT" ? "QV_CONVERT" : "QV_TRY_CONVERT";
        } else if (name == "CAST" || name == "TRY_CAST") {
            int as = -1;
            for (int k = 0; k < int(args.size()); ++k)
                if (args[k].isWord(QLatin1StringView("AS")))
                    as = k;
            if (as < 0)
                continue;
            const QString type = render(trimmedSeq(args, size_t(as) + 1, args.size())).simplified();
            Seq expr = trimmedSeq(args, 0, size_t(as));
            ExactLiteral(expr);
            Seq out;
            out.push_back(leafOf(T::String, QuoteSqlString(type)));
            out.push_back(leafOf(T::Comma, ","));
            out.push_back(leafOf(T::Space, " "));
            out.insert(out.end(), expr.begin(), expr.end());
            args = std::move(out);
            s[i].tok.text = name == "CAST" ? "QV_CONVERT" : "QV_TRY_CONVERT";
        } else if (name == "DATEADD" || name == "DATEDIFF" || name == "DATEPART" || name == "DATENAME"
                   || name == "DATEDIFF_BIG" || name == "DATETRUNC" || name == "DATE_BUCKET") {
            int a = firstSig(args);
            if (a >= 0 && isNamePart(args[a]))
                args[a] = leafOf(T::String, QuoteSqlString(args[a].tok.nameText()));
        } else {
            builtinCallRule(name, s, i, g);
        }
    }
}

// ------------------------------------------------------------------ "+"

bool isMulOp(const Node &n) { return n.isOp(QLatin1StringView("*")) || n.isOp(QLatin1StringView("/")) || n.isOp(QLatin1StringView("%")); }

// Index past the primary that starts at i (a dotted name, a call, a group).
int primaryForward(const Seq &s, int i)
{
    if (i < 0 || i >= int(s.size()))
        return -1;
    const Node &n = s[i];
    if (n.group != Node::Leaf)
        return i;
    if (n.is(T::String) || n.is(T::Number) || n.is(T::Variable))
        return i;
    if (!isNamePart(n) || (isKeyword(n) && !n.isWord(QLatin1StringView("NULL"))))
        return -1;
    int end = i;
    for (;;) {
        int d = nextSig(s, end);
        if (d >= 0 && s[d].is(T::Dot)) {
            int x = nextSig(s, d);
            if (x >= 0 && (isNamePart(s[x]) || s[x].isOp(QLatin1StringView("*")))) {
                end = x;
                continue;
            }
        }
        break;
    }
    int g = nextSig(s, end);
    if (g >= 0 && s[g].group == Node::Paren)
        end = g;  // a function call
    return end;
}

int termForward(const Seq &s, int i)
{
    int k = i;
    while (k >= 0 && k < int(s.size()) && (s[k].isOp(QLatin1StringView("-")) || s[k].isOp(QLatin1StringView("~"))))
        k = nextSig(s, k);
    int end = primaryForward(s, k);
    if (end < 0)
        return -1;
    for (;;) {
        int op = nextSig(s, end);
        if (op < 0 || !isMulOp(s[op]))
            return end;
        int f = nextSig(s, op);
        while (f >= 0 && s[f].isOp(QLatin1StringView("-")))
            f = nextSig(s, f);
        int e = primaryForward(s, f);
        if (e < 0)
            return end;
        end = e;
    }
}

// Start of the primary ending at i.
int primaryBackward(const Seq &s, int i)
{
    const Node &n = s[i];
    int start = i;
    if (n.group == Node::Paren) {
        int f = prevSig(s, i);
        if (f >= 0 && isNamePart(s[f]) && !isKeyword(s[f]))
            start = f;  // a function call
        else
            return i;
    } else if (n.group == Node::Case || n.is(T::String) || n.is(T::Number) || n.is(T::Variable)) {
        return i;
    }
    for (;;) {
        int d = prevSig(s, start);
        if (d >= 0 && s[d].is(T::Dot)) {
            int x = prevSig(s, d);
            if (x >= 0 && isNamePart(s[x])) {
                start = x;
                continue;
            }
        }
        return start;
    }
}

int termBackward(const Seq &s, int i)
{
    int start = primaryBackward(s, i);
    for (;;) {
        int op = prevSig(s, start);
        if (op >= 0 && isMulOp(s[op])) {
            int x = prevSig(s, op);
            if (x >= 0 && endsOperand(s[x])) {
                start = primaryBackward(s, x);
                continue;
            }
        }
        if (op >= 0 && s[op].isOp(QLatin1StringView("-"))) {
            int x = prevSig(s, op);
            if (x < 0 || !endsOperand(s[x]))
                start = op;  // unary minus
        }
        return start;
    }
}

bool isBinaryPlus(const Seq &s, int i)
{
    if (!s[i].isOp(QLatin1StringView("+")))
        return false;
    int p = prevSig(s, i);
    return p >= 0 && endsOperand(s[p]);
}

bool singleLeaf(const Seq &s, int from, int to, T::Kind k)
{
    int a = from;
    while (a <= to && !s[a].significant())
        ++a;
    return a == to && s[a].is(k);
}

void plusRule(Seq &s)
{
    for (int i = 0; i < int(s.size()); ++i) {
        if (!isBinaryPlus(s, i))
            continue;
        int start = termBackward(s, prevSig(s, i));
        // a - b + c: the chain starts at a.
        for (;;) {
            int op = prevSig(s, start);
            if (op < 0 || !s[op].isOp(QLatin1StringView("-")))
                break;
            int x = prevSig(s, op);
            if (x < 0 || !endsOperand(s[x]))
                break;
            start = termBackward(s, x);
        }
        QString acc = render(s, size_t(start), size_t(prevSig(s, i) + 1)).trimmed();
        bool accIsText = singleLeaf(s, start, prevSig(s, i), T::String);
        bool accIsNumber = singleLeaf(s, start, prevSig(s, i), T::Number);
        int op = i;
        int end = prevSig(s, i);
        while (op >= 0 && (s[op].isOp(QLatin1StringView("+")) || s[op].isOp(QLatin1StringView("-")))) {
            int r = nextSig(s, op);
            int rEnd = termForward(s, r);
            if (rEnd < 0)
                break;
            const QString rhs = render(s, size_t(r), size_t(rEnd + 1)).trimmed();
            bool rText = singleLeaf(s, r, rEnd, T::String);
            bool rNumber = singleLeaf(s, r, rEnd, T::Number);
            if (s[op].isOp(QLatin1StringView("-"))) {
                acc = acc + " - " + rhs;
                accIsText = false;
            } else if (accIsText && rText) {
                acc = acc + " || " + rhs;
            } else if (accIsNumber && rNumber) {
                acc = acc + " + " + rhs;
            } else {
                // a (max) operand lifts the 8,000-character limit of the join
                const bool max = ContainsIgnoreCase(acc, QLatin1String("(max)'"))
                                 || ContainsIgnoreCase(rhs, QLatin1String("(max)'"));
                acc = "QV_ADD(" + acc + ", " + rhs + (max ? ", 1)" : ")");
                accIsText = false;
            }
            accIsNumber = accIsNumber && rNumber;
            end = rEnd;
            op = nextSig(s, rEnd);
        }
        if (end < i)
            continue;
        s.erase(s.begin() + start, s.begin() + end + 1);
        s.insert(s.begin() + start, leafOf(T::Word, accIsText ? "(" + acc + ")" : acc));
        i = start;
    }
}


} // namespace

namespace dialect::adaptation {

// Rules that read the statement as SQL Server does before any text changes:
// dates against datetime columns, the collation of text expressions.
void expressionRules(Seq &s, const Context &cx)
{
    DateLiteralRule(s, *cx.shapes);
    TypedConversionRule(s, *cx.shapes);
    AssignmentRule(s, *cx.shapes);
    DivisionRule(s, *cx.shapes);
    IntegerOverflowRule(s, *cx.shapes);
    IntegerAggregateRule(s, *cx.shapes);
    havingAliasRule(s, *cx.shapes, *cx.error);
    CollationRule(s);
}

void applyRules(Seq &s, const Context &cx, bool nested, bool firstIsValue)
{
    if (cx.subqueries) {
        const ScalarPlan plan = planScalarSubqueries(s, firstIsValue);
        for (size_t i = 0; i < s.size(); ++i)
            if (!s[i].leaf())
                applyRules(s[i].kids, cx, true, plan.marks[i] == ScalarPlan::ValueInside);
        checkScalarSubqueries(s, plan);  // before plusRule folds operands into text
    } else {
        for (Node &n : s)
            if (!n.leaf())
                applyRules(n.kids, cx, true);
    }
    dropHints(s);
    leafRules(s, cx);
    catalogRule(s);
    functionRules(s);
    topRule(s);
    plusRule(s);
    topTailRule(s, *cx.error, nested);
}

} // namespace dialect::adaptation

void SqlServerDialect::setMainDatabase(const QString &name)
{
    if (name.compare(mainDatabase_, Qt::CaseInsensitive) != 0)
        clearCache();
    mainDatabase_ = name;
}

SqlServerDialect::SqlServerDialect() : inserts_(std::make_unique<dialect::InsertTemplates>()) {}
SqlServerDialect::~SqlServerDialect() = default;

void SqlServerDialect::clearCache()
{
    cache_.clear();
    inserts_->clear();
    last_.reset();
    lastText_.clear();
}

QStringList SqlServerDialect::viewWriteTriggers(const QString &createView) const
{
    return dialect::viewWriteTriggerList(dialect::snippet(createView), shapes_);
}

size_t SqlServerDialect::insertShapes() const { return inserts_->size(); }
size_t SqlServerDialect::insertsFromShapes() const { return inserts_->used(); }

namespace {

bool wordAt(const std::vector<SqlTokenView> &toks, size_t k, const char *w)
{
    return k < toks.size() && toks[k].kind == T::Word && EqualsIgnoreCase(toks[k].text, QLatin1StringView(w));
}

// The first word of a statement a script of rows may hold.
bool startsPlainStatement(const std::vector<SqlTokenView> &toks, size_t k)
{
    return wordAt(toks, k, "INSERT") || wordAt(toks, k, "BEGIN") || wordAt(toks, k, "COMMIT")
           || wordAt(toks, k, "ROLLBACK") || wordAt(toks, k, "SET");
}

// Words that begin a statement: never a transaction's name.
bool statementWord(QStringView w)
{
    static const char *const words[] = {"INSERT", "UPDATE", "DELETE", "SELECT", "BEGIN", "COMMIT", "ROLLBACK", "SAVE",
                                        "SET", "IF", "ELSE", "WHILE", "EXEC", "EXECUTE", "DECLARE", "PRINT", "CREATE",
                                        "DROP", "ALTER", "TRUNCATE", "WITH", "MERGE", "RETURN", "GOTO", "RAISERROR",
                                        "THROW", "USE", "GRANT", "REVOKE", "DENY", "END", "GO", "WAITFOR", "BREAK",
                                        "CONTINUE", "OPEN", "CLOSE", "FETCH", "DEALLOCATE", "BULK", "DBCC", "KILL",
                                        "RESTORE", "BACKUP", "CHECKPOINT", "READTEXT", "WRITETEXT", "UPDATETEXT"};
    for (const char *x : words)
        if (EqualsIgnoreCase(w, QLatin1StringView(x)))
            return true;
    return false;
}

// A statement of a script of rows read from toks at i: an INSERT ... VALUES
// of literals (r), or one of the script's own transaction steps (BEGIN
// TRAN[SACTION] [name], COMMIT or ROLLBACK [TRAN[SACTION] [name] | WORK])
// or SET NOCOUNT ON|OFF, an optional ";" after it. Blanks and comments
// before it are passed over; `first` is the token after them, `next` the
// one past the statement. Short: the tokens end inside it or right after
// it while more may follow (whole false). Other: anything else.
enum class PlainRead { Insert, Step, None, Short, Other };

PlainRead readPlainAt(const std::vector<SqlTokenView> &toks, size_t i, bool whole, dialect::InsertReading &r,
                      size_t &first, size_t &next)
{
    const size_t to = toks.size();
    const PlainRead ranOut = whole ? PlainRead::Other : PlainRead::Short;
    while (i < to && (toks[i].kind == T::Space || toks[i].kind == T::Comment)) {
        if (toks[i].kind == T::Comment && i + 1 == to && SqlToken{T::Comment, toks[i].text.toString()}.unterminated()) {
            first = i;
            return ranOut;  // a comment the piece cut
        }
        ++i;
    }
    first = i;
    if (i >= to)
        return PlainRead::None;
    if (wordAt(toks, i, "INSERT")) {
        switch (dialect::ReadInsertAt(toks, i, whole, r, next)) {
        case dialect::InsertRead::Insert:
            return PlainRead::Insert;
        case dialect::InsertRead::Short:
            return PlainRead::Short;
        default:
            return PlainRead::Other;
        }
    }
    // The next token past blanks (to when none); a comment ends the reading.
    bool comment = false;
    const auto sig = [&](size_t k) {
        while (k < to && toks[k].kind == T::Space)
            ++k;
        comment = k < to && toks[k].kind == T::Comment;
        return k;
    };
    size_t k = sig(i + 1);
    bool named = false;  // TRAN[SACTION]: a name may follow
    if (wordAt(toks, i, "SET")) {
        if (!wordAt(toks, k, "NOCOUNT"))
            return k >= to ? ranOut : PlainRead::Other;
        k = sig(k + 1);
        if (!wordAt(toks, k, "ON") && !wordAt(toks, k, "OFF"))
            return k >= to ? ranOut : PlainRead::Other;
        k = sig(k + 1);
    } else if (wordAt(toks, i, "BEGIN")) {
        if (!wordAt(toks, k, "TRAN") && !wordAt(toks, k, "TRANSACTION"))
            return k >= to ? ranOut : PlainRead::Other;
        named = true;
        k = sig(k + 1);
    } else if (wordAt(toks, i, "COMMIT") || wordAt(toks, i, "ROLLBACK")) {
        if (wordAt(toks, k, "TRAN") || wordAt(toks, k, "TRANSACTION")) {
            named = true;
            k = sig(k + 1);
        } else if (wordAt(toks, k, "WORK")) {
            k = sig(k + 1);
        }
    } else {
        return PlainRead::Other;
    }
    if (comment)
        return PlainRead::Other;
    if (named && k < to
        && (toks[k].kind == T::Name || (toks[k].kind == T::Word && !statementWord(toks[k].text)))) {
        k = sig(k + 1);
        if (comment)
            return PlainRead::Other;
    }
    if (k >= to)
        return whole ? (next = to, PlainRead::Step) : PlainRead::Short;  // a name or a ";" may follow
    if (toks[k].kind == T::Semicolon) {
        next = k + 1;
        return PlainRead::Step;
    }
    if (!startsPlainStatement(toks, k))
        return PlainRead::Other;
    next = k;
    return PlainRead::Step;
}

// Words of the query forms, or SELECT (as a name, it would tell a
// subquery): the batch's other rules are needed.
bool needsBatchRules(const std::vector<SqlTokenView> &toks)
{
    for (size_t k = 0; k < toks.size(); ++k)
        if (toks[k].kind == T::Word
            && (queryWordOf(toks, k) != 0 || EqualsIgnoreCase(toks[k].text, QLatin1StringView("SELECT"))))
            return true;
    return false;
}

// The text's first word begins a statement of a script of rows, or a
// comment comes first: told before any tokenizing.
bool mayBePlainRows(const QString &text)
{
    qsizetype k = 0;
    while (k < text.size() && text[k].isSpace())
        ++k;
    const QStringView t = QStringView(text).mid(k);
    for (const char *w : {"INSERT", "BEGIN", "COMMIT", "ROLLBACK", "SET"})
        if (t.startsWith(QLatin1StringView(w), Qt::CaseInsensitive))
            return true;
    return t.startsWith(u"--") || t.startsWith(u"/*");
}

} // namespace

qsizetype SqlServerDialect::plainRowsCut(QStringView text, bool whole)
{
    const std::vector<SqlTokenView> toks = TokenizeSqlViews(text);
    if (needsBatchRules(toks))
        return -1;
    const QChar *base = text.data();
    qsizetype cut = 0;
    dialect::InsertReading r;
    for (size_t i = 0;;) {
        size_t first = 0, next = 0;
        switch (readPlainAt(toks, i, whole, r, first, next)) {
        case PlainRead::Other:
            return -1;
        case PlainRead::None:
            return whole ? text.size() : cut;
        case PlainRead::Short:
            return cut;
        case PlainRead::Insert:
        case PlainRead::Step:
            break;
        }
        i = next;
        // The statement's line ends with it: the next line may start a piece.
        if (i < toks.size() && toks[i].kind == T::Space) {
            const qsizetype nl = toks[i].text.indexOf(QLatin1Char('\n'));
            if (nl >= 0)
                cut = toks[i].text.data() - base + nl + 1;
        } else if (i >= toks.size()) {
            cut = text.size();
        }
    }
}

bool SqlServerDialect::adaptInserts(const QString &batch, dialect::InsertTemplates &inserts,
                                    std::vector<DialectStatement> &out, QSet<QString> *checkShapes) const
{
    if (batch.size() < 64 || !mayBePlainRows(batch) || batch.contains(QChar(u'\0')))
        return false;
    std::vector<DialectStatement> made;
    size_t rows = 0, statements = 0;
    // Read in pieces of some thousand lines, cut at a line's end: the
    // tokens of a long script are never all held at once. A statement the
    // piece cuts is read again at the head of the next, larger if need be.
    constexpr qsizetype kPiece = 1 << 16;
    qsizetype pos = 0, piece = kPiece;
    while (pos < batch.size()) {
        qsizetype end = pos + piece;
        if (end < batch.size()) {
            const qsizetype line = batch.indexOf(QLatin1Char('\n'), end);
            end = line < 0 ? batch.size() : line + 1;
        }
        end = std::min(end, batch.size());
        const bool whole = end == batch.size();
        const std::vector<SqlTokenView> toks = TokenizeSqlViews(QStringView(batch).mid(pos, end - pos));
        // Nothing that asks for the batch's other rules; variables, labels,
        // comments inside a statement and unclosed tokens the reading refuses.
        if (needsBatchRules(toks))
            return false;
        qsizetype restart = end;
        for (size_t i = 0;;) {
            dialect::InsertReading r;
            size_t first = 0, next = 0;
            const PlainRead got = readPlainAt(toks, i, whole, r, first, next);
            if (got == PlainRead::Other)
                return false;
            if (got == PlainRead::None)
                break;
            if (got == PlainRead::Short) {
                restart = pos + (first < toks.size() ? toks[first].text.data() - toks.front().text.data() : end - pos);
                break;
            }
            i = next;
            ++statements;
            QString text;
            if (got == PlainRead::Insert) {
                ++rows;
                if (checkShapes) {
                    if (checkShapes->contains(r.key))
                        continue;
                    checkShapes->insert(r.key);
                }
                made.emplace_back();
                const auto found = inserts.find(r, made.back());
                if (found == dialect::InsertTemplates::Found::Adapted)
                    continue;
                made.pop_back();
                text = r.text.toString();
                // The statement alone: the batch has nothing else its rules
                // would read (no variables, labels, subqueries, tables made
                // before it).
                AdaptedText alone = adaptUncached(text, false, nullptr);
                if (!alone.databases.isEmpty())
                    return false;  // an attachment to make: read as a whole batch
                if (found == dialect::InsertTemplates::Found::Unknown && alone.statements.size() == 1)
                    alone.statements.front().shape = inserts.learn(r, text, alone, shapes_);
                for (DialectStatement &d : alone.statements)
                    made.push_back(std::move(d));
                continue;
            }
            // A transaction step or SET NOCOUNT: as the batch's reading makes it.
            const QChar *from = toks[first].text.data();
            const SqlTokenView &last = toks[next - 1];
            text = QStringView(from, last.text.data() + last.text.size() - from).toString();
            AdaptedText alone = adaptUncached(text, false, nullptr);
            for (DialectStatement &d : alone.statements)
                made.push_back(std::move(d));
        }
        piece = restart == pos ? piece * 2 : kPiece;  // one statement longer than the piece
        pos = restart;
    }
    if (rows < 1 || statements < 2)
        return false;
    if (out.empty())
        out = std::move(made);
    else
        out.insert(out.end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
    return true;
}

bool SqlServerDialect::adaptPartToCheck(const QString &text, AdaptedText &out) const
{
    QSet<QString> shapes;
    return adaptInserts(text, *inserts_, out.statements, &shapes);
}

std::shared_ptr<const AdaptedText> SqlServerDialect::adaptPart(const QString &text)
{
    return std::make_shared<const AdaptedText>(adaptUncached(text, false, inserts_.get()));
}

AdaptedText SqlServerDialect::adaptUncached(const QString &text, bool procedureBody,
                                            dialect::InsertTemplates *inserts, QSet<QString> *checkShapes) const
{
    AdaptedText out;
    DialectError error;
    Context cx{&mainDatabase_, &out.databases, &error, &shapes_};
    cx.procedureBody = procedureBody;
    for (const QString &batch : splitGo(text)) {
        // A script's rows, one INSERT of literals after another: each by its
        // shape, with no tree of the whole batch (nor a copy of its tokens).
        // Nothing of the batches before reaches them: no variables or
        // cursors to end, no table made.
        if (inserts && !procedureBody && cx.variables.isEmpty() && !cx.cursors && cx.made.empty()
            && cx.overlays.empty() && adaptInserts(batch, *inserts, out.statements, checkShapes))
            continue;
        std::vector<SqlToken> toks = TokenizeSql(batch);
        if (nestingOf(toks) > kMaxNesting) {
            // The rules recurse by nesting level: refuse before the stack runs out.
            DialectStatement d;
            d.kind = DialectStatement::Fail;
            d.error = 191;
            d.sql = QStringLiteral("Some part of your SQL statement is nested too deeply. Rewrite the query or break "
                                   "it up into smaller queries.");
            out.statements.push_back(d);
            continue;
        }
        if (const DialectError unbalanced = unbalancedError(toks); unbalanced.number != 0) {
            DialectStatement d;
            d.kind = DialectStatement::Fail;
            d.error = unbalanced.number;
            d.sql = unbalanced.message;
            out.statements.push_back(d);
            continue;
        }
        if (!cx.variables.isEmpty() || cx.cursors) {
            // the batch ended at a GO line: so did its variables and local cursors
            cx.variables.clear();
            cx.cursors = false;
            DialectStatement end;
            end.kind = DialectStatement::EndBatch;
            out.statements.push_back(end);
        }
        cx.usesVariables = false;
        cx.queryWords = 0;
        for (size_t k = 0; k < toks.size(); ++k) {
            const SqlToken &t = toks[k];
            if (t.kind == T::Word)
                cx.queryWords |= queryWordOf(toks, k);
            else if (t.kind == T::Variable && !t.text.startsWith(QLatin1String("@@")))
                cx.usesVariables = true;
        }
        cx.subqueries = false;
        for (size_t t = 0; t + 1 < toks.size() && !cx.subqueries; ++t)
            if (toks[t].kind == T::LParen) {
                size_t n = t + 1;
                while (n < toks.size() && !toks[n].significant())
                    ++n;
                cx.subqueries = n < toks.size() && toks[n].isWord(QLatin1StringView("SELECT"));
            }
        // GOTO's labels "name:" start statements
        cx.labels = batch.contains(QLatin1Char(':')) && std::any_of(toks.begin(), toks.end(), [](const SqlToken &t) {
            return t.kind == T::Op && t.text.size() == 1 && t.text[0] == QLatin1Char(':');
        });
        Seq tree = buildTree(std::move(toks));
        if (batch.contains(QChar(u'\0')))
            nulRule(tree);
        valueFormsRule(tree);
        if (cx.queryWords & Apply)
            applyRule(tree);
        if (cx.queryWords & Pivot)
            pivotRule(tree);
        if (cx.queryWords & ValuesTable)
            valuesTableRule(tree);
        dropHints(tree);
        // A long batch (a script of thousands of statements) holds about one
        // statement for every dozen nodes of its top level: room made for
        // them at once is not moved again and again as the list grows.
        if (tree.size() > 4096)
            out.statements.reserve(out.statements.size() + tree.size() / 8);
        parseStatements(tree, cx, out.statements);
    }
    return out;
}

std::shared_ptr<const AdaptedText> SqlServerDialect::adaptProcedure(const QString &text)
{
    const QString key = QStringLiteral("\x01procedure\n") + text;
    auto it = cache_.constFind(key);
    if (it != cache_.constEnd())
        return it.value();
    auto a = std::make_shared<const AdaptedText>(adaptUncached(text, true, nullptr));
    if (cache_.size() >= 2000)
        cache_.clear();
    cache_.insert(key, a);
    return a;
}

std::shared_ptr<const AdaptedText> SqlServerDialect::adapt(const QString &text)
{
    if (last_ && text.size() == lastText_.size() && (text.constData() == lastText_.constData() || text == lastText_))
        return last_;
    auto it = cache_.constFind(text);
    if (it != cache_.constEnd()) {
        lastText_ = it.key();
        last_ = it.value();
        return last_;
    }
    // One INSERT of literals: its shape's template, if there is one.
    dialect::InsertReading reading;
    auto found = dialect::InsertTemplates::Found::Refused;
    if (dialect::ReadOneInsert(text, reading)) {
        auto one = std::make_shared<AdaptedText>();
        one->statements.emplace_back();
        found = inserts_->find(reading, one->statements.back());
        if (found == dialect::InsertTemplates::Found::Adapted) {
            // not kept by its text: a script's rows come once each
            lastText_ = text;
            last_ = one;
            return last_;
        }
    }
    auto a = std::make_shared<const AdaptedText>(adaptUncached(text, false, inserts_.get()));
    if (found == dialect::InsertTemplates::Found::Unknown)
        inserts_->learn(reading, text, *a, shapes_);
    if (cache_.size() >= 2000)
        cache_.clear();
    cache_.insert(text, a);
    lastText_ = text;
    last_ = a;
    return a;
}

} // namespace ado
