// CREATE / ALTER / DROP PROCEDURE and EXEC read from the batch's tree.
#include "platform/engine/rewrite/rules/Procedures.h"

#include "platform/engine/rewrite/rules/Forms.h"

namespace ado::dialect {

namespace {

constexpr QLatin1StringView W(const char *w) { return QLatin1StringView(w); }

bool isProcWord(const Seq &s, int k) { return isWordAt(s, k, W("PROC")) || isWordAt(s, k, W("PROCEDURE")); }

// The name at k (dbo.p, [p]): its last part, and the index past it.
QString nameAt(const Seq &s, int k, int *past)
{
    QString name;
    while (k >= 0 && (isNamePart(s[k]) || s[k].is(T::Dot)) && !s[k].isWord(W("AS")) && !s[k].isWord(W("WITH"))) {
        if (!s[k].is(T::Dot))
            name = s[k].tok.nameText();
        k = nextSig(s, k);
    }
    *past = k;
    return name;
}

// Top-level pieces of s between commas, as index ranges [from, to).
std::vector<std::pair<int, int>> pieces(const Seq &s, int from, int to)
{
    std::vector<std::pair<int, int>> out;
    int start = from;
    for (int k = from; k <= to; ++k)
        if (k == to || s[k].is(T::Comma)) {
            out.emplace_back(start, k);
            start = k + 1;
        }
    return out;
}

} // namespace

// CREATE [OR ALTER] FUNCTION f (@a type, ...) RETURNS TABLE AS RETURN [(]
// query [)] -> CreateProc, parts {name, parameters, query, how, "FUNCTION"};
// another function's form is refused, said so.
bool readFunction(const Seq &s, int k, const QString &how, DialectStatement &d)
{
    int past = -1;
    const QString name = nameAt(s, nextSig(s, k), &past);
    d.kind = DialectStatement::Fail;
    d.error = 102;
    if (name.isEmpty() || past < 0 || s[past].group != Node::Paren) {
        d.sql = QStringLiteral("Incorrect syntax near '%1'.").arg(name.isEmpty() ? s[k].tok.text : name);
        return true;
    }
    const int returns = nextSig(s, past);
    int table = nextSig(s, returns);
    if (!isWordAt(s, returns, W("RETURNS")) || !isWordAt(s, table, W("TABLE"))) {
        d.sql = QStringLiteral("Incorrect syntax near 'RETURNS'. Of the functions, only inline table-valued ones "
                               "(RETURNS TABLE AS RETURN SELECT ...) are available on this database.");
        return true;
    }
    int as = nextSig(s, table);
    while (as >= 0 && !s[as].isWord(W("AS")))
        as = nextSig(s, as);  // WITH SCHEMABINDING ...
    const int ret = nextSig(s, as);
    if (as < 0 || !isWordAt(s, ret, W("RETURN")) || nextSig(s, ret) < 0) {
        d.sql = QStringLiteral("Incorrect syntax near 'AS'. An inline function's body is RETURN and its SELECT.");
        return true;
    }
    const int q = nextSig(s, ret);
    QString query;
    int after = nextSig(s, q);
    while (after >= 0 && s[after].is(T::Semicolon))
        after = nextSig(s, after);
    if (s[q].group == Node::Paren && after < 0)
        query = render(s[q].kids).trimmed();
    else
        query = render(trimmedSeq(s, size_t(q), s.size())).trimmed();
    d.kind = DialectStatement::CreateProc;
    d.error = 0;
    d.changesSchema = true;
    d.parts = {name, render(s[past].kids).trimmed(), query, how, QStringLiteral("FUNCTION")};
    return true;
}

bool readProcedure(const Seq &s, int i, DialectStatement &d)
{
    int k = nextSig(s, i);
    QString how = s[i].tok.text.toUpper();
    if (how == "CREATE" && isWordAt(s, k, W("OR")) && isWordAt(s, nextSig(s, k), W("ALTER"))) {
        how = QStringLiteral("OR ALTER");
        k = nextSig(s, nextSig(s, k));
    }
    if ((how == "CREATE" || how == "ALTER" || how == "OR ALTER") && isWordAt(s, k, W("FUNCTION")))
        return readFunction(s, k, how, d);
    if ((how != "CREATE" && how != "ALTER" && how != "OR ALTER") || !isProcWord(s, k))
        return false;
    int past = -1;
    const QString name = nameAt(s, nextSig(s, k), &past);
    int as = past;
    while (as >= 0 && !s[as].isWord(W("AS")))
        as = nextSig(s, as);
    d.kind = DialectStatement::CreateProc;
    d.changesSchema = true;
    if (name.isEmpty() || as < 0) {
        d.kind = DialectStatement::Fail;
        d.error = 102;
        d.sql = QStringLiteral("Incorrect syntax near '%1'.").arg(name.isEmpty() ? s[k].tok.text : name);
        return true;
    }
    // WITH RECOMPILE / ENCRYPTION / EXECUTE AS ...: nothing the engine keeps
    int end = as;
    for (int w = past; w >= 0 && w < as; w = nextSig(s, w))
        if (s[w].isWord(W("WITH"))) {
            end = w;
            break;
        }
    QString params = past >= 0 && past < end ? render(trimmedSeq(s, size_t(past), size_t(end))).trimmed() : QString();
    if (params.startsWith(QLatin1Char('(')) && params.endsWith(QLatin1Char(')')))
        params = params.mid(1, params.size() - 2);
    d.parts = {name, params, render(trimmedSeq(s, size_t(as) + 1, s.size())).trimmed(), how};
    return true;
}

bool dropProcedure(const Seq &part, DialectStatement &d)
{
    const int drop = firstSig(part);
    int k = nextSig(part, drop);
    const bool function = isWordAt(part, k, W("FUNCTION"));
    if (!isWordAt(part, drop, W("DROP")) || (!isProcWord(part, k) && !function))
        return false;
    k = nextSig(part, k);
    QString ifExists;
    if (isWordAt(part, k, W("IF")) && isWordAt(part, nextSig(part, k), W("EXISTS"))) {
        ifExists = QStringLiteral("IF");
        k = nextSig(part, nextSig(part, k));
    }
    int past = -1;
    d.kind = DialectStatement::DropProc;
    d.changesSchema = true;
    d.parts = {nameAt(part, k, &past), ifExists};
    if (function)
        d.parts << QString() << QString() << QStringLiteral("FUNCTION");
    return true;
}

bool execStatement(Seq &part, DialectStatement &d, DialectError &error)
{
    const int exec = firstSig(part);
    if (!isWordAt(part, exec, W("EXEC")) && !isWordAt(part, exec, W("EXECUTE")))
        return false;
    int k = nextSig(part, exec);
    QString rc;
    if (k >= 0 && part[k].is(T::Variable) && nextSig(part, k) >= 0 && part[nextSig(part, k)].isOp(W("="))) {
        rc = part[k].tok.text.toUpper();
        k = nextSig(part, nextSig(part, k));
    }
    if (rc.isEmpty() && k >= 0 && part[k].group == Node::Paren) {
        // EXEC ('text' + @v ...): the text a batch of its own runs, no name
        const int after = nextSig(part, k);
        if (after >= 0 || part[k].kids.empty()) {
            error.number = 102;
            error.message = QStringLiteral("Incorrect syntax near '%1'.")
                                .arg(after >= 0 ? part[after].tok.text : QStringLiteral(")"));
            return true;
        }
        d.kind = DialectStatement::Exec;
        d.parts = {QString(), QString()};
        Seq text = part[k].kids;
        part = snippet(QStringLiteral("SELECT "));
        part.insert(part.end(), text.begin(), text.end());
        return true;
    }
    if (k < 0 || !isNamePart(part[k]))
        return false;  // EXEC @name: not a procedure of the engine's
    int past = -1;
    const QString name = nameAt(part, k, &past);
    d.kind = DialectStatement::Exec;
    d.parts = {name, rc};
    QStringList values;
    if (past >= 0) {
        for (const auto &[from, to] : pieces(part, past, int(part.size()))) {
            std::vector<int> sig;
            for (int j = from; j < to; ++j)
                if (part[j].significant())
                    sig.push_back(j);
            if (sig.empty()) {
                error.number = 102;
                error.message = QStringLiteral("Incorrect syntax near ','.");
                return true;
            }
            QString param, out;
            size_t first = 0, last = sig.size();
            if (sig.size() >= 3 && part[sig[0]].is(T::Variable) && part[sig[1]].isOp(W("="))) {
                param = part[sig[0]].tok.text.toUpper();
                first = 2;
            }
            if (last - first >= 2 && (part[sig[last - 1]].isWord(W("OUTPUT")) || part[sig[last - 1]].isWord(W("OUT")))) {
                --last;
                if (last - first == 1 && part[sig[first]].is(T::Variable))
                    out = part[sig[first]].tok.text.toUpper();
            }
            values << render(trimmedSeq(part, size_t(sig[first]), size_t(sig[last - 1]) + 1)).trimmed();
            d.parts << param << out;
        }
    }
    part = values.isEmpty() ? Seq{} : snippet("SELECT " + values.join(QStringLiteral(", ")));
    return true;
}

std::vector<ProcedureParameter> procedureParameters(const QString &text)
{
    std::vector<ProcedureParameter> out;
    const Seq s = snippet(text);
    for (const auto &[from, to] : pieces(s, 0, int(s.size()))) {
        std::vector<int> sig;
        for (int j = from; j < to; ++j)
            if (s[j].significant())
                sig.push_back(j);
        if (sig.size() < 2 || !s[sig[0]].is(T::Variable))
            continue;
        ProcedureParameter p;
        p.name = s[sig[0]].tok.text.toUpper();
        size_t k = 1;
        if (s[sig[k]].isWord(W("AS")))
            ++k;
        size_t typeEnd = k;
        while (typeEnd < sig.size() && !s[sig[typeEnd]].isOp(W("=")) && !s[sig[typeEnd]].isWord(W("OUTPUT"))
               && !s[sig[typeEnd]].isWord(W("OUT")) && !s[sig[typeEnd]].isWord(W("READONLY")))
            ++typeEnd;
        if (typeEnd == k)
            continue;
        p.type = render(trimmedSeq(s, size_t(sig[k]), size_t(sig[typeEnd - 1]) + 1)).trimmed();
        size_t rest = typeEnd;
        if (rest < sig.size() && s[sig[rest]].isOp(W("="))) {
            size_t valueEnd = rest + 1;
            while (valueEnd < sig.size() && !s[sig[valueEnd]].isWord(W("OUTPUT")) && !s[sig[valueEnd]].isWord(W("OUT")))
                ++valueEnd;
            if (valueEnd > rest + 1)
                p.defaultValue = render(trimmedSeq(s, size_t(sig[rest + 1]), size_t(sig[valueEnd - 1]) + 1)).trimmed();
            rest = valueEnd;
        }
        p.output = rest < sig.size() && (s[sig[rest]].isWord(W("OUTPUT")) || s[sig[rest]].isWord(W("OUT")));
        out.push_back(std::move(p));
    }
    return out;
}

} // namespace ado::dialect
