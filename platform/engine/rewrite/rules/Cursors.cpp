#include "platform/engine/rewrite/rules/Cursors.h"

namespace ado::dialect {

namespace {

constexpr QLatin1StringView W(const char *w) { return QLatin1StringView(w); }

bool anyWord(const Node &n, std::initializer_list<const char *> words)
{
    if (!n.is(T::Word))
        return false;
    for (const char *w : words)
        if (n.tok.isWord(W(w)))
            return true;
    return false;
}

bool isCursorName(const Seq &s, int k) { return k >= 0 && (s[k].is(T::Word) || s[k].is(T::Name)) && !isKeyword(s[k]); }

bool syntax(const Seq &s, int k, DialectError &error)
{
    QString near = QStringLiteral("end of statement");
    if (k >= 0 && k < int(s.size()))
        near = s[k].leaf() ? s[k].tok.text : (s[k].group == Node::Paren ? QStringLiteral("(") : QStringLiteral("CASE"));
    if (error.number == 0)
        error = {102, QStringLiteral("Incorrect syntax near '%1'.").arg(near)};
    return false;
}

bool readDeclare(const Seq &part, CursorStep *step, CursorTexts *texts, DialectError &error)
{
    int k = nextSig(part, firstSig(part));
    step->name = part[k].tok.nameText();
    bool iso = false, forwardOnly = false;
    for (k = nextSig(part, k); k >= 0 && anyWord(part[k], {"INSENSITIVE", "SCROLL"}); k = nextSig(part, k)) {
        iso = true;
        if (part[k].isWord(W("SCROLL")))
            step->scroll = true;
        else
            step->isStatic = true;
    }
    k = nextSig(part, k);  // past CURSOR
    for (; k >= 0 && !part[k].isWord(W("FOR")); k = nextSig(part, k)) {
        const Node &o = part[k];
        if (iso || !o.is(T::Word))
            return syntax(part, k, error);
        if (o.isWord(W("LOCAL")))
            step->local = true;
        else if (o.isWord(W("GLOBAL")))
            step->local = false;
        else if (anyWord(o, {"FORWARD_ONLY", "FAST_FORWARD"}))
            forwardOnly = true;
        else if (o.isWord(W("SCROLL")) || o.isWord(W("DYNAMIC")))
            step->scroll = true;
        else if (anyWord(o, {"STATIC", "KEYSET"}))
            step->scroll = step->isStatic = true;
        else if (!anyWord(o, {"READ_ONLY", "SCROLL_LOCKS", "OPTIMISTIC", "TYPE_WARNING"}))
            return syntax(part, k, error);
    }
    if (forwardOnly)
        step->scroll = false;
    const int query = nextSig(part, k);
    if (k < 0 || !isWordAt(part, query, W("SELECT")))
        return syntax(part, k < 0 ? -1 : query, error);
    // FOR READ ONLY / FOR UPDATE [OF ...] ends the query
    int end = int(part.size());
    for (int f = query; f >= 0; f = nextSig(part, f)) {
        const int w = nextSig(part, f);
        if (part[f].isWord(W("FOR")) && w >= 0 && anyWord(part[w], {"READ", "UPDATE"})) {
            end = f;
            break;
        }
    }
    texts->queryFrom = query;
    texts->queryTo = end;
    return true;
}

bool readFetch(const Seq &part, const BatchVariableTypes &vars, CursorStep *step, CursorTexts *texts,
               DialectError &error)
{
    int k = nextSig(part, firstSig(part));
    step->fetch = QStringLiteral("NEXT");
    if (k >= 0 && anyWord(part[k], {"NEXT", "PRIOR", "FIRST", "LAST", "ABSOLUTE", "RELATIVE"})) {
        step->fetch = part[k].tok.text.toUpper();
        const bool counted = step->fetch == QLatin1String("ABSOLUTE") || step->fetch == QLatin1String("RELATIVE");
        int from = nextSig(part, k);
        if (counted) {
            int n = from;
            while (n >= 0 && !part[n].isWord(W("FROM")))
                n = nextSig(part, n);
            if (n < 0 || n == from)
                return syntax(part, from, error);
            texts->offset = QStringLiteral("SELECT ") + render(part, size_t(from), size_t(n)).trimmed();
            from = n;
        }
        if (!isWordAt(part, from, W("FROM")))
            return syntax(part, from, error);
        k = nextSig(part, from);
    } else if (isWordAt(part, k, W("FROM"))) {
        k = nextSig(part, k);
    }
    if (isWordAt(part, k, W("GLOBAL")) && isCursorName(part, nextSig(part, k))) {
        step->global = true;
        k = nextSig(part, k);
    }
    if (!isCursorName(part, k))
        return syntax(part, k, error);
    step->name = part[k].tok.nameText();
    k = nextSig(part, k);
    if (k < 0)
        return true;
    if (!part[k].isWord(W("INTO")))
        return syntax(part, k, error);
    QStringList calls;
    for (k = nextSig(part, k); k >= 0; k = nextSig(part, k)) {
        if (!part[k].is(T::Variable) || part[k].tok.text.startsWith(QLatin1String("@@")))
            return syntax(part, k, error);
        const QString name = part[k].tok.text.toUpper();
        const auto it = vars.constFind(name);
        if (it == vars.constEnd()) {
            if (error.number == 0)
                error = {137, QStringLiteral("Must declare the scalar variable \"%1\".").arg(part[k].tok.text)};
            return false;
        }
        calls << VariableAssignment(name, QStringLiteral("QV_FETCHED(%1)").arg(calls.size() + 1), *it);
        k = nextSig(part, k);
        if (k < 0)
            break;
        if (!part[k].is(T::Comma))
            return syntax(part, k, error);
    }
    if (calls.isEmpty())
        return syntax(part, -1, error);
    step->into = int(calls.size());
    texts->assign = QStringLiteral("SELECT ") + calls.join(QStringLiteral(", "));
    return true;
}

} // namespace

QStringList variablesIn(const Seq &s, int from, int to)
{
    QStringList out;
    for (int k = from; k < to && k < int(s.size()); ++k) {
        const Node &n = s[k];
        if (!n.leaf()) {
            for (const QString &v : variablesIn(n.kids, 0, int(n.kids.size())))
                if (!out.contains(v))
                    out << v;
        } else if (n.is(T::Variable) && !n.tok.text.startsWith(QLatin1String("@@"))
                   && !out.contains(n.tok.text.toUpper())) {
            out << n.tok.text.toUpper();
        }
    }
    return out;
}

bool isCursorStatement(const Seq &s, int i)
{
    const Node &n = s[i];
    if (!n.is(T::Word))
        return false;
    if (anyWord(n, {"OPEN", "FETCH", "CLOSE", "DEALLOCATE"}))
        return true;
    if (!n.isWord(W("DECLARE")))
        return false;
    int k = nextSig(s, i);
    if (!isCursorName(s, k))
        return false;
    for (k = nextSig(s, k); k >= 0 && anyWord(s[k], {"INSENSITIVE", "SCROLL"});)
        k = nextSig(s, k);
    return isWordAt(s, k, W("CURSOR"));
}

bool readCursorStatement(const Seq &part, const BatchVariableTypes &vars, CursorStep *step, CursorTexts *texts,
                         DialectError &error)
{
    const int first = firstSig(part);
    const Node &verb = part[first];
    if (verb.isWord(W("DECLARE"))) {
        step->op = CursorStep::Declare;
        return readDeclare(part, step, texts, error);
    }
    if (verb.isWord(W("FETCH"))) {
        step->op = CursorStep::Fetch;
        return readFetch(part, vars, step, texts, error);
    }
    step->op = verb.isWord(W("OPEN"))    ? CursorStep::Open
               : verb.isWord(W("CLOSE")) ? CursorStep::Close
                                         : CursorStep::Deallocate;
    int k = nextSig(part, first);
    if (isWordAt(part, k, W("GLOBAL")) && isCursorName(part, nextSig(part, k))) {
        step->global = true;
        k = nextSig(part, k);
    }
    if (!isCursorName(part, k))
        return syntax(part, k, error);  // a cursor variable (@c) too: the engine holds none
    step->name = part[k].tok.nameText();
    if (nextSig(part, k) >= 0)
        return syntax(part, nextSig(part, k), error);
    return true;
}

} // namespace ado::dialect
