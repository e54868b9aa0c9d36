#include "platform/ado/Field.h"

#include "platform/ado/AdoImpl.h"

namespace ado {

using detail::Raise;
using detail::RecordsetImpl;

namespace {

RecordsetImpl &rsOf(const std::shared_ptr<RecordsetImpl> &rs)
{
    if (!rs)
        Raise(adoerr::ObjectNotSet, detail::MessageFor(adoerr::ObjectNotSet), QString());
    rs->requireOpen();
    return *rs;
}

const ColumnInfo &columnOf(const std::shared_ptr<RecordsetImpl> &rs, int index)
{
    RecordsetImpl &r = rsOf(rs);
    if (index < 0 || index >= static_cast<int>(r.columns.size()))
        Raise(adoerr::ItemNotFound, "ADODB.Fields");
    return r.columns[static_cast<size_t>(index)];
}

} // namespace

QString Field::Name() const { return columnOf(rs_, index_).name; }
int Field::Type() const { return columnOf(rs_, index_).type; }
long Field::DefinedSize() const { return columnOf(rs_, index_).definedSize; }
int Field::Precision() const { return columnOf(rs_, index_).precision; }
int Field::NumericScale() const { return columnOf(rs_, index_).numericScale; }

QVariant Field::Value() const
{
    columnOf(rs_, index_);
    return rs_->value(index_);
}

QVariant Field::OriginalValue() const
{
    columnOf(rs_, index_);
    RecordsetImpl &r = *rs_;
    r.requireCurrent();
    return r.rows[static_cast<size_t>(r.pos)][static_cast<size_t>(index_)];
}

long Field::ActualSize() const
{
    const ColumnInfo &c = columnOf(rs_, index_);
    const QVariant v = rs_->value(index_);
    if (v.isNull())
        return 0;
    switch (v.metaType().id()) {
    case QMetaType::QString: return static_cast<long>(v.toString().size());
    case QMetaType::QByteArray: return static_cast<long>(v.toByteArray().size());
    default: break;
    }
    switch (c.type) {
    case adSmallInt: case adBoolean: return 2;
    case adTinyInt: case adUnsignedTinyInt: return 1;
    case adInteger: case adSingle: return 4;
    case adNumeric: case adDecimal: return 19;
    case adDBTimeStamp: return 16;
    default: return 8;
    }
}

void Field::SetValue(const QVariant &value)
{
    columnOf(rs_, index_);
    rs_->setValue(index_, value);
}

long Fields::Count() const { return static_cast<long>(rsOf(rs_).columns.size()); }

Field Fields::Item(long index) const
{
    RecordsetImpl &r = rsOf(rs_);
    if (index < 0 || index >= static_cast<long>(r.columns.size()))
        Raise(adoerr::ItemNotFound, "ADODB.Fields");
    return Field(rs_, static_cast<int>(index));
}

Field Fields::Item(const QString &name) const
{
    const int i = rsOf(rs_).indexOf(name);
    if (i < 0)
        Raise(adoerr::ItemNotFound, "ADODB.Fields");
    return Field(rs_, i);
}

int Fields::IndexOf(const QString &name) const { return rsOf(rs_).indexOf(name); }

} // namespace ado
