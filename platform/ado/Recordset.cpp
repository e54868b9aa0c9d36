#include "platform/ado/Recordset.h"

#include "platform/ado/AdoImpl.h"
#include "platform/ado/RecordsetWriter.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <limits>

namespace ado {

using detail::ConnectionImpl;
using detail::Raise;
using detail::RecordsetImpl;

namespace detail {

void RecordsetImpl::requireOpen() const
{
    if (!open)
        Raise(adoerr::ObjectClosed, "ADODB.Recordset");
}

void RecordsetImpl::requireCurrent() const
{
    requireOpen();
    if (editMode == adEditAdd)
        return;
    if (eof() || bof() || currentDeleted)
        Raise(adoerr::NoCurrentRecord, "ADODB.Field");
}

int RecordsetImpl::indexOf(const QString &name) const
{
    const QString wanted = name.trimmed();
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(wanted, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

const QVariant &RecordsetImpl::value(int column) const
{
    requireCurrent();
    if (editMode != adEditNone)
        return buffer[static_cast<size_t>(column)];
    return rows[static_cast<size_t>(pos)][static_cast<size_t>(column)];
}

namespace {

bool isText(int t)
{
    return t == adBSTR || t == adChar || t == adWChar || t == adVarChar || t == adLongVarChar
           || t == adVarWChar || t == adLongVarWChar;
}
bool isLong(int t) { return t == adLongVarChar || t == adLongVarWChar || t == adLongVarBinary; }
bool isInteger(int t)
{
    return t == adSmallInt || t == adInteger || t == adTinyInt || t == adUnsignedTinyInt || t == adBigInt;
}
bool isReal(int t)
{
    return t == adSingle || t == adDouble || t == adCurrency || t == adDecimal || t == adNumeric;
}
bool isDate(int t) { return t == adDate || t == adDBDate || t == adDBTime || t == adDBTimeStamp; }

double parseNumber(const QString &text, bool *ok)
{
    const QString t = text.trimmed();
    double d = QLocale::c().toDouble(t, ok);
    if (!*ok)
        d = QLocale::c().toDouble(QString(t).replace(QLatin1Char(','), QLatin1Char('.')), ok);
    return d;
}

QDateTime parseDate(const QString &text)
{
    const QString t = text.trimmed();
    for (const char *f : {"yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-ddThh:mm:ss", "yyyy-MM-dd",
                          "dd/MM/yyyy hh:mm:ss", "dd/MM/yyyy hh:mm", "dd/MM/yyyy", "yyyyMMdd"}) {
        const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
        if (dt.isValid())
            return dt;
        const QDate d = QDate::fromString(t, QString::fromLatin1(f));
        if (d.isValid())
            return d.startOfDay();
    }
    return QDateTime();
}

// The value as the column holds it; an invalid QVariant with ok false when
// the column cannot hold it.
QVariant convertFor(const ColumnInfo &c, const QVariant &v, bool *ok)
{
    *ok = true;
    if (!v.isValid() || v.isNull())
        return QVariant();
    const int meta = v.metaType().id();
    if (isText(c.type)) {
        const QString s = meta == QMetaType::QDateTime ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                                                       : v.toString();
        if (!isLong(c.type) && c.definedSize > 0 && s.size() > c.definedSize)
            *ok = false;
        return s;
    }
    if (isInteger(c.type)) {
        if (meta == QMetaType::Bool)
            return qlonglong(v.toBool() ? 1 : 0);
        const qlonglong lo = c.type == adTinyInt ? -128 : c.type == adUnsignedTinyInt ? 0
                             : c.type == adSmallInt ? -32768 : c.type == adInteger ? -2147483648LL
                                                                                    : std::numeric_limits<qlonglong>::min();
        const qlonglong hi = c.type == adTinyInt ? 127 : c.type == adUnsignedTinyInt ? 255
                             : c.type == adSmallInt ? 32767 : c.type == adInteger ? 2147483647LL
                                                                                   : std::numeric_limits<qlonglong>::max();
        // Whole numbers go across as they are: through a double a large key
        // would lose its last digits.
        if (meta == QMetaType::LongLong || meta == QMetaType::Int || meta == QMetaType::Short
            || meta == QMetaType::Long || meta == QMetaType::UInt) {
            const qlonglong n = v.toLongLong();
            if (n < lo || n > hi)
                *ok = false;
            return n;
        }
        bool good = false;
        const double d = meta == QMetaType::QString ? parseNumber(v.toString(), &good) : v.toDouble(&good);
        // Past the column's range (or not a number at all) there is no value to round to.
        const double r = std::round(d);
        if (!good || !(r >= double(lo) && r <= double(hi)) || r >= 0x1p63) {
            *ok = false;
            return QVariant();
        }
        return qlonglong(qRound64(d));
    }
    if (isReal(c.type)) {
        bool good = false;
        const double d = meta == QMetaType::QString ? parseNumber(v.toString(), &good) : v.toDouble(&good);
        if (!good)
            *ok = false;
        return d;
    }
    if (c.type == adBoolean) {
        if (meta == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                return true;
            if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                return false;
            bool good = false;
            const double d = parseNumber(s, &good);
            *ok = good;
            return d != 0;
        }
        return v.toBool();
    }
    if (isDate(c.type)) {
        if (meta == QMetaType::QDateTime)
            return v;
        if (meta == QMetaType::QDate)
            return v.toDate().startOfDay();
        const QDateTime dt = parseDate(v.toString());
        *ok = dt.isValid();
        return dt;
    }
    if (c.type == adBinary || c.type == adVarBinary || c.type == adLongVarBinary)
        return v.toByteArray();
    return v;
}

} // namespace

void RecordsetImpl::setValue(int column, const QVariant &v)
{
    requireCurrent();
    if (lockType == adLockReadOnly || lockType == adLockUnspecified)
        Raise(adoerr::FeatureNotAvailable, "ADODB.Field");
    bool ok = false;
    const QVariant converted = convertFor(columns[static_cast<size_t>(column)], v, &ok);
    if (!ok)
        Raise(adoerr::MultipleStepErrors, "ADODB.Field");
    if (editMode == adEditNone) {
        buffer = rows[static_cast<size_t>(pos)];
        changed.assign(columns.size(), false);
        editMode = adEditInProgress;
    }
    buffer[static_cast<size_t>(column)] = converted;
    changed[static_cast<size_t>(column)] = true;
}

void RecordsetImpl::update()
{
    requireOpen();
    if (editMode == adEditNone)
        return;
    if (!conn || !conn->open)
        Raise(adoerr::InvalidConnection, "ADODB.Recordset");
    WriteBack(*this);
    rows[static_cast<size_t>(pos)] = std::move(buffer);
    editMode = adEditNone;
    buffer.clear();
    changed.clear();
}

void RecordsetImpl::cancelUpdate()
{
    requireOpen();
    if (editMode == adEditAdd) {
        rows.erase(rows.begin() + pos);
        pos = posBeforeAdd;
        if (pos > count())
            pos = count();
    }
    editMode = adEditNone;
    buffer.clear();
    changed.clear();
}

void RecordsetImpl::clear()
{
    open = false;
    columns.clear();
    rows.clear();
    pos = -1;
    currentDeleted = false;
    editMode = adEditNone;
    buffer.clear();
    changed.clear();
}

} // namespace detail

Recordset::Recordset() : d_(std::make_shared<RecordsetImpl>()) {}

Recordset Recordset::Nothing() { return Recordset(std::shared_ptr<RecordsetImpl>()); }

RecordsetImpl &Recordset::self() const
{
    if (!d_)
        Raise(adoerr::ObjectNotSet, detail::MessageFor(adoerr::ObjectNotSet), QString());
    return *d_;
}

namespace {

void load(RecordsetImpl &r, ResultSet result)
{
    r.columns = std::move(result.columns);
    r.rows = std::move(result.rows);
    for (auto &row : r.rows)
        if (row.size() != r.columns.size())
            row.resize(r.columns.size());
    r.pos = r.rows.empty() ? -1 : 0;
    r.currentDeleted = false;
    r.editMode = adEditNone;
    r.open = true;
    r.cursorType = adOpenStatic;  // client-side cursors are static
}

// Before leaving the current row, a pending edit is written, as the cursor
// does on a move.
void settle(RecordsetImpl &r)
{
    if (r.editMode != adEditNone)
        r.update();
}

} // namespace

Recordset Recordset::FromResult(ResultSet result, const Connection &connection, const QString &source,
                                long lockType)
{
    Recordset rs;
    RecordsetImpl &r = *rs.d_;
    r.conn = connection.impl();
    r.source = source;
    r.lockType = lockType;
    if (connection.impl())
        r.cursorLocation = connection.impl()->cursorLocation;
    load(r, std::move(result));
    return rs;
}

void Recordset::Open(const QString &source, const Connection &activeConnection, long cursorType, long lockType,
                     long options)
{
    RecordsetImpl &r = self();
    std::shared_ptr<ConnectionImpl> conn = activeConnection.impl() ? activeConnection.impl() : r.conn;
    if (conn)
        conn->begin();
    if (r.open)
        Raise(adoerr::ObjectOpen, "ADODB.Recordset");
    if (!conn || !conn->open || !conn->engine)
        Raise(adoerr::InvalidConnection, "ADODB.Recordset");
    const QString text = source.isEmpty() ? r.source : source;
    const long kind = options < 0 ? adCmdText : options & ~adExecuteNoRecords;
    const QString sql = (kind == adCmdTable || kind == adCmdTableDirect) ? QStringLiteral("SELECT * FROM ") + text
                                                                        : text;
    Engine &engine = *conn->engine;
    long affected = -1;
    ResultSet result = conn->run([&] { return engine.execute(sql, &affected); });
    for (const EngineError &m : result.messages)
        conn->errors.Append(m);  // PRINT's text: listed, nothing raised
    r.clear();
    r.conn = conn;
    r.source = text;
    if (lockType != adLockUnspecified)
        r.lockType = lockType;
    if (cursorType != adOpenUnspecified)
        r.cursorType = cursorType;
    if (r.cursorLocation == adUseServer)
        r.cursorLocation = conn->cursorLocation;
    if (!result.returnsRows)
        return;  // a statement without rows leaves the recordset closed
    load(r, std::move(result));
}

void Recordset::Close()
{
    RecordsetImpl &r = self();
    r.requireOpen();
    if (r.editMode != adEditNone)
        Raise(adoerr::IllegalOperation, "ADODB.Recordset");
    r.clear();
}

long Recordset::State() const { return self().open ? adStateOpen : adStateClosed; }

bool Recordset::Eof() const
{
    const RecordsetImpl &r = self();
    r.requireOpen();
    return r.editMode != adEditAdd && r.eof();
}

bool Recordset::Bof() const
{
    const RecordsetImpl &r = self();
    r.requireOpen();
    return r.editMode != adEditAdd && r.bof();
}

void Recordset::MoveFirst()
{
    RecordsetImpl &r = self();
    r.requireOpen();
    settle(r);
    if (r.rows.empty())
        Raise(adoerr::NoCurrentRecord, "ADODB.Recordset");
    r.pos = 0;
    r.currentDeleted = false;
}

void Recordset::MoveLast()
{
    RecordsetImpl &r = self();
    r.requireOpen();
    settle(r);
    if (r.rows.empty())
        Raise(adoerr::NoCurrentRecord, "ADODB.Recordset");
    r.pos = r.count() - 1;
    r.currentDeleted = false;
}

void Recordset::MoveNext() { Move(1); }
void Recordset::MovePrevious() { Move(-1); }

void Recordset::Move(long numRecords)
{
    RecordsetImpl &r = self();
    r.requireOpen();
    settle(r);
    if (r.rows.empty())
        Raise(adoerr::NoCurrentRecord, "ADODB.Recordset");
    if (r.currentDeleted) {
        // The deleted row is gone from the list; its successor already
        // stands at the current index.
        r.currentDeleted = false;
        if (numRecords > 0)
            --numRecords;
        else if (numRecords == 0)
            return;
    } else if ((numRecords >= 0 && r.eof()) || (numRecords <= 0 && r.bof())) {
        Raise(adoerr::NoCurrentRecord, "ADODB.Recordset");
    }
    long target = r.pos + numRecords;
    if (target < 0)
        target = -1;
    if (target > r.count())
        target = r.count();
    r.pos = target;
}

long Recordset::RecordCount() const
{
    const RecordsetImpl &r = self();
    r.requireOpen();
    return r.count();
}

long Recordset::AbsolutePosition() const
{
    const RecordsetImpl &r = self();
    r.requireOpen();
    if (r.rows.empty())
        return adPosUnknown;
    if (r.pos < 0)
        return adPosBOF;
    if (r.pos >= r.count())
        return adPosEOF;
    return r.pos + 1;
}

void Recordset::SetAbsolutePosition(long position)
{
    RecordsetImpl &r = self();
    r.requireOpen();
    if (position < 1 || position > r.count())
        Raise(adoerr::InvalidArgument, "ADODB.Recordset");
    settle(r);
    r.pos = position - 1;
    r.currentDeleted = false;
}

ado::Fields Recordset::Fields() const
{
    self().requireOpen();
    return ado::Fields(d_);
}

const std::vector<ColumnInfo> &Recordset::Columns() const
{
    const RecordsetImpl &r = self();
    r.requireOpen();
    return r.columns;
}

const std::vector<std::vector<QVariant>> &Recordset::Rows() const
{
    const RecordsetImpl &r = self();
    r.requireOpen();
    return r.rows;
}

void Recordset::AddNew()
{
    RecordsetImpl &r = self();
    r.requireOpen();
    if (r.lockType == adLockReadOnly || r.lockType == adLockUnspecified)
        Raise(adoerr::FeatureNotAvailable, "ADODB.Recordset");
    settle(r);
    r.posBeforeAdd = r.pos;
    r.rows.emplace_back(r.columns.size());
    r.pos = r.count() - 1;
    r.currentDeleted = false;
    r.buffer.assign(r.columns.size(), QVariant());
    r.changed.assign(r.columns.size(), false);
    r.editMode = adEditAdd;
}

void Recordset::Update() { self().update(); }

void Recordset::CancelUpdate() { self().cancelUpdate(); }

void Recordset::Delete()
{
    RecordsetImpl &r = self();
    r.requireCurrent();
    if (r.lockType == adLockReadOnly || r.lockType == adLockUnspecified)
        Raise(adoerr::FeatureNotAvailable, "ADODB.Recordset");
    if (r.editMode == adEditAdd) {  // a row never written: nothing to delete
        r.cancelUpdate();
        return;
    }
    r.editMode = adEditNone;
    r.buffer.clear();
    r.changed.clear();
    if (!r.conn || !r.conn->open)
        Raise(adoerr::InvalidConnection, "ADODB.Recordset");
    detail::DeleteRow(r);
    r.rows.erase(r.rows.begin() + r.pos);
    r.currentDeleted = true;
}

long Recordset::EditMode() const
{
    const RecordsetImpl &r = self();
    r.requireOpen();
    return r.editMode;
}

Connection Recordset::ActiveConnection() const { return Connection(self().conn); }

void Recordset::SetActiveConnection(const Connection &connection)
{
    RecordsetImpl &r = self();
    if (r.open && connection.impl() && connection.impl() != r.conn)
        Raise(adoerr::ObjectOpen, "ADODB.Recordset");
    r.conn = connection.impl();
}

long Recordset::CursorType() const { return self().cursorType; }

void Recordset::SetCursorType(long cursorType)
{
    RecordsetImpl &r = self();
    if (r.open)
        Raise(adoerr::ObjectOpen, "ADODB.Recordset");
    r.cursorType = cursorType;
}

long Recordset::LockType() const { return self().lockType; }

void Recordset::SetLockType(long lockType)
{
    RecordsetImpl &r = self();
    if (r.open)
        Raise(adoerr::ObjectOpen, "ADODB.Recordset");
    r.lockType = lockType;
}

long Recordset::CursorLocation() const { return self().cursorLocation; }

void Recordset::SetCursorLocation(long location)
{
    RecordsetImpl &r = self();
    if (r.open)
        Raise(adoerr::ObjectOpen, "ADODB.Recordset");
    r.cursorLocation = location;
}

QString Recordset::Source() const { return self().source; }

} // namespace ado
