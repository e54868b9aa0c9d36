// The embedded engine's error handling and savepoints, as SQL Server runs
// them: TRY ... CATCH with the ERROR_*() functions, RAISERROR and THROW,
// @@ERROR, SET XACT_ABORT, SAVE TRAN / ROLLBACK TRAN to a savepoint,
// XACT_STATE() and WAITFOR DELAY.
#include "platform/engine/run/SqliteEngine.h"

#include "platform/engine/functions/SqliteSessionFunctions.h"
#include "platform/ado/StatementPump.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QThread>
#include <atomic>
#include <sqlite3.h>

namespace ado {

namespace {

constexpr long kTimeoutError = -2147217871;

// Severity and state SQL Server gives its own errors (the most met; 16
// and 1 for the rest, as most are).
void severityOf(long number, int *severity, int *state)
{
    *severity = 16;
    *state = 1;
    // Numbers that differ from the defaults: 2627 gets severity 14 and keeps state 1, while 547
    // keeps 16 and gets state 0.
    switch (number) {
    case 2627: case 2601: *severity = 14; break;
    case 1205: *severity = 13; *state = 51; break;
    case 547: *state = 0; break;
    case 515: *state = 2; break;
    default: break;
    }
}

// Errors the CATCH of the same level does not see: a name that did not
// resolve and a syntax error end the batch (their compile is the
// statement's); a time-out or a cancel ends the call.
bool catchable(const EngineFailure &f)
{
    // Without an error in the list there is no number to judge and nothing for ERROR_NUMBER() to
    // show.
    if (f.errors().empty())
        return false;
    const long n = f.errors().front().nativeError;
    // 0 is the number stopError passes on for a time-out or a cancel.
    return n != 0 && n != 208 && n != 207 && n != 102;
}

// The command time-out or a cancel, as a long statement meets them.
EngineError stopError(bool timedOut)
{
    EngineError e = SqliteStatementError(0, timedOut ? QStringLiteral("Timeout expired") : QStringLiteral("Operation canceled"));
    e.number = timedOut ? kTimeoutError : kOperationCanceled;
    e.sqlState = timedOut ? QStringLiteral("HYT00") : QStringLiteral("HY008");
    return e;
}

QString valueText(sqlite3_value *v)
{
    // SQLite gives a null pointer for NULL, which becomes an empty text here. The bytes belong to
    // SQLite, so they are copied into the QString at once.
    const auto *t = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return QString::fromUtf8(t ? t : "");
}

} // namespace

// RAISERROR's message: % [flag] [width] [.precision] [h|l] type, the types
// d i o s u x X, width and precision a number or *, %% a percent sign; a
// missing or NULL argument shows "(null)".
static QString FormatRaiserrorMessage(const QString &format, int argc, sqlite3_value **argv)
{
    QString out;
    // Index of the next unused argument. A * for width or precision takes one as well as the type
    // itself, in the order they are written.
    int next = 0;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format[i];
        // A percent sign at the very end of the text starts no form and is copied.
        if (c != QLatin1Char('%') || i + 1 >= n) {
            out += c;
            continue;
        }
        if (format[i + 1] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        // k reads ahead while i stays on the percent sign, so a form that turns out to be
        // unfinished or unknown can be copied as it was written.
        qsizetype k = i + 1;
        bool left = false, plus = false, zero = false, alt = false, space = false;
        for (; k < n; ++k) {
            const QChar f = format[k];
            if (f == QLatin1Char('-')) left = true;
            else if (f == QLatin1Char('+')) plus = true;
            else if (f == QLatin1Char('0')) zero = true;
            else if (f == QLatin1Char('#')) alt = true;
            else if (f == QLatin1Char(' ')) space = true;
            else break;
        }
        // Reads a * or digits at k and moves k past them. A * with no argument left counts as 0,
        // and next still moves on.
        auto number = [&](int *value) {
            if (k < n && format[k] == QLatin1Char('*')) {
                ++k;
                *value = next < argc ? sqlite3_value_int(argv[next]) : 0;
                ++next;
                return;
            }
            while (k < n && format[k].isDigit())
                *value = *value * 10 + format[k++].digitValue();
        };
        // A precision of -1 means none was given. A dot without digits gives 0, so %.s shows an
        // empty text.
        int width = 0, precision = -1;
        number(&width);
        if (k < n && format[k] == QLatin1Char('.')) {
            ++k;
            precision = 0;
            number(&precision);
        }
        // The size prefixes I64, h and l are skipped: they do not change how the value is read
        // below.
        if (k + 2 < n && format[k] == QLatin1Char('I') && format[k + 1] == QLatin1Char('6') && format[k + 2] == QLatin1Char('4'))
            k += 3;
        else if (k < n && (format[k] == QLatin1Char('h') || format[k] == QLatin1Char('l')))
            ++k;
        // The text ended before a type letter: the rest goes out as it is, from the percent sign
        // on.
        if (k >= n) {
            out += format.mid(i);
            break;
        }
        const char type = format[k].toLatin1();
        // An unknown type letter leaves its form in the message and takes no argument of its own;
        // one already taken by a * stays taken.
        if (!QByteArray("diosuxX").contains(type)) {
            out += format.mid(i, k - i + 1);
            i = k;
            continue;
        }
        sqlite3_value *arg = next < argc ? argv[next] : nullptr;
        ++next;
        QString text;
        if (!arg || sqlite3_value_type(arg) == SQLITE_NULL) {
            // Precision does not cut this text, but the width below still pads it.
            text = QStringLiteral("(null)");
        } else if (type == 's') {
            text = valueText(arg);
            if (precision >= 0)
                text.truncate(precision);
        } else {
            const qint64 v = sqlite3_value_int64(arg);
            const bool signedType = type == 'd' || type == 'i';
            // d and i keep 64 bits and work on the absolute value, with the sign added later. The
            // other types keep the low 32 bits unsigned, so -1 shows as 4294967295 for %u and
            // ffffffff for %x.
            const quint64 u = signedType ? quint64(v < 0 ? -v : v) : quint64(quint32(qint32(v)));
            const int base = type == 'o' ? 8 : (type == 'x' || type == 'X') ? 16 : 10;
            text = QString::number(u, base);
            if (type == 'X')
                text = text.toUpper();
            // Precision is a least count of digits: %.5d of 42 gives 00042.
            if (precision >= 0 && text.size() < precision)
                text = QString(precision - text.size(), QLatin1Char('0')) + text;
            QString sign;
            if (signedType && v < 0) sign = QStringLiteral("-");
            else if (signedType && plus) sign = QStringLiteral("+");
            else if (signedType && space) sign = QStringLiteral(" ");
            if (alt && base == 16 && u != 0) sign += type == 'X' ? QStringLiteral("0X") : QStringLiteral("0x");
            if (alt && base == 8 && u != 0) sign += QStringLiteral("0");
            // Zeros go between sign and digits: %05d of -42 has a one-character sign and two
            // digits, so two zeros are added for -0042. A left flag or a precision turns this off,
            // and blanks fill the width instead.
            if (zero && !left && precision < 0 && sign.size() + text.size() < width)
                text = QString(width - sign.size() - text.size(), QLatin1Char('0')) + text;
            text = sign + text;
        }
        // Width only widens: a longer text is never cut by it.
        if (text.size() < width)
            text = left ? text.leftJustified(width) : text.rightJustified(width);
        out += text;
        i = k;
    }
    // SQL Server keeps 2,047 characters, the last three of them "..."
    if (out.size() > 2047)
        out = out.left(2044) + QStringLiteral("...");
    return out;
}

// The way by which the SQL functions below, which are no members of the engine, read its state.
struct SqliteControlAccess {
    static const SqliteEngine::CaughtError &caught(SqliteEngine *e) { return e->caught_; }
    static long lastError(SqliteEngine *e) { return e->lastError_; }
    // 0 without a transaction, -1 when it can only be rolled back, 1 when it can still be
    // committed.
    static int xactState(SqliteEngine *e) { return e->level_ == 0 ? 0 : e->doomed_ ? -1 : 1; }
    static int spid(SqliteEngine *e) { return e->spid_; }
};

namespace {

// The user data is the engine that addControlFunctions passes as this. A function registered with
// a null pointer there, as QV_FORMATMESSAGE is, must not call this.
SqliteEngine *engineOf(sqlite3_context *ctx) { return static_cast<SqliteEngine *>(sqlite3_user_data(ctx)); }

// ERROR_NUMBER() ... ERROR_LINE(): the error the running CATCH handles;
// NULL outside a CATCH. ERROR_PROCEDURE(): NULL, no procedure raises here.
template <int What>
void fnError(sqlite3_context *ctx, int, sqlite3_value **)
{
    // What chooses the field: 0 number, 1 message, 2 severity, 3 state, 4 line, 5 procedure. The
    // table in addControlFunctions has to pair the names with the same numbers.
    const SqliteEngine::CaughtError &c = SqliteControlAccess::caught(engineOf(ctx));
    if (!c.active || What == 5)
        return sqlite3_result_null(ctx);
    if (What == 1) {
        const QByteArray m = c.message.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, as m is gone once the function returns.
        return sqlite3_result_text(ctx, m.constData(), int(m.size()), SQLITE_TRANSIENT);
    }
    sqlite3_result_int64(ctx, What == 0 ? c.number : What == 2 ? c.severity : What == 3 ? c.state : c.line);
}

void fnLastError(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_int64(ctx, SqliteControlAccess::lastError(engineOf(ctx)));
}

// @@SPID: a number of the connection's own, from 51 as SQL Server's user sessions.
void fnSpid(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_int(ctx, SqliteControlAccess::spid(engineOf(ctx)));
}

void fnXactState(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_int(ctx, SqliteControlAccess::xactState(engineOf(ctx)));
}

void fnFormatMessage(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // A NULL format gives NULL, while a NULL among the arguments shows as "(null)" in the text.
    if (argc < 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const QByteArray m = FormatRaiserrorMessage(valueText(argv[0]), argc - 1, argv + 1).toUtf8();
    sqlite3_result_text(ctx, m.constData(), int(m.size()), SQLITE_TRANSIENT);
}

} // namespace

void SqliteEngine::addControlFunctions()
{
    struct Fn {
        const char *name;
        void (*fn)(sqlite3_context *, int, sqlite3_value **);
    };
    static const Fn fns[] = {{"ERROR_NUMBER", fnError<0>},    {"ERROR_MESSAGE", fnError<1>},
                             {"ERROR_SEVERITY", fnError<2>},  {"ERROR_STATE", fnError<3>},
                             {"ERROR_LINE", fnError<4>},      {"ERROR_PROCEDURE", fnError<5>},
                             {"QV_ERROR", fnLastError},       {"XACT_STATE", fnXactState},
                             {"QV_SPID", fnSpid}};
    // Shared by the engines of the process, and atomic because they may be set up on different
    // threads: the first gets 51, the next 52.
    static std::atomic<int> sessions{51};
    spid_ = sessions++;
    // These take no arguments and are not marked deterministic, since their results change as the
    // batch runs.
    for (const Fn &f : fns)
        sqlite3_create_function_v2(db_, f.name, 0, SQLITE_UTF8, this, f.fn, nullptr, nullptr, nullptr);
    AddSessionFunctions(db_);
    for (const char *view : SessionCatalogViews())
        plainExec(view);
    // Any number of arguments is taken. The result depends on them alone, so SQLite may work out a
    // call with constant arguments once.
    sqlite3_create_function_v2(db_, "QV_FORMATMESSAGE", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnFormatMessage,
                               nullptr, nullptr, nullptr);
}

// Runs the statements that steer the batch. Where one needs a value (PRINT, ROWCOUNT, RETURN), its
// expression runs as a query of its own into a local Run, so that its row does not show up among
// the caller's results.
void SqliteEngine::runControl(const DialectStatement &s, Run &run)
{
    switch (s.kind) {
    case DialectStatement::Try: runTry(s, run); break;
    case DialectStatement::Raise:
    case DialectStatement::Throw: raise(s, run); break;
    case DialectStatement::SaveTrans: saveTrans(s.sql); break;
    case DialectStatement::Wait: waitFor(s); break;
    // identityOn carries the ON or OFF of this SET too.
    case DialectStatement::XactAbort: xactAbort_ = s.identityOn; break;
    case DialectStatement::Goto:
        // This only notes the jump and its label; gotoTarget later looks for the label in a list
        // of statements.
        jump_ = GotoJump;
        gotoLabel_ = s.sql;
        break;
    case DialectStatement::CreateProc: createProcedure(s); break;
    case DialectStatement::DropProc: dropProcedure(s); break;
    case DialectStatement::Exec: execProcedure(s, run); break;
    case DialectStatement::Print: {
        // an informational message (state 1, severity 0): the batch goes on
        Run value;
        runSql(s.sql, value);
        // A query without a row counts as NULL, which prints as an empty message.
        const QVariant v = value.haveFirst && !value.first.rows.empty() ? value.first.rows[0][0] : QVariant();
        EngineError m;
        m.sqlState = QStringLiteral("01000");
        m.description = v.isNull() ? QString() : v.toString();
        run.messages.push_back(m);
        break;
    }
    case DialectStatement::RowCount: {
        Run value;
        runSql(s.sql, value);
        const QVariant v = value.haveFirst && !value.first.rows.empty() ? value.first.rows[0][0] : QVariant();
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        // A value that is no number, and one outside 0 to 2147483647, fails before rowLimit_ is
        // touched: -1 leaves the former limit in force.
        if (!ok || n < 0 || n > 2147483647LL)
            throw EngineFailure(SqliteStatementError(
                8115, QStringLiteral("Arithmetic overflow error converting expression to data type int.")));
        rowLimit_ = n;
        break;
    }
    case DialectStatement::Return: {
        Run value;
        runSql(s.sql, value);
        // Without a row the return value is 0.
        returnValue_ = value.haveFirst && !value.first.rows.empty() ? long(value.first.rows[0][0].toLongLong()) : 0;
        break;
    }
    default: break;  // a label
    }
}

// Runs the TRY part and, on an error that can be caught, the CATCH part with that error in
// caught_. Other failures go on to the caller, as does a failure inside the CATCH part.
void SqliteEngine::runTry(const DialectStatement &s, Run &run)
{
    // While this is above 0, raise() throws a RAISERROR instead of adding it to the run's errors.
    ++tryDepth_;
    try {
        runStatements(s.thenPart, run);
    } catch (const EngineFailure &f) {
        // Lowered before the CATCH part runs, so that a RAISERROR in there counts as inside a TRY
        // only if an outer one is still open.
        --tryDepth_;
        if (canceled_ || !catchable(f))
            throw;
        // Comes before level_ is read for XACT_ABORT below, as in saveTrans and rollbackTo.
        syncTransaction();
        checkGroup();
        CaughtError c;
        c.active = true;
        c.number = f.errors().front().nativeError;
        c.message = f.errors().front().description;
        c.line = line_;
        // raise() leaves its severity and state here, since the failure itself is built from
        // number and text alone. A negative value means that the error did not come from raise(),
        // and the table in severityOf decides.
        if (raisedSeverity_ >= 0) {
            c.severity = raisedSeverity_;
            c.state = raisedState_;
        } else {
            severityOf(c.number, &c.severity, &c.state);
        }
        // Reset so that a later error of the engine's own does not take over this severity.
        raisedSeverity_ = -1;
        lastError_ = c.number;
        if (xactAbort_ && level_ > 0)
            doomed_ = true;  // XACT_ABORT: only a rollback is left to it
        // Handlers nest: the outer error is put back when this CATCH part ends, normally or by an
        // exception, so ERROR_NUMBER() in an outer CATCH shows its own error again.
        CaughtError outer = std::exchange(caught_, c);
        try {
            runStatements(s.elsePart, run);
        } catch (...) {
            caught_ = outer;
            throw;
        }
        caught_ = outer;
        return;
    }
    --tryDepth_;
}

void SqliteEngine::raise(const DialectStatement &s, Run &run)
{
    long number = 0;
    int severity = 16, state = 1;
    QString text;
    // A THROW without arguments raises the caught error again with its number, text, severity and
    // state.
    if (s.kind == DialectStatement::Throw && s.sql.isEmpty()) {
        if (!caught_.active)
            throw EngineFailure(SqliteStatementError(10704, QStringLiteral("To rethrow an error, a THROW statement must be used "
                                                                "inside a CATCH block.")));
        number = caught_.number;
        text = caught_.message;
        severity = caught_.severity;
        state = caught_.state;
    } else {
        Run values;
        runSql(s.sql, values);
        // Four columns are needed. RAISERROR has message or number, severity, state and the
        // formatted text; THROW has its number first, its message second and its state fourth.
        if (!values.haveFirst || values.first.rows.empty() || values.first.rows[0].size() < 4)
            return;
        const std::vector<QVariant> &row = values.first.rows[0];
        const QVariant &msg = row[0];
        // Values out of range are pulled in, not refused: a severity of 30 becomes 25. THROW sets
        // both again below, as its columns mean something else.
        severity = std::clamp(int(row[1].toLongLong()), 0, 25);
        state = std::clamp(int(row[2].toLongLong()), 0, 255);
        // An integer as first argument is a message number; anything else is taken as the
        // message's text.
        const bool numbered = msg.typeId() == QMetaType::LongLong || msg.typeId() == QMetaType::Int;
        if (s.kind == DialectStatement::Throw) {
            number = row[0].toLongLong();
            text = row[1].toString();
            severity = 16;
            state = std::clamp(int(row[3].toLongLong()), 0, 255);
            if (number < 50000)
                throw EngineFailure(SqliteStatementError(35100, QStringLiteral("Error number %1 in the THROW statement is outside "
                                                                    "the valid range. Specify an error number in the "
                                                                    "valid range of 50000 to 2147483647.")
                                                         .arg(number)));
        } else if (numbered) {
            number = msg.toLongLong();
            // RAISERROR with 12000 or 50000 is itself an error, raised as 2732 with severity 16;
            // 13000 and 50001 pass this test.
            if (number < 13000 || number == 50000) {
                number = 2732;
                text = QStringLiteral("Error number %1 is invalid. The number must be from 13000 through 2147483647 "
                                      "and it cannot be 50000.")
                           .arg(msg.toLongLong());
                severity = 16;
                state = 1;
            } else {
                // no message of the engine's own is added by sp_addmessage
                text = QStringLiteral("Error %1, severity %2, state %3 was raised, but no message with that error "
                                      "number was found in sys.messages. If error is larger than 50000, make sure "
                                      "the user-defined message is added using sp_addmessage.")
                           .arg(number)
                           .arg(severity)
                           .arg(state);
                // Set after the text is built, because the text names the number the caller gave.
                number = 18054;
            }
        } else {
            number = 50000;
            text = row[3].toString();
        }
    }
    // RAISERROR with severity 0 to 10 is no error: even inside a TRY it does not start the CATCH.
    if (s.kind == DialectStatement::Raise && severity <= 10) {
        lastError_ = 0;  // a message, not an error: it reaches the caller as PRINT's does
        EngineError m;
        m.sqlState = QStringLiteral("01000");
        m.description = text;
        m.nativeError = number;
        run.messages.push_back(m);
        return;
    }
    const EngineError e = SqliteStatementError(number, text);
    // Set on both ways out, so @@ERROR shows the number also when the batch goes on.
    lastError_ = number;
    if (tryDepth_ > 0 || s.kind == DialectStatement::Throw) {
        // Handed to the runTry that catches this, which clears raisedSeverity_ again.
        raisedSeverity_ = severity;
        raisedState_ = state;
        throw EngineFailure(e);  // THROW ends the batch; a TRY's CATCH takes either
    }
    run.errors.push_back(e);  // RAISERROR: the batch goes on
}

// Looks for the label in this list only, not in nested parts. When it is not there, jump_ stays
// set and false tells the caller that the jump is still open.
bool SqliteEngine::gotoTarget(const std::vector<DialectStatement> &list, size_t *at)
{
    for (size_t k = 0; k < list.size(); ++k) {
        if (list[k].kind == DialectStatement::Label && list[k].sql == gotoLabel_) {
            jump_ = NoJump;
            *at = k;  // the statement after the label runs next
            // A loop built from GOTO may run no long query, so the time-out and a cancel are
            // checked at each jump. The exchange hands timedOut_ to the error and clears it for
            // the next command.
            if (progress(this) != 0)
                throw EngineFailure(stopError(std::exchange(timedOut_, false)));  // a GOTO that loops for ever
            return true;
        }
    }
    return false;
}

void SqliteEngine::saveTrans(const QString &name)
{
    syncTransaction();
    if (level_ == 0)
        throw EngineFailure(SqliteStatementError(628, QStringLiteral("Cannot issue SAVE TRANSACTION when there is no active "
                                                          "transaction.")));
    // Quotes in the name are doubled, so a"b becomes "a""b" and stays one identifier.
    const QByteArray sql = ("SAVEPOINT \"" + QString(name).replace('"', "\"\"") + "\"").toUtf8();
    plainExec(sql.constData());
    // A name may be there twice; rollbackTo takes the latest.
    savepoints_ << name;
}

// True when the work was undone back to a savepoint. False when none is meant: no open
// transaction, no name, or the outermost transaction's own name. An unknown name throws 6401.
bool SqliteEngine::rollbackTo(const QString &name)
{
    syncTransaction();
    if (level_ == 0 || name.isEmpty())
        return false;
    // Searched from the newest, as SQLite does, so that this list and SQLite's stack pick the same
    // savepoint when a name was used twice.
    for (qsizetype k = savepoints_.size() - 1; k >= 0; --k) {
        if (savepoints_[k].compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const QByteArray sql = ("ROLLBACK TO \"" + QString(name).replace('"', "\"\"") + "\"").toUtf8();
        plainExec(sql.constData());
        // With a, b and c set, rolling back to b (k is 1) keeps a and b, so b can be rolled back
        // to again.
        savepoints_.resize(k + 1);  // the savepoint stays; those after it go
        return true;
    }
    if (name.compare(tranName_, Qt::CaseInsensitive) == 0)
        return false;  // the outermost transaction's own name: all of it
    throw EngineFailure(SqliteStatementError(6401, QStringLiteral("Cannot roll back %1. No transaction or savepoint of that name "
                                                       "was found.")
                                            .arg(name)));
}

// WAITFOR DELAY 'hh:mm[:ss[.mmm]]': the window is kept pumped, and the
// command time-out and a cancel stop it as they stop a statement.
void SqliteEngine::waitFor(const DialectStatement &s)
{
    Run values;
    runSql(s.sql, values);
    const QString text = values.haveFirst && !values.first.rows.empty() && !values.first.rows[0].empty()
                             ? values.first.rows[0][0].toString().trimmed()
                             : QString();
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:[.](\\d{1,3}))?)?$"));
    const QRegularExpressionMatch m = form.match(text);
    // Seconds that were not given are an empty capture, which reads as 0 and passes.
    if (!m.hasMatch() || m.captured(1).toInt() > 23 || m.captured(2).toInt() > 59 || m.captured(3).toInt() > 59)
        throw EngineFailure(SqliteStatementError(148, QStringLiteral("Incorrect time syntax in time string '%1' used with "
                                                          "WAITFOR.")
                                               .arg(text)));
    // The decimals are filled up on the right: in 00:00:01.5 the 5 becomes 500, which gives 1500
    // ms. Without decimals the capture becomes 000.
    const qint64 ms = ((m.captured(1).toLongLong() * 60 + m.captured(2).toLongLong()) * 60 + m.captured(3).toLongLong())
                          * 1000
                      + m.captured(4).leftJustified(3, QLatin1Char('0')).toLongLong();
    const qint64 end = QDateTime::currentMSecsSinceEpoch() + ms;
    for (qint64 now = QDateTime::currentMSecsSinceEpoch(); now < end; now = QDateTime::currentMSecsSinceEpoch()) {
        // Sleeps 20 ms at most, so that a cancel or a time-out is noticed soon, and no longer than
        // the time left. A delay of 00:00 never enters the loop.
        QThread::msleep(ulong(std::min<qint64>(end - now, 20)));
        if (progress(this) != 0)
            throw EngineFailure(stopError(std::exchange(timedOut_, false)));
    }
}

} // namespace ado
