// QV_ALTER_TABLE('ALTER TABLE ...'): the ALTER TABLE forms SQLite's own
// ALTER TABLE lacks, run on the table's definition as SQL Server runs them:
//   ADD [CONSTRAINT n] CHECK (e)              rows that break it: 547; then in the definition
//   ADD [CONSTRAINT n] FOREIGN KEY (c) REFERENCES P [(k)]   rows without a parent: 547
//   ADD [CONSTRAINT n] DEFAULT e FOR c        c already with a default: 1781
//   ADD [CONSTRAINT n] PRIMARY KEY | UNIQUE (c, ...)
//                                             a unique index of the constraint's name and the
//                                             triggers that give 2627 (UNIQUE: one NULL key);
//                                             nullable key columns: 8111; duplicates: 1505
//   DROP CONSTRAINT [IF EXISTS] n [, ...]     none of that name: 3728
//   ALTER COLUMN c type [NULL | NOT NULL]     NULLs left under NOT NULL: 515; a column an index,
//                                             key or constraint reads changes only its length
//                                             upwards, else 4922; values converted to the type
// The definition is changed in place (SQLite's documented way for CHECK,
// FOREIGN KEY, DEFAULT and NOT NULL), only after the rows were checked
// against it, and put back when SQLite cannot read it.
#include "platform/sqltext/SqlTokenizer.h"
#include "platform/engine/rewrite/rules/Schema.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <sqlite3.h>
#include <vector>

namespace ado {

namespace tablechanges {

using T = SqlToken;

// Thrown by the forms below and caught in fnAlterTable, which gives the message to SQLite as the
// statement's error. TableChangeError recognises many of these messages by their wording, so a
// changed text here needs the same change in its list.
struct Failure {
    QString message;
};

// A quote inside the name is doubled, so a"b becomes "a""b" and stays one identifier.
QString quoted(const QString &n) { return QLatin1Char('"') + QString(n).replace('"', "\"\"") + QLatin1Char('"'); }
QString lit(const QString &s) { return QuoteSqlString(s); }

// A text's tokens, walked past blanks and comments.
struct Toks {
    // Blanks and comments stay in the list, so that text() can give back a stretch as it was
    // written. Token positions everywhere below are indexes into this list.
    std::vector<SqlToken> all;
    explicit Toks(const QString &text) : all(TokenizeSql(text)) {}
    int size() const { return int(all.size()); }
    // The next significant token after i, or -1 at the end. next(-1) gives the first one, so an
    // end result passed back in starts the walk over at the beginning.
    int next(int i) const
    {
        for (++i; i < size(); ++i)
            if (all[size_t(i)].significant())
                return i;
        return -1;
    }
    const SqlToken &at(int i) const { return all[size_t(i)]; }
    bool word(int i, const char *w) const { return i >= 0 && at(i).isWord(QLatin1StringView(w)); }
    bool is(int i, T::Kind k) const { return i >= 0 && at(i).kind == k; }
    // `open` must stand on the opening parenthesis. In "(a, f(b))" the inner pair takes the depth
    // to 2 and back to 1, and the outer closing one brings it to 0 and is returned. Gives -1 when
    // the parentheses do not balance.
    int closeOf(int open) const
    {
        int depth = 0;
        for (int k = open; k < size(); ++k) {
            if (at(k).kind == T::LParen)
                ++depth;
            else if (at(k).kind == T::RParen && --depth == 0)
                return k;
        }
        return -1;
    }
    // The half-open range from..to, limited to the tokens there are, with the blanks inside kept
    // and those at both ends trimmed. An end past the last token is accepted, which callers use to
    // take the rest of a text.
    QString text(int from, int to) const
    {
        QString out;
        for (int k = std::max(0, from); k < to && k < size(); ++k)
            out += at(k).text;
        return out.trimmed();
    }
    // names of a parenthesised list "(a ASC, b)"
    QStringList names(int open) const
    {
        QStringList out;
        const int close = closeOf(open);
        // A name is taken only right after the opening parenthesis or a comma. In "(a ASC, b)"
        // this gives a and b, and ASC is passed over.
        bool expect = true;
        for (int k = next(open); k >= 0 && k < close; k = next(k)) {
            if (at(k).kind == T::Comma)
                expect = true;
            else if (expect && (at(k).kind == T::Word || at(k).kind == T::Name))
                out << at(k).nameText(), expect = false;
        }
        return out;
    }
};

// ---------------------------------------------------------------- database

bool step(sqlite3 *db, const QString &sql, const QStringList &args = {}, QString *first = nullptr, bool *row = nullptr)
{
    // The statement is stepped once: enough for one that returns no rows and for a probe that asks
    // for one row. `row` and `first` are written only when there is something to write, so callers
    // set their own starting values.
    sqlite3_stmt *st = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &st, nullptr);
    if (rc == SQLITE_OK) {
        for (int i = 0; i < args.size(); ++i) {
            const QByteArray a = args[i].toUtf8();
            // Parameters count from 1. SQLite must copy the text, since the byte array is gone at
            // the end of each turn while the statement is stepped after the loop.
            sqlite3_bind_text(st, i + 1, a.constData(), int(a.size()), SQLITE_TRANSIENT);
        }
        rc = sqlite3_step(st);
        if (row)
            *row = rc == SQLITE_ROW;
        if (rc == SQLITE_ROW && first)
            *first = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    // Finalizing leaves the error message on the connection, so a caller that gets false can still
    // read it with sqlite3_errmsg, as long as it runs nothing else first.
    return rc == SQLITE_ROW || rc == SQLITE_DONE || rc == SQLITE_OK;
}

// Every row of a query read, to the end; false (with SQLite's message) when one fails.
bool readAll(sqlite3 *db, const QString &sql, QString *error)
{
    // Going through all the rows makes SQLite evaluate the select list for each of them.
    // alterColumn relies on this to try a conversion on the whole table without writing anything.
    sqlite3_stmt *st = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &st, nullptr);
    if (rc == SQLITE_OK)
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
    if (rc != SQLITE_DONE)
        *error = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

// Used for the error messages alone. When the call fails the name stays empty and the message is
// still given.
QString dbName(sqlite3 *db)
{
    QString n;
    step(db, QStringLiteral("SELECT DB_NAME()"), {}, &n);
    return n;
}

struct Column {
    QString name;
    // Compared with lower-case literals such as "integer", which is why findTable lowers it.
    QString type;  // as declared, lower case
    bool notNull = false;
    // The column's place in the primary key counted from 1, and 0 for a column outside it.
    int pk = 0;
};

// A table as it stood when findTable read it. Nothing here follows later changes, so a step that
// comes after another change to the table has to look it up again before it edits `sql`.
struct Table {
    QString name;    // as the catalog has it
    QString schema;  // main or temp
    // The stored CREATE TABLE text. It is what the forms edit, and what writeDefinition puts back
    // when the new text fails.
    QString sql;
    std::vector<Column> columns;
    // Names are compared without case. The pointer goes into `columns`, so it lasts as long as
    // that vector is left alone; nullptr when there is no such column.
    const Column *column(const QString &n) const
    {
        for (const Column &c : columns)
            if (c.name.compare(n, Qt::CaseInsensitive) == 0)
                return &c;
        return nullptr;
    }
    QString ref() const { return schema + "." + quoted(name); }
};

// The temporary schema is searched before main, the order in which SQLite itself resolves a name
// without a schema. Columns are appended to `t`, so it must be a fresh Table.
bool findTable(sqlite3 *db, const QString &wanted, Table *t)
{
    for (const char *schema : {"temp", "main"}) {
        QString name;
        if (!step(db, QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE")
                          .arg(QLatin1String(schema)),
                  {wanted}, &name)
            || name.isEmpty())
            continue;
        // The catalog's own spelling replaces the one asked for, because the lookup ignored case
        // while the later queries on the catalog, and the update in writeDefinition, compare the
        // name exactly.
        t->name = name;
        t->schema = QString::fromLatin1(schema);
        step(db, QStringLiteral("SELECT sql FROM %1.sqlite_master WHERE type = 'table' AND name = ?1").arg(t->schema), {name},
             &t->sql);
        sqlite3_stmt *st = nullptr;
        const QByteArray info = QStringLiteral("PRAGMA %1.table_info(%2)").arg(t->schema, quoted(name)).toUtf8();
        if (sqlite3_prepare_v2(db, info.constData(), -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) {
                Column c;
                c.name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
                c.type = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 2))).toLower();
                c.notNull = sqlite3_column_int(st, 3) != 0;
                // Position 4, the default's text, is skipped: defaults are looked for in the
                // definition instead.
                c.pk = sqlite3_column_int(st, 5);
                t->columns.push_back(c);
            }
        sqlite3_finalize(st);
        return true;
    }
    return false;
}

// The definition written in place of the table's, as SQLite documents for
// the changes its ALTER TABLE lacks; put back when SQLite cannot read it.
void writeDefinition(sqlite3 *db, const Table &t, const QString &sql)
{
    // A definition SQLite cannot read, once written, leaves the whole schema
    // unreadable (the old one could no longer be put back): compiled first
    // as a temporary table's, never run.
    const qsizetype open = sql.indexOf(QLatin1Char('('));
    if (open > 0) {
        // Only prepared: compiling is enough for SQLite to parse the columns and constraints, and
        // the temporary table never comes to exist.
        sqlite3_stmt *check = nullptr;
        const QByteArray text = ("CREATE TEMP TABLE \"qv$definition\" " + sql.mid(open)).toUtf8();
        const int rc = sqlite3_prepare_v2(db, text.constData(), -1, &check, nullptr);
        // Copied before the statement is finalized and before anything else runs on the
        // connection, as the next call may replace the message.
        const QString why = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(check);
        if (rc != SQLITE_OK)
            throw Failure{QStringLiteral("No se pudo cambiar la definición de la tabla '%1' (%2).").arg(t.name, why)};
    }
    // SQLite accepts an UPDATE of its catalog only while writable_schema is on, so it is switched
    // on just around the write. The schema version is read first and stored one higher (41 becomes
    // 42), which makes this and other connections drop the schema they hold and read the changed
    // text.
    const auto write = [&](const QString &text) {
        QString version;
        step(db, QStringLiteral("PRAGMA %1.schema_version").arg(t.schema), {}, &version);
        step(db, QStringLiteral("PRAGMA writable_schema = ON"));
        const bool ok = step(db, QStringLiteral("UPDATE %1.sqlite_master SET sql = ?1 WHERE type = 'table' AND name = ?2").arg(t.schema),
                             {text, t.name});
        step(db, QStringLiteral("PRAGMA %1.schema_version = %2").arg(t.schema).arg(version.toLongLong() + 1));
        step(db, QStringLiteral("PRAGMA writable_schema = OFF"));
        return ok;
    };
    if (!write(sql))
        throw Failure{QString::fromUtf8(sqlite3_errmsg(db))};
    // Preparing a query on the table makes SQLite load the definition just written. No row is
    // needed, hence LIMIT 0 and no step.
    sqlite3_stmt *st = nullptr;
    const QByteArray probe = ("SELECT * FROM " + t.ref() + " LIMIT 0").toUtf8();
    const int rc = sqlite3_prepare_v2(db, probe.constData(), -1, &st, nullptr);
    const QString why = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    if (rc != SQLITE_OK) {
        // `t.sql` has to be the text that was stored until now. A Table read before some other
        // change would bring back a definition older than the rows.
        write(t.sql);
        throw Failure{QStringLiteral("No se pudo cambiar la definición de la tabla '%1' (%2).").arg(t.name, why)};
    }
}

// ----------------------------------------------------- the table's definition

// CREATE TABLE name (item, item, ...) tail: its items as text.
struct Definition {
    // `head` ends with the opening parenthesis and `tail` starts with the closing one, so options
    // after the list, such as WITHOUT ROWID, stay in `tail` untouched.
    QString head, tail;
    QStringList items;

    explicit Definition(const QString &sql)
    {
        Toks d(sql);
        int open = -1;
        // The first parenthesis among the tokens opens the column list.
        for (int k = d.next(-1); k >= 0; k = d.next(k))
            if (d.is(k, T::LParen)) {
                open = k;
                break;
            }
        const int close = open < 0 ? -1 : d.closeOf(open);
        if (close < 0)
            throw Failure{QStringLiteral("No se pudo leer la definición de la tabla.")};
        head = d.text(0, open + 1);
        tail = d.text(close, d.size());
        int start = open + 1, depth = 0;
        // A comma splits only at depth 0: "(a decimal(10,2), b int)" gives "a decimal(10,2)" and
        // "b int", as the comma in (10,2) is at depth 1. The list's closing parenthesis does not
        // lower the depth; it ends the last item as a comma would.
        for (int k = open + 1; k <= close; ++k) {
            if (d.is(k, T::LParen))
                ++depth;
            else if (d.is(k, T::RParen) && k < close)
                --depth;
            if ((k == close || (depth == 0 && d.is(k, T::Comma)))) {
                items << d.text(start, k);
                start = k + 1;
            }
        }
    }
    // The items are joined again with one comma and one blank, so line breaks around the commas
    // are lost, while the text inside each item stays as it was.
    QString text() const { return head + items.join(QStringLiteral(", ")) + tail; }
    static bool isConstraint(const QString &item)
    {
        // Judged by the item's first word. The word boundary keeps a column called checked_at from
        // being taken for a CHECK, and a quoted column name does not match because it starts with
        // its quote.
        static const QRegularExpression re(QStringLiteral("^(CONSTRAINT|PRIMARY|UNIQUE|CHECK|FOREIGN)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
        return re.match(item).hasMatch();
    }
    // The place of a column in `items`, or -1. Constraints are passed over first, since their
    // leading word could otherwise be compared as if it were a column's name.
    int columnItem(const QString &name) const
    {
        for (int i = 0; i < items.size(); ++i) {
            if (isConstraint(items[i]))
                continue;
            Toks t(items[i]);
            const int f = t.next(-1);
            if (f >= 0 && t.at(f).nameText().compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
};

bool isClauseWord(const Toks &t, int k)
{
    // The words that can start a clause after a column's type. clauseEnd stops at them and
    // alterColumn uses them to tell where the old type ends. Both parts of NOT NULL are listed,
    // which is why clauseEnd steps over the pair together.
    static const char *const words[] = {"CONSTRAINT", "PRIMARY", "NOT", "NULL", "UNIQUE", "CHECK",
                                        "DEFAULT", "COLLATE", "REFERENCES", "GENERATED"};
    for (const char *w : words)
        if (t.word(k, w))
            return true;
    return false;
}

// Index past the clause that starts at k (its keyword) in a column's definition.
int clauseEnd(const Toks &t, int k)
{
    // The keyword's own operand is passed before the search for the next clause begins; without
    // that, the NULL of NOT NULL or of DEFAULT NULL would be taken for a new clause. For "DEFAULT
    // (0) NOT NULL" the walk goes from DEFAULT over (0) and ends at NOT.
    int e = k;
    if (t.word(k, "DEFAULT")) {
        e = t.next(k);
        if (e >= 0 && t.at(e).kind == T::Op)
            e = t.next(e);  // -5
        if (e >= 0 && t.is(e, T::LParen))
            e = t.closeOf(e);
        e = t.next(e);
    } else if (t.word(k, "CHECK")) {
        e = t.next(k);
        e = e >= 0 && t.is(e, T::LParen) ? t.next(t.closeOf(e)) : e;
    } else if (t.word(k, "NOT")) {
        e = t.next(t.next(k));
    } else {
        e = t.next(k);
    }
    // What is left of the clause runs to the next clause word outside parentheses, so words inside
    // an expression do not cut it.
    int depth = 0;
    for (; e >= 0; e = t.next(e)) {
        if (t.is(e, T::LParen))
            ++depth;
        else if (t.is(e, T::RParen))
            --depth;
        else if (depth == 0 && isClauseWord(t, e))
            break;
    }
    // The end of the text is given as the token count and not as -1, so the result can be used
    // directly as the upper bound of text().
    return e < 0 ? t.size() : e;
}

// --------------------------------------------------------------- the forms

QString shownKey(const QStringList &cols, const QString &prefix)
{
    // Builds an SQL expression, not a value: for columns a and b it gives the text of both with a
    // comma between, and a row holding 3 and NULL is shown as "3, <NULL>". Without COALESCE one
    // NULL would make the whole concatenation NULL.
    QStringList shown;
    for (const QString &c : cols)
        shown << QStringLiteral("COALESCE(CAST(%1%2 AS TEXT), '<NULL>')").arg(prefix, quoted(c));
    return shown.join(QStringLiteral(" || ', ' || "));
}

// `check` is false for WITH NOCHECK: the existing rows are not looked at, but the constraint still
// goes into the definition and holds for later writes.
void addCheck(sqlite3 *db, const Table &t, const QString &name, const QString &expr, bool check)
{
    if (check) {
        bool broken = false;
        QString error;
        // A row breaks the constraint only when the expression is false. With CHECK (x > 0) and x
        // NULL, NOT (NULL) is NULL and the row is not found, which agrees with how a CHECK treats
        // NULL.
        if (!step(db, "SELECT 1 FROM " + t.ref() + " WHERE NOT (" + expr + ") LIMIT 1", {}, nullptr, &broken))
            throw Failure{QString::fromUtf8(sqlite3_errmsg(db))};
        if (broken) {
            // the column, when the expression reads one alone
            QStringList read;
            Toks e(expr);
            for (int k = e.next(-1); k >= 0; k = e.next(k))
                if ((e.at(k).kind == T::Word || e.at(k).kind == T::Name) && t.column(e.at(k).nameText())
                    && !read.contains(t.column(e.at(k).nameText())->name))
                    read << t.column(e.at(k).nameText())->name;
            throw Failure{QStringLiteral("The ALTER TABLE statement conflicted with the CHECK constraint \"%1\". The conflict "
                                         "occurred in database \"%2\", table \"dbo.%3\"%4.")
                              .arg(name, dbName(db), t.name, read.size() == 1 ? QStringLiteral(", column '%1'").arg(read[0]) : QString())};
        }
    }
    Definition d(t.sql);
    // Added as the last item, because SQLite wants table constraints after all the columns.
    d.items << QStringLiteral("CONSTRAINT %1 CHECK (%2)").arg(quoted(name), expr);
    writeDefinition(db, t, d.text());
}

void addForeignKey(sqlite3 *db, const Table &t, const QString &name, const QStringList &cols, const QString &parentName,
                   QStringList keys, const QString &actions, bool check)
{
    Table parent;
    if (!findTable(db, parentName, &parent))
        throw Failure{QStringLiteral("Foreign key '%1' references invalid table '%2'.").arg(name, parentName)};
    // REFERENCES without a column list means the parent's primary key.
    if (keys.isEmpty())
        for (const Column &c : parent.columns)
            if (c.pk > 0)
                keys << c.name;
    // This also covers a parent without a primary key, which leaves `keys` empty, and it
    // guarantees that keys[i] exists for each column in the loops below.
    if (keys.size() != cols.size())
        throw Failure{QStringLiteral("Number of referencing columns in foreign key differs from number of referenced columns, "
                                     "table '%1'.")
                          .arg(t.name)};
    // A row counts as an orphan only when all its key columns have a value. With a key of two
    // columns, (1, NULL) is let through, the usual rule for foreign keys.
    if (check) {
        QStringList match, present;
        for (int i = 0; i < cols.size(); ++i) {
            match << QStringLiteral("p.%1 = c.%2").arg(quoted(keys[i]), quoted(cols[i]));
            present << QStringLiteral("c.%1 IS NOT NULL").arg(quoted(cols[i]));
        }
        bool orphan = false;
        step(db,
             QStringLiteral("SELECT 1 FROM %1 AS c WHERE %2 AND NOT EXISTS (SELECT 1 FROM %3 AS p WHERE %4) LIMIT 1")
                 .arg(t.ref(), present.join(QStringLiteral(" AND ")), parent.ref(), match.join(QStringLiteral(" AND "))),
             {}, nullptr, &orphan);
        if (orphan)
            throw Failure{QStringLiteral("The ALTER TABLE statement conflicted with the FOREIGN KEY constraint \"%1\". The "
                                         "conflict occurred in database \"%2\", table \"dbo.%3\", column '%4'.")
                              .arg(name, dbName(db), parent.name, keys[0])};
    }
    QStringList q, k;
    for (const QString &c : cols)
        q << quoted(c);
    for (const QString &c : keys)
        k << quoted(c);
    Definition d(t.sql);
    // The parent is written without its schema because SQLite's REFERENCES does not take one.
    // `actions` is the rest of the statement, such as ON DELETE CASCADE, copied as it came.
    d.items << QStringLiteral("CONSTRAINT %1 FOREIGN KEY (%2) REFERENCES %3 (%4)%5")
                   .arg(quoted(name), q.join(QStringLiteral(", ")), quoted(parent.name), k.join(QStringLiteral(", ")),
                        actions.isEmpty() ? QString() : " " + actions);
    writeDefinition(db, t, d.text());
}

// Only the definition changes: rows already there keep their values, and the default serves later
// inserts that leave the column out.
void addDefault(sqlite3 *db, const Table &t, const QString &name, const QString &expr, const QString &column)
{
    Definition d(t.sql);
    const int i = d.columnItem(column);
    if (i < 0)
        throw Failure{QStringLiteral("Column '%1' in table '%2' is invalid for creating a default constraint.").arg(column, t.name)};
    // The whole text of the column is searched, so a default is found whether or not it was given
    // a constraint name.
    Toks c(d.items[i]);
    for (int k = c.next(-1); k >= 0; k = c.next(k))
        if (c.word(k, "DEFAULT"))
            throw Failure{QStringLiteral("Column already has a DEFAULT bound to it.")};
    // SQLite takes a general expression as a default only inside parentheses, so they are added
    // even around a plain value.
    d.items[i] += QStringLiteral(" CONSTRAINT %1 DEFAULT (%2)").arg(quoted(name), expr);
    writeDefinition(db, t, d.text());
}

// Unlike the other constraints, a key is not written into the table's definition. It becomes a
// unique index and two triggers beside the table, which dropConstraint can remove again by name.
void addKey(sqlite3 *db, const Table &t, const QString &name, bool primary, const QStringList &cols)
{
    // Comes first because the nullability test below uses the column it finds without looking for
    // nullptr.
    for (const QString &c : cols)
        if (!t.column(c))
            throw Failure{QStringLiteral("Column name '%1' does not exist in the target table or view.").arg(c)};
    if (primary) {
        // an identity column is SQLite's key here, not one SQL Server has
        const bool identityKey = t.sql.contains(QLatin1String("QV_IDENTITY"));
        for (const Column &c : t.columns)
            if (c.pk > 0 && !(identityKey && c.type == QLatin1String("integer")))
                throw Failure{QStringLiteral("Table '%1' already has a primary key defined on it.").arg(t.name)};
        for (const QString &c : cols) {
            const Column *k = t.column(c);
            const bool identity = identityKey && k->pk > 0 && k->type == QLatin1String("integer");  // never NULL
            if (!k->notNull && !identity)
                throw Failure{dialect::nullableKeyText(t.name)};
        }
    }
    QStringList q, same;
    for (const QString &c : cols) {
        q << quoted(c);
        // IS treats two NULLs as equal, where = would not. SQLite's unique index lets several NULL
        // keys in, so the rule of a single NULL key rests on the triggers' condition.
        same << QStringLiteral("%1 IS NEW.%1").arg(quoted(c));
    }
    QString dup;
    bool found = false;
    // GROUP BY also puts NULLs in one group, so two rows with a NULL key count as duplicates here
    // just as they do in the triggers. The first duplicate found is the one shown in the message.
    step(db,
         QStringLiteral("SELECT %1 FROM %2 GROUP BY %3 HAVING COUNT(*) > 1 LIMIT 1")
             .arg(shownKey(cols, QString()), t.ref(), q.join(QStringLiteral(", "))),
         {}, &dup, &found);
    if (found)
        throw Failure{QStringLiteral("The CREATE UNIQUE INDEX statement terminated because a duplicate key was found for the "
                                     "object name 'dbo.%1' and the index name '%2'. The duplicate key value is (%3).")
                          .arg(t.name, name, dup)};
    const QString table = quoted(t.name);
    // This is SQL text that will stand inside a trigger. The literal is closed before the key
    // expression and opened again after it, so the value is worked out from the NEW row when the
    // trigger fires, and the doubled quotes come out as single ones.
    const QString message =
        QStringLiteral("'Violation of %1 constraint ''%2''. Cannot insert duplicate key in object ''dbo.%3''. "
                       "The duplicate key value is (' || %4 || ').'")
            .arg(primary ? "PRIMARY KEY" : "UNIQUE KEY", QString(name).replace('\'', "''''"), QString(t.name).replace('\'', "''''"),
                 shownKey(cols, QStringLiteral("NEW.")));
    // The parenthesis of EXISTS is left open on purpose: each trigger closes it, and the UPDATE
    // one adds its rowid test before doing so.
    const QString when = "EXISTS (SELECT 1 FROM " + table + " WHERE " + same.join(QStringLiteral(" AND "));
    const QString temp = t.schema == QLatin1String("temp") ? QStringLiteral("TEMP ") : QString();
    QString error;
    // The triggers run BEFORE the write, so their message comes ahead of the index's own error. On
    // UPDATE the row itself is left out by rowid; otherwise saving a row with its key unchanged
    // would clash with itself. The suffixes of the trigger names are the ones dropConstraint
    // builds again.
    const QStringList steps = {
        QStringLiteral("CREATE UNIQUE INDEX %1.%2 ON %3 (%4)").arg(t.schema, quoted(name), table, q.join(QStringLiteral(", "))),
        QStringLiteral("CREATE %1TRIGGER %2.%3 BEFORE INSERT ON %4 WHEN %5) BEGIN SELECT QV_FAIL(%6); END")
            .arg(temp, t.schema, quoted(name + "$qv_key_i"), table, when, message),
        QStringLiteral("CREATE %1TRIGGER %2.%3 BEFORE UPDATE ON %4 WHEN %5 AND rowid <> OLD.rowid) BEGIN SELECT QV_FAIL(%6); END")
            .arg(temp, t.schema, quoted(name + "$qv_key_u"), table, when, message)};
    for (const QString &s : steps)
        if (!step(db, s))
            throw Failure{QString::fromUtf8(sqlite3_errmsg(db))};
}

// A name is looked for first among the table's indexes and then in the definition, where it can
// belong to a table constraint or to a clause of one column.
void dropConstraint(sqlite3 *db, const Table &t, const QString &name, bool ifExists)
{
    // a key added by ALTER TABLE: its index and triggers
    QString index;
    step(db, QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'index' AND tbl_name = ?1 AND name = ?2 COLLATE NOCASE")
                 .arg(t.schema),
         {t.name, name}, &index);
    if (!index.isEmpty()) {
        // The names are made from the index's name as stored, not as typed, since addKey built
        // them from that spelling. IF EXISTS on the triggers allows for an index that has none.
        for (const QString &s : {QStringLiteral("DROP INDEX %1.%2").arg(t.schema, quoted(index)),
                                 QStringLiteral("DROP TRIGGER IF EXISTS %1.%2").arg(t.schema, quoted(index + "$qv_key_i")),
                                 QStringLiteral("DROP TRIGGER IF EXISTS %1.%2").arg(t.schema, quoted(index + "$qv_key_u"))})
            if (!step(db, s))
                throw Failure{QString::fromUtf8(sqlite3_errmsg(db))};
        return;
    }
    Definition d(t.sql);
    const QString keyRefused = QStringLiteral("La clave '%1' de la definición de la tabla '%2' no se puede quitar en la base de "
                                              "datos integrada.")
                                   .arg(name, t.name);
    // The first match is edited, written and ends the function, so the loop does not go on over a
    // list it has changed.
    for (int i = 0; i < d.items.size(); ++i) {
        Toks c(d.items[i]);
        for (int k = c.next(-1); k >= 0; k = c.next(k)) {
            if (!c.word(k, "CONSTRAINT"))
                continue;
            const int n = c.next(k);
            if (n < 0 || c.at(n).nameText().compare(name, Qt::CaseInsensitive) != 0)
                continue;
            // The keyword after the name decides how much is removed. Dropping DF_q from "qty int
            // CONSTRAINT DF_q DEFAULT (0) NOT NULL" keeps the text before CONSTRAINT and the text
            // from the clause's end, which leaves "qty int NOT NULL".
            const int kind = c.next(n);
            if (c.word(kind, "PRIMARY") || c.word(kind, "UNIQUE"))
                throw Failure{keyRefused};  // SQLite keeps an index of its own for it
            // When CONSTRAINT is the item's first token the whole item is the constraint. Anywhere
            // later it belongs to a column, which must stay.
            if (k == c.next(-1) && Definition::isConstraint(d.items[i]))
                d.items.removeAt(i);  // a constraint of the table
            else if (kind < 0 || c.word(kind, "CONSTRAINT") || c.word(kind, "COLLATE"))
                // a name of no clause (an identity's key, named after its mark): the name alone goes
                d.items[i] = (c.text(0, k) + " " + c.text(n + 1, c.size())).trimmed();
            else
                d.items[i] = (c.text(0, k) + " " + c.text(clauseEnd(c, kind), c.size())).trimmed();
            writeDefinition(db, t, d.text());
            return;
        }
    }
    // With IF EXISTS a name found nowhere is not an error and the table is left as it was.
    if (!ifExists)
        throw Failure{QStringLiteral("'%1' is not a constraint.").arg(name)};
}

bool isTextType(const QString &base)
{
    // Expects the bare lower-case name that baseOf gives; a type still carrying its size would not
    // match.
    static const QStringList k = {"char", "varchar", "nchar", "nvarchar", "text", "ntext", "sysname"};
    return k.contains(base);
}

bool isDateType(const QString &base)
{
    static const QStringList k = {"datetime", "smalldatetime", "datetime2", "date", "time", "datetimeoffset"};
    return k.contains(base);
}

// "varchar(20)" -> varchar, 20 (0 without a size, -1 for max)
QString baseOf(const QString &type, int *size)
{
    // Blanks are removed first, so "varchar (20)" and "varchar(20)" read the same. For
    // "decimal(10, 2)" the base is decimal and the size 10, the number before the comma.
    const QString t = type.toLower().remove(QLatin1Char(' '));
    const QString base = t.section(QLatin1Char('('), 0, 0);
    const QString arg = t.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0);
    *size = arg == QLatin1String("max") ? -1 : arg.section(QLatin1Char(','), 0, 0).toInt();
    return base;
}

// A column's definition as CREATE TABLE gives it: its text compares under
// the schema's collation and keeps to its length, its dates as dates.
QString columnText(const QString &name, const QString &type, const QString &collation, bool notNull, const QString &clauses)
{
    int size = 0;
    const QString base = baseOf(type, &size);
    // addColumn and alterColumn both build their column text here, so a column added or changed
    // later gets the same collation and length rules.
    QString item = quoted(name) + " " + type.trimmed();
    if (notNull)
        item += QStringLiteral(" NOT NULL");
    // A text column without a collation of its own gets SQLSRV.
    if (isTextType(base))
        item += " COLLATE " + (collation.isEmpty() ? QStringLiteral("SQLSRV") : collation);
    else if (isDateType(base))
        item += QStringLiteral(" COLLATE SQLDATE");
    item += clauses;
    // A size of 0 (none given) or -1 (max) gets no check. A varchar(20) called nota gets
    // CK_LEN_nota with length("nota") <= 20. alterColumn and readByOthers know this check by its
    // CK_LEN_ prefix, so the prefix has to stay the same in all three.
    if (isTextType(base) && size > 0)
        item += QStringLiteral(" CONSTRAINT %1 CHECK (length(%2) <= %3)").arg(quoted("CK_LEN_" + name), quoted(name)).arg(size);
    return item;
}

// ADD c type ... DEFAULT f(): SQLite adds no column of a default that is
// not a constant, so the column is added bare, the rows SQL Server fills
// (NOT NULL, WITH VALUES) take the value, and the default and NOT NULL go
// into its definition after.
void addColumn(sqlite3 *db, const Table &t, const Toks &s, int c)
{
    // `s` holds the whole statement and `c` is the position of the new column's name in it.
    const QString name = s.at(c).nameText();
    if (t.column(name))
        throw Failure{QStringLiteral("Column names in each table must be unique. Column name '%1' in table '%2' is specified more "
                                     "than once.")
                          .arg(name, t.name)};
    const int type = s.next(c);
    int e = s.next(type);
    if (e >= 0 && s.is(e, T::LParen))
        e = s.next(s.closeOf(e));
    const QString typeText = s.text(type, e < 0 ? s.size() : e);
    QString collation, expr, constraint, kept;
    bool notNull = false, withValues = false;
    // Each turn takes one clause. Nullability, collation and default are set apart because they
    // are written in a different place or at a different time; anything else is gathered in `kept`
    // as it came.
    while (e >= 0) {
        if (s.word(e, "NOT") && s.word(s.next(e), "NULL")) {
            notNull = true;
            e = s.next(s.next(e));
        } else if (s.word(e, "NULL")) {
            e = s.next(e);
        } else if (s.word(e, "COLLATE")) {
            collation = s.at(s.next(e)).nameText();
            e = s.next(s.next(e));
        } else if (s.word(e, "WITH") && s.word(s.next(e), "VALUES")) {
            withValues = true;
            e = s.next(s.next(e));
        } else if (s.word(e, "CONSTRAINT") && s.word(s.next(s.next(e)), "DEFAULT")) {
            // The name is taken here only when DEFAULT follows it. `e` is left on DEFAULT, so the
            // next turn reads the expression.
            constraint = s.at(s.next(e)).nameText();
            e = s.next(s.next(e));
        } else if (s.word(e, "DEFAULT")) {
            // The value is either a parenthesised expression, a call such as f(...) up to its
            // closing parenthesis, or one token. `end` is its last token, so the text is taken up
            // to end + 1.
            int v = s.next(e);
            int end = v;
            if (v >= 0 && s.is(v, T::LParen)) {
                end = s.closeOf(v);
            } else if (v >= 0 && s.next(v) >= 0 && s.is(s.next(v), T::LParen)) {
                end = s.closeOf(s.next(v));  // f(...)
            }
            expr = s.text(v, end + 1);
            e = s.next(end);
        } else {
            // An unknown word goes in with the parenthesis right after it, which keeps the
            // expression of a CHECK in one piece and its words from being read as clauses.
            const int from = e;
            e = s.next(e);
            if (e >= 0 && s.is(e, T::LParen))
                e = s.next(s.closeOf(e));
            kept += " " + s.text(from, e < 0 ? s.size() : e);
        }
    }
    const QString column = quoted(name);
    // Added as nullable even when NOT NULL was asked for, because the existing rows have no value
    // until the update below.
    if (!step(db, "ALTER TABLE " + t.ref() + " ADD COLUMN " + columnText(name, typeText, collation, false, kept)))
        throw Failure{QString::fromUtf8(sqlite3_errmsg(db))};
    // A nullable column without WITH VALUES leaves the existing rows NULL, and the default then
    // serves only new rows.
    if ((notNull || withValues) && !step(db, "UPDATE " + t.ref() + " SET " + column + " = (" + expr + ")"))
        throw Failure{QString::fromUtf8(sqlite3_errmsg(db))};
    // The table is read again because ADD COLUMN changed its stored text. `t.sql` does not have
    // the new column, and writing an edit of it back would lose the column from the definition.
    Table now;
    findTable(db, t.name, &now);
    Definition d(now.sql);
    const int i = d.columnItem(name);
    if (i < 0)
        throw Failure{QStringLiteral("No se pudo leer la definición de la tabla '%1'.").arg(t.name)};
    const QString dflt = (constraint.isEmpty() ? QString() : " CONSTRAINT " + quoted(constraint)) + " DEFAULT (" + expr + ")";
    // The column's whole item is replaced, now with NOT NULL and the default. Should SQLite refuse
    // it, writeDefinition puts back the text in `now`, where the column exists without them.
    d.items[i] = columnText(name, typeText, collation, notNull, kept + dflt);
    writeDefinition(db, now, d.text());
}

// Whether anything besides the column's own length check reads it: an
// index, a key, a foreign key, a CHECK or DEFAULT of its definition.
bool readByOthers(sqlite3 *db, const Table &t, const QString &column, const QString &item)
{
    // The column must exist, which alterColumn has made sure of before calling.
    if (t.column(column)->pk > 0)
        return true;
    sqlite3_stmt *st = nullptr;
    bool used = false;
    // The list includes the indexes SQLite makes itself for UNIQUE and PRIMARY KEY clauses, so
    // those keys count too.
    const QByteArray list = QStringLiteral("SELECT il.name FROM pragma_index_list(%1, %2) AS il").arg(lit(t.name), lit(t.schema)).toUtf8();
    QStringList indexes;
    if (sqlite3_prepare_v2(db, list.constData(), -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            indexes << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const QString &ix : indexes) {
        bool row = false;
        step(db, QStringLiteral("SELECT 1 FROM pragma_index_info(%1, %2) WHERE name = ?1 COLLATE NOCASE").arg(lit(ix), lit(t.schema)),
             {column}, nullptr, &row);
        used = used || row;
    }
    bool fk = false;
    // "from" is quoted because it is a keyword; it is the column of the list that names this
    // table's side of the key.
    step(db, QStringLiteral("SELECT 1 FROM pragma_foreign_key_list(%1, %2) WHERE \"from\" = ?1 COLLATE NOCASE").arg(lit(t.name), lit(t.schema)),
         {column}, nullptr, &fk);
    used = used || fk;
    // a CHECK or DEFAULT written on the column (its length check aside), or a table CHECK naming it
    Toks c(item);
    for (int k = c.next(-1); k >= 0; k = c.next(k)) {
        if (c.word(k, "DEFAULT"))
            used = true;
        if (c.word(k, "CHECK")) {
            const int before = k;
            int p = -1;
            // Finds the token just before CHECK, which is the constraint's name when it has one. A
            // check without a name has some other token there and so counts as a reader.
            for (int x = c.next(-1); x >= 0 && x < before; x = c.next(x))
                p = x;
            if (!(p >= 0 && c.at(p).nameText().startsWith(QLatin1String("CK_LEN_"), Qt::CaseInsensitive)))
                used = true;
        }
    }
    Definition d(t.sql);
    // The name counts wherever it appears in a table constraint, also where it means a column of a
    // referenced table. The answer can therefore refuse a change that would have been possible.
    for (const QString &other : d.items) {
        if (!Definition::isConstraint(other))
            continue;
        Toks o(other);
        for (int k = o.next(-1); k >= 0; k = o.next(k))
            if ((o.at(k).kind == T::Word || o.at(k).kind == T::Name) && o.at(k).nameText().compare(column, Qt::CaseInsensitive) == 0)
                used = true;
    }
    return used;
}

// `nullability` is 1 for NOT NULL, -1 for NULL and 0 when neither was written; the last two both
// give a nullable column. The rows are tested first, then the definition is written, and the
// values are converted at the end.
void alterColumn(sqlite3 *db, const Table &t, const QString &column, const QString &type, const QString &collation, int nullability)
{
    Definition d(t.sql);
    const int i = d.columnItem(column);
    const Column *col = t.column(column);
    if (i < 0 || !col)
        throw Failure{QStringLiteral("Cannot find the object \"%1\" because it does not exist or you do not have permissions.").arg(column)};
    int oldSize = 0, newSize = 0;
    const QString oldBase = baseOf(col->type, &oldSize);
    const QString newBase = baseOf(type, &newSize);
    const bool sameType = oldBase == newBase && oldSize == newSize;
    // varchar(20) to varchar(50) or varchar(max) widens. varchar(50) to varchar(20), varchar(max)
    // to varchar(50) and int to bigint do not, and are refused when something else reads the
    // column.
    const bool widens = oldBase == newBase && (newSize == -1 || (oldSize > 0 && newSize >= oldSize));
    if (!sameType && !widens && readByOthers(db, t, column, d.items[i]))
        throw Failure{QStringLiteral("ALTER TABLE ALTER COLUMN %1 failed because one or more objects access this column.").arg(col->name)};
    const bool notNull = nullability > 0;
    if (notNull) {
        bool nulls = false;
        step(db, "SELECT 1 FROM " + t.ref() + " WHERE " + quoted(col->name) + " IS NULL LIMIT 1", {}, nullptr, &nulls);
        if (nulls)
            throw Failure{QStringLiteral("Cannot insert the value NULL into column '%1', table '%2.dbo.%3'; column does not allow "
                                         "nulls. UPDATE fails.")
                              .arg(col->name, dbName(db), t.name)};
    }
    // One expression serves for the trial over all the rows and for the final update, so the
    // update repeats conversions that have already succeeded.
    const QString convert = QStringLiteral("QV_CONVERT(%1, %2)").arg(lit(type), quoted(col->name));
    if (!sameType) {
        // every value must take the new type before anything changes
        QString error;
        if (!readAll(db, "SELECT " + convert + " FROM " + t.ref(), &error))
            throw Failure{error};
    }
    // the column again: its type, collation and length check as CREATE TABLE gives them, its
    // other clauses kept; no NULL or NOT NULL written makes it nullable, as on SQL Server
    Toks c(d.items[i]);
    QString kept;
    // Starts after the column's name and goes clause by clause. Changing a varchar(20) with its
    // collation, its CK_LEN_ check and DEFAULT ('x') keeps only the default, since columnText
    // writes the other parts again for the new type.
    for (int k = c.next(c.next(-1)); k >= 0;) {
        if (!isClauseWord(c, k)) {
            k = c.next(k);
            continue;  // the old type
        }
        // With a named clause the keyword comes two tokens later. clauseEnd needs that keyword,
        // while the text kept starts at CONSTRAINT, so the name stays with its clause.
        const int kind = c.word(k, "CONSTRAINT") ? c.next(c.next(k)) : k;
        const int end = clauseEnd(c, kind);
        const bool lengthCheck =
            c.word(k, "CONSTRAINT") && c.at(c.next(k)).nameText().startsWith(QLatin1String("CK_LEN_"), Qt::CaseInsensitive);
        if (!lengthCheck && !c.word(kind, "NOT") && !c.word(kind, "NULL") && !c.word(kind, "COLLATE"))
            kept += " " + c.text(k, end);
        // clauseEnd gives the token count at the end of the text, which is turned back into the -1
        // that ends this loop.
        k = end >= c.size() ? -1 : end;
    }
    const QString item = columnText(col->name, type, collation, notNull, kept);
    if (isTextType(newBase) && newSize > 0) {
        bool longer = false;
        // Tested before the definition is written, so a value that is too long gives SQL Server's
        // truncation message instead of a failed CHECK during the update.
        step(db, QStringLiteral("SELECT 1 FROM %1 WHERE length(%2) > %3 LIMIT 1").arg(t.ref(), quoted(col->name)).arg(newSize), {},
             nullptr, &longer);
        if (longer)
            throw Failure{QStringLiteral("String or binary data would be truncated.")};
    }
    d.items[i] = item;
    writeDefinition(db, t, d.text());
    // Runs after the new definition is in place, so the converted values are stored under the new
    // type and its length check. The same type with the same size rewrites no row.
    if (!sameType && !step(db, "UPDATE " + t.ref() + " SET " + quoted(col->name) + " = " + convert))
        throw Failure{QString::fromUtf8(sqlite3_errmsg(db))};
}

QString generatedName(const char *prefix, const Table &t, const QStringList &cols)
{
    // A default on column c of table T1 is called DF__T1__c. With no columns the name ends in the
    // separator, as in PK__T1__.
    return QStringLiteral("%1__%2__%3").arg(QLatin1String(prefix), t.name, cols.join(QLatin1Char('_')));
}

// Reads the statement's head to find the table and then hands each form to its function. Messages
// for wrong syntax are given here, those about the table's contents by the forms.
void run(sqlite3 *db, const QString &statement)
{
    Toks s(statement);
    int k = s.next(s.next(s.next(-1)));  // ALTER TABLE name
    // Keeps the last part of a dotted name, so dbo.Clientes looks for Clientes and the parts
    // before it are ignored. The walk stops at the first word that can begin an action.
    int last = k;
    while (k >= 0 && (s.at(k).kind == T::Word || s.at(k).kind == T::Name || s.at(k).kind == T::Dot)
           && !(s.word(k, "ADD") || s.word(k, "DROP") || s.word(k, "ALTER") || s.word(k, "WITH"))) {
        if (s.at(k).kind != T::Dot)
            last = k;
        k = s.next(k);
    }
    Table t;
    if (last < 0 || !findTable(db, s.at(last).nameText(), &t))
        throw Failure{QStringLiteral("Invalid object name '%1'.").arg(last < 0 ? QString() : s.at(last).nameText())};
    bool check = true;
    if (s.word(k, "WITH")) {
        // WITH CHECK is the same as writing nothing; only NOCHECK turns the test of the existing
        // rows off.
        check = !s.word(s.next(k), "NOCHECK");
        k = s.next(s.next(k));
    }
    if (s.word(k, "ADD")) {
        // ADD a, b: one after the other, each on what the last left
        QStringList items;
        int start = s.next(k), depth = 0;
        // Commas inside parentheses do not split: "a decimal(10,2), b int" gives two items, and a
        // key over (a, b) stays one.
        for (int x = start; x >= 0; x = s.next(x)) {
            depth += s.is(x, T::LParen) ? 1 : s.is(x, T::RParen) ? -1 : 0;
            const int after = s.next(x);
            if (depth == 0 && s.is(x, T::Comma)) {
                items << s.text(start, x);
                start = after;
            } else if (after < 0) {
                items << s.text(start, s.size());
            }
        }
        if (items.size() > 1) {
            // The head is everything before ADD, so a WITH NOCHECK goes along with each item. Each
            // call reads the table again and so sees the items added before it. A single item does
            // not come back here, which ends the recursion.
            const QString head = s.text(0, k);
            for (const QString &item : items)
                run(db, head + " ADD " + item);
            return;
        }
        int w = s.next(k);
        QString name;
        if (s.word(w, "CONSTRAINT")) {
            name = s.at(s.next(w)).nameText();
            // From here `w` is the word that tells the forms apart, with or without a constraint
            // name before it.
            w = s.next(s.next(w));
        }
        if (s.word(w, "CHECK")) {
            const int open = s.next(w);
            if (!s.is(open, T::LParen))
                throw Failure{QStringLiteral("Incorrect syntax near 'CHECK'.")};
            addCheck(db, t, name.isEmpty() ? generatedName("CK", t, {}) : name, s.text(open + 1, s.closeOf(open)), check);
            return;
        }
        if (s.word(w, "DEFAULT")) {
            int f = s.next(w);
            int forAt = -1;
            // FOR is searched outside parentheses, so that the expression can contain the word
            // without ending there.
            for (int x = f, depth = 0; x >= 0; x = s.next(x)) {
                depth += s.is(x, T::LParen) ? 1 : s.is(x, T::RParen) ? -1 : 0;
                if (depth == 0 && s.word(x, "FOR")) {
                    forAt = x;
                    break;
                }
            }
            if (forAt < 0 || s.next(forAt) < 0)
                throw Failure{QStringLiteral("Incorrect syntax near 'DEFAULT'.")};
            const QString column = s.at(s.next(forAt)).nameText();
            addDefault(db, t, name.isEmpty() ? generatedName("DF", t, {column}) : name, s.text(f, forAt), column);
            return;
        }
        const bool primary = s.word(w, "PRIMARY");
        if (primary || s.word(w, "UNIQUE")) {
            int open = s.next(primary ? s.next(w) : w);
            while (open >= 0 && !s.is(open, T::LParen))
                open = s.next(open);  // CLUSTERED / NONCLUSTERED
            if (open < 0)
                throw Failure{QStringLiteral("Incorrect syntax near '%1'.").arg(s.at(w).text)};
            const QStringList cols = s.names(open);
            // An unnamed primary key is named after the table alone, as a table has one, while an
            // unnamed UNIQUE also carries its columns.
            addKey(db, t, name.isEmpty() ? generatedName(primary ? "PK" : "UQ", t, primary ? QStringList() : cols) : name, primary,
                   cols);
            return;
        }
        if (s.word(w, "FOREIGN")) {
            const int open = s.next(s.next(w));
            const int refs = open >= 0 && s.is(open, T::LParen) ? s.next(s.closeOf(open)) : -1;
            if (!s.word(refs, "REFERENCES"))
                throw Failure{QStringLiteral("Incorrect syntax near 'FOREIGN'.")};
            int p = s.next(refs), parent = p;
            // Takes the last part of the parent's dotted name. ON has to stop the walk, or in
            // "REFERENCES P ON DELETE CASCADE" the action's words would be read as parts of the
            // name.
            while (p >= 0 && (s.at(p).kind == T::Word || s.at(p).kind == T::Name || s.at(p).kind == T::Dot) && !s.word(p, "ON")) {
                if (s.at(p).kind != T::Dot)
                    parent = p;
                p = s.next(p);
            }
            QStringList keys;
            // Without a column list `keys` stays empty and addForeignKey uses the parent's primary
            // key. Whatever follows is passed on as the key's actions.
            if (p >= 0 && s.is(p, T::LParen)) {
                keys = s.names(p);
                p = s.next(s.closeOf(p));
            }
            const QStringList cols = s.names(open);
            addForeignKey(db, t, name.isEmpty() ? generatedName("FK", t, cols) : name, cols, s.at(parent).nameText(), keys,
                          p < 0 ? QString() : s.text(p, s.size()), check);
            return;
        }
        // Reached once no constraint keyword matched. COLUMN is optional, and a name followed by
        // at least one more token is taken as a new column.
        if (s.word(w, "COLUMN"))
            w = s.next(w);
        if (w >= 0 && (s.at(w).kind == T::Word || s.at(w).kind == T::Name) && s.next(w) >= 0) {
            addColumn(db, t, s, w);
            return;
        }
        throw Failure{QStringLiteral("Incorrect syntax near '%1'.").arg(w < 0 ? QString() : s.at(w).text)};
    }
    if (s.word(k, "DROP")) {
        int n = s.next(k);
        if (s.word(n, "CONSTRAINT"))
            n = s.next(n);
        bool ifExists = false;
        if (s.word(n, "IF") && s.word(s.next(n), "EXISTS")) {
            ifExists = true;
            n = s.next(s.next(n));
        }
        // CONSTRAINT and commas are passed over, so "a, b" and "a, CONSTRAINT b" both drop two
        // constraints. IF EXISTS, written once, holds for the whole list.
        for (; n >= 0; n = s.next(n)) {
            if (s.word(n, "CONSTRAINT") || s.is(n, T::Comma))
                continue;
            Table now;
            findTable(db, t.name, &now);  // each drop reads what the last left
            dropConstraint(db, now, s.at(n).nameText(), ifExists);
        }
        return;
    }
    if (s.word(k, "ALTER")) {
        const int c = s.next(s.next(k));  // ALTER COLUMN c
        const int type = s.next(c);
        if (c < 0 || type < 0)
            throw Failure{QStringLiteral("Incorrect syntax near 'COLUMN'.")};
        int e = s.next(type);
        if (e >= 0 && s.is(e, T::LParen))
            e = s.next(s.closeOf(e));
        const QString typeText = s.text(type, e < 0 ? s.size() : e);
        QString collation;
        int nullability = 0;
        // NOT sets 1 and the NULL after it then changes nothing, because -1 is set only while no
        // choice has been made. A NULL on its own gives -1.
        for (; e >= 0; e = s.next(e)) {
            if (s.word(e, "COLLATE"))
                collation = s.at(s.next(e)).nameText(), e = s.next(e);
            else if (s.word(e, "NOT"))
                nullability = 1;
            else if (s.word(e, "NULL") && nullability == 0)
                nullability = -1;
        }
        alterColumn(db, t, s.at(c).nameText(), typeText, collation, nullability);
        return;
    }
    throw Failure{QStringLiteral("Incorrect syntax near 'ALTER'.")};
}

// Runs inside the statement that calls it and on that statement's own connection. The exception
// has to end here, since it must not pass through SQLite's C code.
void fnAlterTable(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const QString statement = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])));
    try {
        run(sqlite3_context_db_handle(ctx), statement);
        sqlite3_result_null(ctx);
    } catch (const Failure &f) {
        const QByteArray m = f.message.toUtf8();
        // SQLite makes its own copy of the message, so the byte array may go away on return.
        sqlite3_result_error(ctx, m.constData(), int(m.size()));
    }
}

} // namespace tablechanges

// Gives SQL Server's error number for a message by its fixed words, as SQLite passes on only the
// text. When nothing matches it returns false and leaves `native` untouched.
bool TableChangeError(const QString &message, long *native)
{
    static const struct {
        const char *text;
        long native;
        int where;  // 0 starts, 1 contains, 2 ends
    } k[] = {
        {"The ALTER TABLE statement conflicted with the", 547, 0},
        {"Violation of PRIMARY KEY constraint", 2627, 0},
        {"Cannot insert the value NULL into column", 515, 0},
        {"ALTER TABLE ALTER COLUMN ", 4922, 0},
        {"Column already has a DEFAULT bound to it.", 1781, 0},
        {"' already has a primary key defined on it.", 1779, 2},
        {"Cannot define PRIMARY KEY constraint on nullable column", 8111, 0},
        {"' is invalid for creating a default constraint.", 1752, 2},
        {"' is not a constraint.", 3728, 2},
        {"' references invalid table '", 1767, 1},
        {"Number of referencing columns in foreign key differs", 8139, 0},
        {"' does not exist in the target table or view.", 1911, 2},
        {"Cannot find the object \"", 4902, 0},
        {"String or binary data would be truncated.", 8152, 0},
    };
    // The first entry that matches decides. Messages that begin with fixed words are matched at
    // the start, and those where a name comes first at the end or in the middle.
    for (const auto &e : k) {
        const QLatin1String t(e.text);
        if (e.where == 0 ? message.startsWith(t) : e.where == 1 ? message.contains(t) : message.endsWith(t)) {
            *native = e.native;
            return true;
        }
    }
    return false;
}

void RegisterTableChangeFunctions(sqlite3 *db)
{
    // Functions belong to one connection, so this is needed on each one that is to run the
    // statement. It is not declared deterministic, since each call changes the database.
    sqlite3_create_function_v2(db, "QV_ALTER_TABLE", 1, SQLITE_UTF8, nullptr, tablechanges::fnAlterTable, nullptr, nullptr, nullptr);
}

} // namespace ado
