#pragma once
// The recordset: a client-side cursor. Opening reads the whole result into
// memory with its field names and types, so RecordCount, the moves and
// AbsolutePosition work at once, and closing after copying rows is safe.
// A Recordset is a handle: copies share one recordset object.
#include "platform/ado/AdoConstants.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Engine.h"
#include "platform/ado/Field.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace ado {

class Recordset {
public:
    Recordset();                       // a new, closed recordset
    static Recordset Nothing();        // an unset object variable
    bool IsNothing() const { return !d_; }

    // Without a connection the recordset's ActiveConnection is used. The
    // cursor is always client-side: CursorType reads adOpenStatic once open.
    // A lock type other than read-only allows AddNew/Update/Delete.
    void Open(const QString &source = QString(), const Connection &activeConnection = Connection::Nothing(),
              long cursorType = adOpenUnspecified, long lockType = adLockUnspecified,
              long options = adCmdUnspecified);
    void Close();
    long State() const;

    bool Eof() const;
    bool Bof() const;
    void MoveFirst();
    void MoveNext();
    void MovePrevious();
    void MoveLast();
    void Move(long numRecords);
    long RecordCount() const;
    long AbsolutePosition() const;     // 1-based, or adPosBOF/adPosEOF/adPosUnknown
    void SetAbsolutePosition(long position);

    ado::Fields Fields() const;
    // The columns and rows as read or last written (a pending edit is not
    // among them), for binding a control without copying each value; valid
    // until the next edit, AddNew, Delete, Close or Open.
    const std::vector<ColumnInfo> &Columns() const;
    const std::vector<std::vector<QVariant>> &Rows() const;
    Field Fields(long index) const { return Fields().Item(index); }
    Field Fields(const QString &name) const { return Fields().Item(name); }

    // Writing through the recordset, on a query of one table or view: the
    // edit becomes an INSERT, UPDATE or DELETE keyed on the table's key.
    void AddNew();
    void Update();
    void CancelUpdate();
    void Delete();
    long EditMode() const;

    Connection ActiveConnection() const;
    // Nothing disconnects the recordset (its rows stay readable).
    void SetActiveConnection(const Connection &connection);
    long CursorType() const;
    void SetCursorType(long cursorType);
    long LockType() const;
    void SetLockType(long lockType);
    long CursorLocation() const;
    void SetCursorLocation(long location);
    QString Source() const;

    bool operator==(const Recordset &other) const { return d_ == other.d_; }

    // For the object model's own classes: a recordset over a read result.
    static Recordset FromResult(ResultSet result, const Connection &connection, const QString &source,
                                long lockType);

private:
    detail::RecordsetImpl &self() const;
    explicit Recordset(std::shared_ptr<detail::RecordsetImpl> d) : d_(std::move(d)) {}
    std::shared_ptr<detail::RecordsetImpl> d_;
};

} // namespace ado
