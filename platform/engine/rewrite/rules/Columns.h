#pragma once
// Which table column a name in a statement stands for, for the rules that
// depend on a column's type (dates, money written as text).
#include "platform/engine/rewrite/rules/Tree.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace ado::dialect {

struct ColumnShape {
    QString name;
    QString type;  // as declared, lower case: "datetime", "money", "numeric(18,4)" ...
    bool isDate = false;
    bool identity = false;  // an IDENTITY column of a table made through the connection
};
// The columns of a table or view in order; nullptr when it is unknown.
using TableShapes = std::function<const std::vector<ColumnShape> *(const QString &table)>;

class StatementTables {
public:
    // The tables the statement names (FROM, JOIN, UPDATE, INTO, at every level).
    StatementTables(const Seq &statement, const TableShapes &shapes);

    const std::vector<ColumnShape> *shape(const QString &table) const { return shapes_ ? shapes_(table) : nullptr; }
    const ColumnShape *column(const QString &table, const QString &name) const { return columnIn(shapes_, table, name); }
    // The same without the statement's tables: a table's own column needs no
    // alias read (an INSERT's target).
    static const ColumnShape *columnIn(const TableShapes &shapes, const QString &table, const QString &name);
    // The column a bare [qualifier.]name between from and to stands for;
    // an unqualified name when every table of the statement holding it
    // agrees on its type. nullptr otherwise.
    const ColumnShape *columnAt(const Seq &s, int from, int to) const;
    // The table an alias (or a table's own name) of the statement stands for, upper case.
    QString tableOf(const QString &nameOrAlias) const
    {
        const QString n = nameOrAlias.toUpper();
        return tableNamed(n);
    }
    // The index of the table name after UPDATE/DELETE at k, past TOP (n) [PERCENT].
    static int pastTop(const Seq &s, int k);

    // Reads "name [AS] alias" at k into *table (upper case); returns the index
    // after it (or k when no name stands there).
    static int readTableRef(const Seq &s, int k, QString *table, QString *alias);

private:
    void collect(const Seq &s);
    void addName(const QString &nameOrAlias, const QString &table);
    // The table an upper-case alias or name stands for (the name itself when none).
    QString tableNamed(const QString &upper) const;

    const TableShapes &shapes_;
    // ALIAS -> TABLE, TABLE -> TABLE; a statement names few tables, so a
    // list read through beats a hash built for each statement.
    std::vector<std::pair<QString, QString>> byName_;
    QStringList all_;
};

} // namespace ado::dialect
