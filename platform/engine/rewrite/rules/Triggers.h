#pragma once
// Triggers as SQL Server runs them, on SQLite's row triggers:
//   - CREATE TRIGGER name ON table {FOR | AFTER | INSTEAD OF} events AS body
//     becomes one SQLite trigger per event (the first keeps the name, the
//     others get "$EVENT" after it) running the body once per row, with
//     inserted and deleted the row's new and old values; UPDATE(col) is
//     whether the row's column changed, RAISERROR and ROLLBACK abort the
//     statement with the message, "IF ... RETURN" is dropped (a row trigger
//     always has its row), an IF around a raise raises on its condition;
//   - DROP TRIGGER drops the triggers of every event;
//   - CREATE VIEW over one table, of plain columns, gets INSTEAD OF
//     triggers that write the table, so the view takes INSERT, UPDATE and
//     DELETE as SQL Server's updatable views do.
#include "platform/engine/rewrite/rules/Columns.h"

namespace ado::dialect {

struct TsqlTrigger {
    QString name;       // as written (unquoted)
    Seq table;          // the table's name nodes
    QString tableName;  // its last part
    QString timing;     // AFTER or INSTEAD OF
    QStringList events; // INSERT, UPDATE, DELETE
    int body = -1;      // first node of the body (after AS)
};

// Reads CREATE TRIGGER ... ON ... AS at i; false when s holds none there
// (SQLite's own form included).
bool readTsqlTrigger(const Seq &s, int i, TsqlTrigger *t);

// The body for one event, in SQL Server's form still, with inserted and
// deleted made the row's values and the forms a row trigger cannot run
// rewritten. False (with the reason in *why) when the table is unknown.
bool triggerBodyFor(const TsqlTrigger &t, const QString &event, const Seq &body, const TableShapes &shapes,
                    Seq *out, QString *why);

// A statement of the body, adapted, with inserted and deleted in a table's
// place made the row's values.
QString triggerRowsIn(const QString &sql, const QString &event, const std::vector<ColumnShape> &cols);

QString triggerNameFor(const TsqlTrigger &t, const QString &event);

// DROP TRIGGER [IF EXISTS] name -> the statements dropping every event's
// (the trigger's name to `name`).
QString dropTriggerText(const Seq &statement, QString *name = nullptr);

// The INSTEAD OF triggers of a CREATE VIEW over one table; empty when the
// view is no such view.
QString viewWriteTriggers(const Seq &createView, const TableShapes &shapes);
// The same, one statement for each of INSERT, UPDATE and DELETE, in that
// order (named "<view>$qv_insert" and so on).
QStringList viewWriteTriggerList(const Seq &createView, const TableShapes &shapes);

} // namespace ado::dialect
