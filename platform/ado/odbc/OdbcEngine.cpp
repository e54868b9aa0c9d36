/*
 * Runs SQL text, transactions and catalog reads against an ODBC data source. Qt's QODBC plugin
 * opens the connection, and all later work goes straight to the ODBC API on the handle taken from
 * it. execute turns the text into pieces and runs them through runPieces, either on the calling
 * thread or, while a statement pump is active, on a worker thread that runPumped waits for. The
 * two threads meet in OdbcRunning, whose mutex guards the statement handle and the stop request.
 * Driver errors become EngineFailure exceptions, and while a pumped statement runs, most other
 * calls on the connection are refused.
 */
#include "platform/ado/odbc/OdbcEngine.h"

#include "platform/ado/AdoConstants.h"
#include "platform/ado/odbc/OdbcTypes.h"
#include "platform/sqltext/SqlTokenizer.h"
#include "platform/ado/StatementPump.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>

#include <sql.h>
#include <sqlext.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace ado {

class OdbcRunning;

struct OdbcEngine::Private {
    // Empty means there is nothing to close; close() tests this name rather than the open flag, so
    // a half-finished open() is cleaned up too.
    QString connectionName;
    bool open = false;
    // Borrowed from Qt's driver object and not freed here. It is valid only while the QSqlDatabase
    // under connectionName stays open.
    SQLHDBC hdbc = SQL_NULL_HDBC;
    // In seconds; 0 sets no limit on a statement.
    int timeout = 30;
    // 0 outside a transaction and 1 inside one; transactions do not nest.
    int level = 0;
    int isolation = adXactReadCommitted;
    QString provider;
    QString dbms;
    // The answer of defaultDatabase() when the driver cannot be asked or gives no name.
    QString database;
    bool sqlServer = false;
    bool oracle = false;
    OdbcRunning *running = nullptr;  // a pumped statement runs on its worker
};

// A statement running on a worker thread, shared with the calling thread
// that waits for it, pumps, and may stop it: the handle to cancel, and
// whether the worker is inside a call a cancel may interrupt.
class OdbcRunning {
public:
    // The first reason given stays: stop() ignores later calls, so a canceled statement is not
    // turned into a timed-out one while it winds down.
    enum class Stop { None, Canceled, TimedOut };
    struct Stopped {};  // unwinds the worker at its next step after a stop

    // cancelFetch: the driver takes SQLCancel during a fetch too. Others
    // may close the cursor under a fetch, so a fetch is stopped between rows.
    explicit OdbcRunning(bool cancelFetch) : cancelFetch_(cancelFetch) {}

    void attach(SQLHSTMT h)
    {
        std::lock_guard<std::mutex> lock(m_);
        h_ = h;
    }
    // Before the handle is freed: no cancel can reach it after this.
    void detach()
    {
        std::lock_guard<std::mutex> lock(m_);
        h_ = SQL_NULL_HSTMT;
        inCall_ = false;
    }
    // Before a driver call; a stop already asked for ends the run here.
    void enter(bool fetch)
    {
        std::lock_guard<std::mutex> lock(m_);
        if (stop_ != Stop::None)
            throw Stopped();
        // For a fetch on a driver without cancelFetch this stays false. A stop then only sets the
        // flag, the fetch runs to its end, and the next enter() throws.
        inCall_ = !fetch || cancelFetch_;
    }
    void leave()
    {
        std::lock_guard<std::mutex> lock(m_);
        inCall_ = false;
    }
    // From the waiting thread. Under the lock, so the worker cannot free the
    // handle while the driver cancels it.
    void stop(Stop why)
    {
        std::lock_guard<std::mutex> lock(m_);
        if (stop_ != Stop::None)
            return;
        // Recorded even when no cancel is sent, because the worker may be between calls; its next
        // enter() sees the reason and ends the run.
        stop_ = why;
        if (h_ != SQL_NULL_HSTMT && inCall_)
            SQLCancel(h_);
    }
    Stop stopped() const
    {
        std::lock_guard<std::mutex> lock(m_);
        return stop_;
    }
    // The worker's last step. The notification comes after the lock is released, so this object
    // must outlive the call itself and not just the done flag; runPumped joins the thread for
    // that.
    void finish()
    {
        {
            std::lock_guard<std::mutex> lock(m_);
            done_ = true;
        }
        cv_.notify_all();
    }
    // Returns true once the worker has finished and false when the slice runs out. The predicate
    // covers spurious wake-ups and a worker that finished before the wait began.
    bool waitDone(int ms)
    {
        std::unique_lock<std::mutex> lock(m_);
        return cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done_; });
    }
    void waitDone()
    {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [this] { return done_; });
    }

private:
    mutable std::mutex m_;
    std::condition_variable cv_;
    SQLHSTMT h_ = SQL_NULL_HSTMT;
    // True only between enter() and leave() of a call that may be canceled. SQLCancel is not sent
    // outside that window, for example while values are read with SQLGetData.
    bool inCall_ = false;
    bool cancelFetch_ = false;
    bool done_ = false;
    Stop stop_ = Stop::None;
};

namespace {

// Qt's connection names are shared by the whole process, so each open() takes a fresh number; the
// first name is qv_odbc_0.
QAtomicInteger<int> connectionCounter;

// The length is in characters, not bytes. The cast, like those in toW and wptr, needs SQLWCHAR to
// be 16 bits wide.
QString fromW(const SQLWCHAR *text, qsizetype chars)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text), chars);
}

// Makes a writable copy, because the ODBC functions take non-const text pointers. The copy must
// live until the driver call returns.
std::u16string toW(const QString &text)
{
    return std::u16string(reinterpret_cast<const char16_t *>(text.utf16()), static_cast<size_t>(text.size()));
}

SQLWCHAR *wptr(std::u16string &s) { return reinterpret_cast<SQLWCHAR *>(s.data()); }

// The provider's message without the driver manager's and drivers' tags.
QString cleanMessage(QString m)
{
    // Strips leading bracketed tags one by one: "[A][B] Bad name" becomes "[B] Bad name", then "
    // Bad name", and is trimmed at the end. Brackets later in the text stay, and so does an
    // opening bracket that is not closed.
    while (m.startsWith(QLatin1Char('['))) {
        const qsizetype end = m.indexOf(QLatin1Char(']'));
        if (end < 0)
            break;
        m = m.mid(end + 1);
    }
    return m.trimmed();
}

// Collects the diagnostic records of a handle, counted from 1, until the driver has no more. It
// must run before the next ODBC call on the same handle, since that call discards them.
std::vector<EngineError> diagnostics(SQLSMALLINT handleType, SQLHANDLE handle)
{
    std::vector<EngineError> out;
    for (SQLSMALLINT rec = 1;; ++rec) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR message[2048];
        SQLSMALLINT len = 0;
        const SQLRETURN rc = SQLGetDiagRecW(handleType, handle, rec, state, &native, message,
                                            static_cast<SQLSMALLINT>(sizeof message / sizeof message[0]), &len);
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
            break;
        EngineError e;
        e.sqlState = fromW(state, 5);
        e.nativeError = native;
        // The driver reports the full length even when the text was cut to fit, so the length is
        // capped at 2047 characters, the buffer without its terminator.
        e.description = cleanMessage(fromW(message, qMin<qsizetype>(len, 2047)));
        e.number = odbc::AdoNumberForState(e.sqlState);
        if (e.sqlState == QLatin1String("08S01") || e.sqlState == QLatin1String("08003")
            || e.sqlState == QLatin1String("08007"))
            e.nativeError = 11;  // the link to the server broke, as SQL Server reports it
        out.push_back(e);
    }
    return out;
}

[[noreturn]] void failWith(SQLSMALLINT handleType, SQLHANDLE handle, const QString &fallback)
{
    std::vector<EngineError> errors = diagnostics(handleType, handle);
    // An EngineFailure raised here carries at least one error, even if the driver left no
    // diagnostics.
    if (errors.empty()) {
        EngineError e;
        e.number = adoerr::E_Fail;
        e.description = fallback;
        errors.push_back(e);
    }
    throw EngineFailure(std::move(errors));
}

// Uses state 08003 and native error 11, the same native number diagnostics() gives a broken link,
// so callers can treat a closed and a lost connection alike.
[[noreturn]] void notOpen()
{
    EngineError e;
    e.number = adoerr::E_Fail;
    e.sqlState = QStringLiteral("08003");
    e.nativeError = 11;
    e.description = QStringLiteral("Connection is not open.");
    throw EngineFailure(e);
}

bool ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// Owns one statement handle for the length of a scope. With a running object it also publishes the
// handle for canceling, and withdraws it before freeing it. That order matters: a cancel from the
// other thread must not reach a freed handle.
class Statement {
public:
    explicit Statement(SQLHDBC dbc, OdbcRunning *running = nullptr) : running_(running)
    {
        // No statement handle exists when this fails, so the diagnostics are read from the
        // connection. The destructor does not run after a throwing constructor.
        if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h_)))
            failWith(SQL_HANDLE_DBC, dbc, QStringLiteral("Cannot allocate a statement."));
        if (running_)
            running_->attach(h_);
    }
    ~Statement()
    {
        if (running_)
            running_->detach();
        SQLFreeHandle(SQL_HANDLE_STMT, h_);
    }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    SQLHSTMT h() const { return h_; }
    [[noreturn]] void fail(const char *what) const { failWith(SQL_HANDLE_STMT, h_, QString::fromLatin1(what)); }

private:
    SQLHSTMT h_ = SQL_NULL_HSTMT;
    OdbcRunning *running_ = nullptr;
};

QString attributeText(SQLHSTMT st, SQLUSMALLINT col, SQLUSMALLINT field)
{
    SQLWCHAR buf[512];
    SQLSMALLINT len = 0;
    if (!ok(SQLColAttributeW(st, col, field, buf, sizeof buf, &len, nullptr)))
        return QString();
    // The driver gives the length in bytes: 8 means 4 characters. The cap of 511 keeps a label
    // longer than the buffer from being read past its end.
    return fromW(buf, qMin<qsizetype>(len / static_cast<SQLSMALLINT>(sizeof(SQLWCHAR)), 511));
}

SQLLEN attributeNumber(SQLHSTMT st, SQLUSMALLINT col, SQLUSMALLINT field)
{
    SQLLEN n = 0;
    if (!ok(SQLColAttributeW(st, col, field, nullptr, 0, nullptr, &n)))
        return 0;
    return n;
}

// Must be called while the result is current on the handle. ODBC counts columns from 1, so column
// c ends up at index c - 1 of the returned list.
std::vector<ColumnInfo> describe(SQLHSTMT st, SQLSMALLINT count)
{
    std::vector<ColumnInfo> cols;
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(count); ++c) {
        odbc::SqlColumn sc;
        sc.name = attributeText(st, c, SQL_DESC_LABEL);
        // The label carries an alias from the SELECT list; the plain name is the fallback when the
        // driver gives no label.
        if (sc.name.isEmpty())
            sc.name = attributeText(st, c, SQL_DESC_NAME);
        sc.typeName = attributeText(st, c, SQL_DESC_TYPE_NAME);
        sc.sqlType = static_cast<int>(attributeNumber(st, c, SQL_DESC_CONCISE_TYPE));
        sc.length = static_cast<long>(attributeNumber(st, c, SQL_DESC_LENGTH));
        sc.precision = static_cast<int>(attributeNumber(st, c, SQL_DESC_PRECISION));
        sc.scale = static_cast<int>(attributeNumber(st, c, SQL_DESC_SCALE));
        ColumnInfo info = odbc::ColumnFor(sc);
        // A column whose nullability the driver reports as unknown counts as nullable.
        info.nullable = attributeNumber(st, c, SQL_DESC_NULLABLE) != SQL_NO_NULLS;
        info.isAutoIncrement = attributeNumber(st, c, SQL_DESC_AUTO_UNIQUE_VALUE) == SQL_TRUE;
        info.baseTable = attributeText(st, c, SQL_DESC_BASE_TABLE_NAME);
        info.baseColumn = attributeText(st, c, SQL_DESC_BASE_COLUMN_NAME);
        cols.push_back(info);
    }
    return cols;
}

bool isBinary(int t) { return t == adBinary || t == adVarBinary || t == adLongVarBinary; }

// Reads one value whole, in as many pieces as the driver gives it.
QVariant readValue(const Statement &st, SQLUSMALLINT col, const ColumnInfo &info)
{
    // Each SQLGetData call on the same column goes on where the last one ended. A value of 10000
    // bytes comes as 8192 with indicator 10000, then as 1808 with indicator 1808, which ends the
    // loop.
    if (isBinary(info.type)) {
        QByteArray out;
        char buf[8192];
        for (;;) {
            SQLLEN ind = 0;
            const SQLRETURN rc = SQLGetData(st.h(), col, SQL_C_BINARY, buf, sizeof buf, &ind);
            if (rc == SQL_NO_DATA)
                break;
            if (!ok(rc))
                st.fail("Cannot read a value.");
            if (ind == SQL_NULL_DATA)
                return QVariant();
            // The indicator holds what was left before this call, or SQL_NO_TOTAL when the driver
            // does not know. Either way the buffer was filled, so all of it is taken and the loop
            // asks again.
            if (rc == SQL_SUCCESS_WITH_INFO && (ind == SQL_NO_TOTAL || ind > static_cast<SQLLEN>(sizeof buf))) {
                out.append(buf, sizeof buf);
                continue;
            }
            out.append(buf, static_cast<qsizetype>(ind));
            break;
        }
        return out;
    }
    // All other types are fetched as wide text, numbers and dates included, and ValueFromText
    // turns the text into the column's type at the end.
    QString text;
    SQLWCHAR buf[4096];
    const SQLLEN chunk = static_cast<SQLLEN>(sizeof buf);
    for (;;) {
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(st.h(), col, SQL_C_WCHAR, buf, chunk, &ind);
        if (rc == SQL_NO_DATA)
            break;
        if (!ok(rc))
            st.fail("Cannot read a value.");
        if (ind == SQL_NULL_DATA)
            return QVariant();
        // Each piece ends with a terminator that must not be copied: the buffer holds 4096
        // characters, of which 4095 are data. A text of 5000 characters has indicator 10000, gives
        // 4095, then 905 with indicator 1810.
        const qsizetype room = static_cast<qsizetype>(chunk / static_cast<SQLLEN>(sizeof(SQLWCHAR))) - 1;
        // Unlike the binary case this compares with >=, because an indicator equal to the buffer
        // size leaves no room for the terminator: 4096 characters arrive as 4095 and 1.
        if (rc == SQL_SUCCESS_WITH_INFO && (ind == SQL_NO_TOTAL || ind >= chunk)) {
            text += fromW(buf, room);
            continue;
        }
        text += fromW(buf, static_cast<qsizetype>(ind / static_cast<SQLLEN>(sizeof(SQLWCHAR))));
        break;
    }
    return odbc::ValueFromText(text, info.type);
}

// Levels without a case of their own, adXactReadCommitted among them, give READ COMMITTED.
SQLULEN isolationFor(int level)
{
    switch (level) {
    case adXactReadUncommitted: return SQL_TXN_READ_UNCOMMITTED;
    case adXactRepeatableRead: return SQL_TXN_REPEATABLE_READ;
    case adXactSerializable: return SQL_TXN_SERIALIZABLE;
    default: return SQL_TXN_READ_COMMITTED;
    }
}

// An absent, null or empty entry gives an invalid variant, which openSchema passes on as a null
// pointer. To ODBC an empty string would be a restriction of its own, not the lack of one.
QVariant restriction(const QVariantList &r, int i)
{
    if (i >= r.size() || r[i].isNull() || r[i].toString().isEmpty())
        return QVariant();
    return r[i];
}

// One call of execute: what it runs and what it gives back.
struct Run {
    SQLHDBC hdbc = SQL_NULL_HDBC;
    int timeout = 0;
    QStringList pieces;
    ResultSet result;
    // -1 means no statement reported a count, which differs from 0, a change that touched no rows.
    // runPumped relies on the difference to tell whether a change was made.
    long affected = -1;
};

// A driver call that may run long; on the worker, a stop cancels it.
template <class F>
SQLRETURN longCall(OdbcRunning *running, bool fetch, F call)
{
    // Without a running object the call is made directly and cannot be stopped. Otherwise enter()
    // may throw Stopped, and then the call is not made at all.
    if (!running)
        return call();
    running->enter(fetch);
    const SQLRETURN rc = call();
    running->leave();
    return rc;
}

// Runs the pieces in order, each on its own statement handle, and adds their outcome to run. The
// first failure throws and later pieces do not run; the handle is freed while the exception
// unwinds.
void runPieces(Run &run, OdbcRunning *running)
{
    ResultSet &result = run.result;
    long &affected = run.affected;
    for (const QString &piece : run.pieces) {
        Statement st(run.hdbc, running);
        // The result is ignored, since a driver may not support a query time-out. In a pumped run
        // the engine's own limit then applies.
        if (run.timeout > 0)
            SQLSetStmtAttr(st.h(), SQL_ATTR_QUERY_TIMEOUT,
                           reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(run.timeout)), 0);
        std::u16string w = toW(piece);
        SQLRETURN rc = longCall(running, false, [&] {
            // This length is in characters, while the connection attribute calls further down take
            // bytes.
            return SQLExecDirectW(st.h(), wptr(w), static_cast<SQLINTEGER>(w.size()));
        });
        if (!ok(rc) && rc != SQL_NO_DATA)
            st.fail("The statement failed.");
        if (rc == SQL_NO_DATA && affected < 0)
            affected = 0;  // a change that found no rows
        while (rc != SQL_NO_DATA) {
            SQLSMALLINT cols = 0;
            if (!ok(SQLNumResultCols(st.h(), &cols)))
                st.fail("Cannot describe the result.");
            // Only the first result set of the whole run is kept, across pieces as well. Later
            // ones match neither branch, and SQLMoreResults passes over them unread.
            if (cols > 0 && !result.returnsRows) {
                result.returnsRows = true;
                result.columns = describe(st.h(), cols);
                for (;;) {
                    // On the worker, a stop ends the reading here, between rows.
                    const SQLRETURN f = longCall(running, true, [&] { return SQLFetch(st.h()); });
                    if (f == SQL_NO_DATA)
                        break;
                    if (!ok(f))
                        st.fail("Cannot read the result.");
                    std::vector<QVariant> row;
                    row.reserve(result.columns.size());
                    // Left to right, because many drivers allow SQLGetData only in ascending
                    // column order.
                    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(cols); ++c)
                        row.push_back(readValue(st, c, result.columns[c - 1]));
                    result.rows.push_back(std::move(row));
                }
            } else if (cols == 0) {
                // Counts add up over the statements: an UPDATE of 3 rows and a DELETE of 2 take
                // affected from -1 to 3 and then to 5. A driver without a count gives -1, which
                // leaves the sum alone.
                SQLLEN n = -1;
                if (ok(SQLRowCount(st.h(), &n)) && n >= 0)
                    affected = (affected < 0 ? 0 : affected) + static_cast<long>(n);
            }
            // In a batch this call may execute the next statement, not just step to its result.
            // That is why it can be canceled, and why a later statement's error shows up here.
            rc = longCall(running, false, [&] { return SQLMoreResults(st.h()); });
            if (!ok(rc) && rc != SQL_NO_DATA)
                st.fail("The statement failed.");
        }
    }
}

EngineError runError(long number, const char *state, const QString &text)
{
    EngineError e;
    e.number = number;
    e.sqlState = QString::fromLatin1(state);
    e.description = text;
    return e;
}

constexpr long kTimeoutExpired = -2147217871;  // 0x80040E31
constexpr long kStillExecuting = -2146824577;  // 0x800A0E7F
// Past the command time-out by this much, a pumped statement is stopped by
// the engine itself, for drivers that do not enforce the time-out.
constexpr long long kTimeoutGraceMs = 1000;
// Bounds how long the pump waits for its next turn. A statement that finishes within the first
// slice returns without the pump being called.
constexpr int kWaitSliceMs = 5;

// The calling thread waits in short slices and pumps; the driver's calls
// run on the worker. A statement stopped by the pump, or past the time-out,
// fails as the embedded engine reports it, unless the driver had finished a
// change before it saw the stop: that change is made and is reported so.
void runPumped(OdbcEngine::Private *d, Run &run)
{
    OdbcRunning running(d->sqlServer);
    // The worker writes this, unwound and run, and the calling thread reads them after join(), so
    // they need no lock of their own.
    std::exception_ptr failure;
    bool unwound = false;
    std::thread worker;
    try {
        worker = std::thread([&] {
            try {
                runPieces(run, &running);
            } catch (const OdbcRunning::Stopped &) {
                // A stop is not a failure of its own; the reason is kept in running and becomes an
                // error on the calling thread.
                unwound = true;
            } catch (...) {
                failure = std::current_exception();
            }
            running.finish();
        });
    } catch (const std::system_error &) {
        runPieces(run, nullptr);  // no thread to be had: unpumped, as without a pump
        return;
    }
    // Set before the pump can first run, so calls that re-enter the engine from the pump find the
    // connection busy. It points to a local variable and must be cleared before this function
    // ends.
    d->running = &running;
    const auto started = std::chrono::steady_clock::now();
    // A time-out of 30 seconds gives 31000 ms, leaving the driver the first chance to report it. 0
    // means no limit.
    const long long limitMs = run.timeout > 0 ? run.timeout * 1000LL + kTimeoutGraceMs : 0;
    while (!running.waitDone(kWaitSliceMs)) {
        if (PumpRunningStatement()) {
            // Only asks for the stop. The loop keeps waiting and pumping until the worker has
            // really finished, and repeated requests do nothing.
            running.stop(OdbcRunning::Stop::Canceled);
        } else if (limitMs > 0) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now()
                                                                                   - started).count();
            if (ms > limitMs)
                running.stop(OdbcRunning::Stop::TimedOut);
        }
    }
    worker.join();
    // Cleared before anything below throws, so the connection accepts statements again after a
    // failure.
    d->running = nullptr;
    const OdbcRunning::Stop why = running.stopped();
    // Weighs a stop against what the worker achieved. An UPDATE that finished with 3 rows just
    // before the stop has no failure and affected 3, so it is returned as a success. A SELECT that
    // finished has affected -1, so its rows are dropped and the stop is reported. A driver error
    // after a stop is replaced by the stop's own error.
    if (why != OdbcRunning::Stop::None && (failure || unwound || run.affected < 0)) {
        run.result = ResultSet{};
        if (why == OdbcRunning::Stop::Canceled)
            throw EngineFailure(runError(kOperationCanceled, "HY008", QStringLiteral("Operation canceled")));
        throw EngineFailure(runError(kTimeoutExpired, "HYT00", QStringLiteral("Timeout expired")));
    }
    // An exception cannot cross threads by itself; the worker's is thrown again here, where the
    // caller of execute can catch it.
    if (failure)
        std::rethrow_exception(failure);
}

// One statement at a time on a connection: a statement, a transaction or
// a catalog read asked for from inside the pump while one runs is refused.
void refuseWhileRunning(const OdbcEngine::Private *d)
{
    if (d->running)
        throw EngineFailure(runError(kStillExecuting, "HY010",
                                     QStringLiteral("The connection is busy with a statement that is still running.")));
}

} // namespace

OdbcEngine::OdbcEngine() : d(new Private) {}

OdbcEngine::~OdbcEngine()
{
    close();
    delete d;
}

void OdbcEngine::open(const OpenParams &params)
{
    close();
    // Stored before anything can fail, so a later close() knows which Qt connection to remove.
    d->connectionName = QStringLiteral("qv_odbc_%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    d->provider = params.provider.isEmpty() ? QStringLiteral("MSDASQL") : params.provider;
    d->timeout = params.commandTimeout;
    d->database = params.database;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), d->connectionName);
        if (!db.isValid()) {
            QSqlDatabase::removeDatabase(d->connectionName);
            EngineError e;
            e.number = adoerr::E_Fail;
            e.sqlState = QStringLiteral("IM002");
            e.description = QStringLiteral("The ODBC driver of Qt is not installed.");
            throw EngineFailure(e);
        }
        db.setDatabaseName(params.odbcConnectionString);
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(params.connectionTimeout));
        if (!db.open()) {
            const QSqlError err = db.lastError();
            // Qt wants no QSqlDatabase copies left when a connection is removed, so this one is
            // let go first. The error was copied beforehand.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(d->connectionName);
            EngineError e;
            e.number = adoerr::E_Fail;
            e.description = cleanMessage(err.databaseText().isEmpty() ? err.text() : err.databaseText());
            e.nativeError = err.nativeErrorCode().toLong();
            e.sqlState = odbc::StateInMessage(err.databaseText());
            throw EngineFailure(e);
        }
        const QVariant h = db.driver()->handle();
        // Qt hands the HDBC over as a variant holding an SQLHANDLE (void*).
        if (h.isValid() && h.metaType().sizeOf() == static_cast<qsizetype>(sizeof(SQLHANDLE))
            && (qstrcmp(h.typeName(), "SQLHANDLE") == 0 || qstrcmp(h.typeName(), "void*") == 0))
            d->hdbc = *static_cast<const SQLHANDLE *>(h.constData());
    }
    // Without the raw handle nothing else here can work, so an opened Qt connection is closed
    // again and reported as not open.
    if (d->hdbc == SQL_NULL_HDBC) {
        close();
        notOpen();
    }
    d->open = true;
    SQLWCHAR name[256];
    SQLSMALLINT len = 0;
    if (ok(SQLGetInfoW(d->hdbc, SQL_DBMS_NAME, name, sizeof name, &len)))
        d->dbms = fromW(name, qMin<qsizetype>(len / static_cast<SQLSMALLINT>(sizeof(SQLWCHAR)), 255));
    // Decides how execute splits text, whether a fetch may be canceled, and how sqlLiteral writes
    // values.
    d->sqlServer = d->dbms.contains(QLatin1String("SQL Server"), Qt::CaseInsensitive);
    d->oracle = d->dbms.contains(QLatin1String("Oracle"), Qt::CaseInsensitive);
    d->level = 0;
}

// May be called repeatedly; open() and the destructor both begin with it. An open transaction is
// rolled back, not committed.
void OdbcEngine::close()
{
    if (d->connectionName.isEmpty())
        return;
    if (d->running) {
        // Closed from inside the pump: the running statement stops first.
        d->running->stop(OdbcRunning::Stop::Canceled);
        // The worker frees its statement handle before it signals the end, so after this wait the
        // connection can be torn down.
        d->running->waitDone();
    }
    if (d->open && d->level > 0) {
        // The rollback must come before autocommit is turned on again, because in ODBC that switch
        // commits an open transaction.
        SQLEndTran(SQL_HANDLE_DBC, d->hdbc, SQL_ROLLBACK);
        SQLSetConnectAttr(d->hdbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    }
    d->open = false;
    d->level = 0;
    d->hdbc = SQL_NULL_HDBC;
    {
        // The false keeps Qt from opening the connection just to close it. The inner scope ends
        // the local copy before removeDatabase.
        QSqlDatabase db = QSqlDatabase::database(d->connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(d->connectionName);
    d->connectionName.clear();
}

bool OdbcEngine::isOpen() const { return d->open; }

// Gives the first result set and, through recordsAffected, the summed row count, or -1 if none was
// reported. On failure it throws and leaves recordsAffected untouched.
ResultSet OdbcEngine::execute(const QString &text, long *recordsAffected)
{
    if (!d->open)
        notOpen();
    refuseWhileRunning(d);
    Run run;
    run.hdbc = d->hdbc;
    run.timeout = d->timeout;
    // SQL Server gets the text whole, as one batch; for other systems each piece is sent as a
    // statement of its own.
    run.pieces = d->sqlServer ? QStringList{text} : SplitSqlStatements(text);
    if (StatementPumpActive())
        runPumped(d, run);
    else
        runPieces(run, nullptr);
    if (recordsAffected)
        *recordsAffected = run.affected;
    return std::move(run.result);
}

void OdbcEngine::beginTrans()
{
    if (!d->open)
        notOpen();
    refuseWhileRunning(d);
    if (d->level > 0) {
        EngineError e;
        e.number = adoerr::TransactionExists;
        e.description = QStringLiteral("Only one transaction can be active on this session.");
        throw EngineFailure(e);
    }
    // ODBC has no call to begin a transaction: with autocommit off, the next statement starts one,
    // and it lasts until SQLEndTran.
    if (!ok(SQLSetConnectAttr(d->hdbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
        failWith(SQL_HANDLE_DBC, d->hdbc, QStringLiteral("Cannot start a transaction."));
    d->level = 1;
}

namespace {

// Shared by commit and rollback. Whatever the outcome, the engine returns to autocommit and level
// 0.
void endTran(OdbcEngine::Private *d, SQLSMALLINT how)
{
    if (!d->open)
        notOpen();
    refuseWhileRunning(d);
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, d->hdbc, how);
    if (!ok(rc)) {
        // Taken before autocommit is set, since that call would discard the diagnostics of the
        // failed SQLEndTran.
        EngineFailure failure(diagnostics(SQL_HANDLE_DBC, d->hdbc));
        SQLSetConnectAttr(d->hdbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        d->level = 0;
        if (failure.errors().empty())
            failWith(SQL_HANDLE_DBC, d->hdbc, QStringLiteral("Cannot end the transaction."));
        throw failure;
    }
    SQLSetConnectAttr(d->hdbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    d->level = 0;
}

} // namespace

void OdbcEngine::commitTrans() { endTran(d, SQL_COMMIT); }
void OdbcEngine::rollbackTrans() { endTran(d, SQL_ROLLBACK); }
int OdbcEngine::transactionLevel() const { return d->level; }

void OdbcEngine::setCommandTimeout(int seconds) { d->timeout = seconds; }

// ODBC does not let the isolation level change inside an open transaction, hence the test of level
// before the driver is told.
void OdbcEngine::setIsolationLevel(int level)
{
    d->isolation = level;
    // Drivers that offer one level only refuse the others; the statements
    // then run at the driver's own level, as the provider would.
    if (d->open && d->level == 0 && !d->running)
        SQLSetConnectAttr(d->hdbc, SQL_ATTR_TXN_ISOLATION, reinterpret_cast<SQLPOINTER>(isolationFor(level)), 0);
}

void OdbcEngine::setDefaultDatabase(const QString &name)
{
    if (!d->open)
        notOpen();
    refuseWhileRunning(d);
    if (name.trimmed().compare(defaultDatabase().trimmed(), Qt::CaseInsensitive) == 0)
        return;
    // The length passed below is in bytes: a name of 5 characters gives 10.
    std::u16string w = toW(name.trimmed());
    if (!ok(SQLSetConnectAttrW(d->hdbc, SQL_ATTR_CURRENT_CATALOG, wptr(w),
                               static_cast<SQLINTEGER>(w.size() * sizeof(SQLWCHAR)))))
        failWith(SQL_HANDLE_DBC, d->hdbc, QStringLiteral("Cannot change the database."));
    d->database = name.trimmed();
}

QString OdbcEngine::defaultDatabase() const
{
    // While a worker is using the connection the driver is not asked, and the remembered name is
    // returned instead.
    if (d->open && !d->running) {
        SQLWCHAR buf[512];
        SQLINTEGER len = 0;
        if (ok(SQLGetConnectAttrW(d->hdbc, SQL_ATTR_CURRENT_CATALOG, buf, sizeof buf, &len)) && len > 0)
            return fromW(buf, qMin<qsizetype>(len / static_cast<SQLINTEGER>(sizeof(SQLWCHAR)), 511));
    }
    return d->database;
}

ResultSet OdbcEngine::openSchema(int schema, const QVariantList &restrictions)
{
    if (!d->open)
        notOpen();
    refuseWhileRunning(d);
    Statement st(d->hdbc);
    // Restrictions go by position: catalog, schema, table, and then table type for tables or
    // column name for columns. These strings own the text that arg points to, so they must live
    // until the catalog call returns.
    std::u16string part[4];
    SQLWCHAR *arg[4] = {};
    SQLSMALLINT len[4] = {};
    for (int i = 0; i < 4; ++i) {
        const QVariant r = restriction(restrictions, i);
        if (r.isValid()) {
            part[i] = toW(r.toString().trimmed());
            arg[i] = wptr(part[i]);
            len[i] = static_cast<SQLSMALLINT>(part[i].size());
        }
    }
    SQLRETURN rc;
    // Any schema value other than adSchemaTables is answered with columns. These calls run on the
    // calling thread, without the pump.
    if (schema == adSchemaTables)
        rc = SQLTablesW(st.h(), arg[0], len[0], arg[1], len[1], arg[2], len[2], arg[3], len[3]);
    else
        rc = SQLColumnsW(st.h(), arg[0], len[0], arg[1], len[1], arg[2], len[2], arg[3], len[3]);
    if (!ok(rc))
        st.fail("Cannot read the schema.");
    SQLSMALLINT cols = 0;
    SQLNumResultCols(st.h(), &cols);
    const std::vector<ColumnInfo> described = describe(st.h(), cols);
    std::vector<std::vector<QVariant>> raw;
    for (;;) {
        const SQLRETURN f = SQLFetch(st.h());
        if (f == SQL_NO_DATA)
            break;
        if (!ok(f))
            st.fail("Cannot read the schema.");
        std::vector<QVariant> row;
        for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(cols); ++c)
            row.push_back(readValue(st, c, described[c - 1]));
        raw.push_back(std::move(row));
    }
    return schema == adSchemaTables ? odbc::TablesRowset(raw) : odbc::ColumnsRowset(raw);
}

QString OdbcEngine::providerName() const { return d->provider; }

QString OdbcEngine::dbmsName() const { return d->dbms; }

// Gives an empty list when the connection is closed or the driver cannot list keys, but still
// throws while a statement is running. Columns of a composite key come in key order, as
// SQLPrimaryKeys sorts them.
QStringList OdbcEngine::primaryKey(const QString &table)
{
    QStringList keys;
    if (!d->open)
        return keys;
    refuseWhileRunning(d);
    Statement st(d->hdbc);
    std::u16string t = toW(table);
    if (!ok(SQLPrimaryKeysW(st.h(), nullptr, 0, nullptr, 0, wptr(t), static_cast<SQLSMALLINT>(t.size()))))
        return keys;
    // A stand-alone column description that makes readValue take its text path.
    ColumnInfo text;
    text.type = adVarWChar;
    while (ok(SQLFetch(st.h())))
        keys << readValue(st, 4, text).toString();  // COLUMN_NAME
    return keys;
}

QString OdbcEngine::sqlLiteral(const QVariant &value, int type) const
{
    if (value.isNull() || !value.isValid())
        return QStringLiteral("NULL");
    const int meta = value.metaType().id();
    const bool dateValue = meta == QMetaType::QDateTime || meta == QMetaType::QDate;
    if (d->sqlServer) {
        // Bytes 01 AF become 0x01af, unquoted.
        if (meta == QMetaType::QByteArray)
            return QStringLiteral("0x") + QString::fromLatin1(value.toByteArray().toHex());
        if (dateValue)  // the form SQL Server reads alike under every date format
            return QLatin1Char('\'') + value.toDateTime().toString(QStringLiteral("yyyyMMdd hh:mm:ss"))
                   + QLatin1Char('\'');
        // The N prefix marks a Unicode literal; without it SQL Server converts the text to the
        // database's code page and can lose characters.
        if (type == adWChar || type == adVarWChar || type == adLongVarWChar)
            return QLatin1Char('N') + Engine::sqlLiteral(value, type);
    } else if (d->oracle) {
        if (meta == QMetaType::QByteArray)
            return QStringLiteral("HEXTORAW('") + QString::fromLatin1(value.toByteArray().toHex()) + QStringLiteral("')");
        // The format is spelled out so that the result does not depend on the session's date
        // settings. A plain date gets midnight: 5 March 2024 is written as 2024-03-05 00:00:00.
        if (dateValue)
            return QStringLiteral("TO_DATE('") + value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                   + QStringLiteral("','YYYY-MM-DD HH24:MI:SS')");
    }
    return Engine::sqlLiteral(value, type);
}

} // namespace ado
