#pragma once
// A column of a recordset's current row, and the recordset's field list.
// Both are handles into their recordset: a Field read after a move shows the
// new current row, as the program expects of rs.Fields("X").Value.
#include <QString>
#include <QVariant>
#include <memory>

namespace ado {

namespace detail { struct RecordsetImpl; }

class Field {
public:
    Field(std::shared_ptr<detail::RecordsetImpl> rs, int index) : rs_(std::move(rs)), index_(index) {}

    QString Name() const;
    int Type() const;                  // DataType code
    long DefinedSize() const;
    int Precision() const;
    int NumericScale() const;
    long ActualSize() const;           // length of the current value (0 for Null)
    QVariant Value() const;            // Null is an invalid QVariant
    QVariant OriginalValue() const;    // as read, before any change not yet updated
    // Starts (or continues) an edit of the current row; raises 3251 on a
    // read-only recordset and 0x80040E21 for a value the column cannot hold.
    void SetValue(const QVariant &value);
    bool IsNull() const { return Value().isNull(); }

private:
    std::shared_ptr<detail::RecordsetImpl> rs_;
    int index_;
};

class Fields {
public:
    explicit Fields(std::shared_ptr<detail::RecordsetImpl> rs) : rs_(std::move(rs)) {}

    long Count() const;
    // By 0-based ordinal or by name (letter case ignored); 3265 when absent.
    Field Item(long index) const;
    Field Item(const QString &name) const;
    Field operator()(long index) const { return Item(index); }
    Field operator()(const QString &name) const { return Item(name); }
    Field operator[](long index) const { return Item(index); }
    Field operator[](const QString &name) const { return Item(name); }
    // -1 when the recordset has no field of that name.
    int IndexOf(const QString &name) const;

private:
    std::shared_ptr<detail::RecordsetImpl> rs_;
};

} // namespace ado
