#pragma once
// Shared state behind the Connection and Recordset handles. Private to the
// object model's own sources.
#include "platform/ado/AdoConstants.h"
#include "platform/ado/Engine.h"
#include "platform/ado/Errors.h"

#include <QString>
#include <memory>
#include <vector>

namespace ado::detail {

[[noreturn]] void Raise(long number, const QString &description,
                        const QString &source = QStringLiteral("ADODB.Recordset"));
// The standard texts of the object model's own errors.
QString MessageFor(long number);
[[noreturn]] void Raise(long number, const char *source);

struct ConnectionImpl {
    std::unique_ptr<Engine> engine;
    ado::Errors errors;
    bool open = false;
    QString connectionString;
    QString provider;
    long commandTimeout = 30;
    long connectionTimeout = 15;
    long isolationLevel = adXactReadCommitted;
    long cursorLocation = adUseServer;
    QString defaultDatabase;
    bool wholeFileCheck = false;

    // Starts an operation: the error list of this connection is emptied.
    void begin() { errors.Clear(); }
    // The open engine, or the given object-model error when closed.
    Engine &engineOrRaise(long closedError);
    // Copies a failure into the error list and raises it as a run-time error.
    [[noreturn]] void fail(const EngineFailure &failure);
    QString defaultSource() const;

    template <class F>
    auto run(F &&f) -> decltype(f())
    {
        try {
            return f();
        } catch (const EngineFailure &failure) {
            fail(failure);
        }
    }
};

struct RecordsetImpl {
    bool open = false;
    std::vector<ColumnInfo> columns;
    // The rows as read or last written: an edit stays in the buffer until
    // it is written, so a row here is also its original value.
    std::vector<std::vector<QVariant>> rows;
    long pos = -1;                      // -1 BOF, rows.size() EOF
    bool currentDeleted = false;
    long editMode = adEditNone;
    std::vector<QVariant> buffer;       // the row being edited or added
    std::vector<bool> changed;
    long posBeforeAdd = -1;
    std::shared_ptr<ConnectionImpl> conn;
    long cursorType = adOpenForwardOnly;
    long lockType = adLockReadOnly;
    long cursorLocation = adUseServer;
    QString source;

    long count() const { return static_cast<long>(rows.size()); }
    bool eof() const { return rows.empty() || pos >= count(); }
    bool bof() const { return rows.empty() || pos < 0; }
    void requireOpen() const;
    void requireCurrent() const;        // open, on a row, not deleted
    int indexOf(const QString &name) const;
    const QVariant &value(int column) const;
    void setValue(int column, const QVariant &value);
    void update();                      // writes a pending edit back
    void cancelUpdate();
    void clear();
};

} // namespace ado::detail
