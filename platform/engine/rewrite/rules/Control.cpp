// RAISERROR, THROW, SAVE TRAN, WAITFOR, PRINT, SET ROWCOUNT and SET XACT_ABORT as statements
// of the engine's own; their values come from a query the other rules
// adapt like any SELECT.
#include "platform/engine/rewrite/rules/Control.h"

#include "platform/engine/rewrite/rules/Forms.h"

namespace ado::dialect {

namespace {

constexpr QLatin1StringView W(const char *w) { return QLatin1StringView(w); }

// The comma-separated expressions of s from `from` to `to`, as text.
QStringList argumentsOf(const Seq &s, int from, int to)
{
    QStringList out;
    int start = from;
    for (int k = from; k <= to; ++k) {
        if (k == to || s[k].is(T::Comma)) {
            out << render(trimmedSeq(s, size_t(start), size_t(k))).trimmed();
            start = k + 1;
        }
    }
    return out;
}

void fail(DialectError &error, const QString &near)
{
    error.number = 102;
    error.message = QStringLiteral("Incorrect syntax near '%1'.").arg(near);
}

} // namespace

bool controlStatement(Seq &part, DialectStatement &d, bool *more, DialectError &error)
{
    *more = false;
    const int first = firstSig(part);
    if (first < 0 || !part[first].is(T::Word))
        return false;
    const SqlToken &verb = part[first].tok;
    const int second = nextSig(part, first);
    if (verb.isWord(W("RAISERROR"))) {
        if (second < 0 || part[second].group != Node::Paren) {
            fail(error, second < 0 ? part[first].tok.text : part[second].tok.text);
            return true;
        }
        const Seq &kids = part[second].kids;
        QStringList args = argumentsOf(kids, 0, int(kids.size()));
        if (args.size() < 3 || args.contains(QString())) {
            fail(error, QStringLiteral(")"));
            return true;
        }
        // WITH NOWAIT / LOG / SETERROR change nothing the engine shows
        QString format = "QV_FORMATMESSAGE(" + args[0];
        for (int k = 3; k < args.size(); ++k)
            format += ", " + args[k];
        part = snippet("SELECT " + args[0] + ", " + args[1] + ", " + args[2] + ", " + format + ")");
        d.kind = DialectStatement::Raise;
        *more = true;
        return true;
    }
    if (verb.isWord(W("THROW"))) {
        d.kind = DialectStatement::Throw;
        if (second < 0)
            return true;  // the caught error again
        const QStringList args = argumentsOf(part, second, int(part.size()));
        if (args.size() != 3 || args.contains(QString())) {
            fail(error, args.size() > 3 ? QStringLiteral(",") : part[second].tok.text);
            return true;
        }
        part = snippet("SELECT " + args[0] + ", " + args[1] + ", 16, " + args[2]);
        *more = true;
        return true;
    }
    if (verb.isWord(W("PRINT")) || (verb.isWord(W("SET")) && isWordAt(part, second, W("ROWCOUNT")))) {
        const bool print = verb.isWord(W("PRINT"));
        const int value = print ? second : nextSig(part, second);
        if (value < 0) {
            fail(error, part[print ? first : second].tok.text);
            return true;
        }
        part = snippet("SELECT " + render(trimmedSeq(part, size_t(value), part.size())).trimmed());
        d.kind = print ? DialectStatement::Print : DialectStatement::RowCount;
        *more = true;
        return true;
    }
    if (verb.isWord(W("RETURN"))) {
        d.kind = DialectStatement::Return;
        if (second >= 0) {
            part = snippet("SELECT " + render(trimmedSeq(part, size_t(second), part.size())).trimmed());
            *more = true;
        }
        return true;
    }
    if (verb.isWord(W("SAVE"))) {
        if (!isWordAt(part, second, W("TRAN")) && !isWordAt(part, second, W("TRANSACTION")))
            return false;
        const int name = nextSig(part, second);
        if (name < 0 || !isNamePart(part[name])) {
            fail(error, name < 0 ? part[second].tok.text : part[name].tok.text);
            return true;
        }
        d.kind = DialectStatement::SaveTrans;
        d.sql = part[name].tok.nameText();
        return true;
    }
    if (verb.isWord(W("WAITFOR"))) {
        if (!isWordAt(part, second, W("DELAY"))) {
            fail(error, second < 0 ? part[first].tok.text : part[second].tok.text);
            return true;
        }
        const int value = nextSig(part, second);
        if (value < 0) {
            fail(error, part[second].tok.text);
            return true;
        }
        part = snippet("SELECT " + render(trimmedSeq(part, size_t(value), part.size())).trimmed());
        d.kind = DialectStatement::Wait;
        *more = true;
        return true;
    }
    if (verb.isWord(W("SET")) && isWordAt(part, second, W("XACT_ABORT"))) {
        const int value = nextSig(part, second);
        if (!isWordAt(part, value, W("ON")) && !isWordAt(part, value, W("OFF"))) {
            fail(error, value < 0 ? part[second].tok.text : part[value].tok.text);
            return true;
        }
        d.kind = DialectStatement::XactAbort;
        d.identityOn = isWordAt(part, value, W("ON"));
        return true;
    }
    return false;
}

} // namespace ado::dialect
