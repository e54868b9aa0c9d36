// The embedded engine's errors: a SQLite failure as SQL Server's number,
// state and text, as the provider reports them.
#include "platform/engine/run/SqliteEngineInternal.h"
#include "platform/engine/file/SqliteFileCheck.h"

#include "platform/engine/functions/SqliteBuiltinFunctions.h"
#include "platform/engine/file/SqliteCalls.h"
#include "platform/engine/run/SqliteEngine.h"
#include "platform/engine/functions/SqliteTextFunctions.h"

#include <QRegularExpression>
#include <QStringList>
#include <sqlite3.h>

namespace ado {

namespace {

// The source of this engine's errors, which the error boxes take for their
// title: the engine itself, not the SQL Server provider whose numbers and
// texts it keeps.
const char *const kSource = "Motor de base de datos SQLite";

QString after(const QString &msg, const QString &prefix)
{
    qsizetype at = msg.indexOf(prefix);
    return at < 0 ? QString() : msg.mid(at + prefix.size()).trimmed();
}

// The statement's verb, for the constraint messages.
QString verbOf(const QString &sql)
{
    const QString w = sql.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
    if (w == "INSERT" || w == "UPDATE" || w == "DELETE")
        return w;
    return QStringLiteral("INSERT");
}

bool uniqueIndexNamed(sqlite3 *db, const QString &table, const QString &columns, QString *indexName)
{
    // A UNIQUE failure on a CREATE UNIQUE INDEX index (origin 'c') is 2601.
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = QStringLiteral("SELECT il.name, il.origin, (SELECT group_concat(ii.name, ', ') FROM "
                                          "pragma_index_info(il.name) ii) FROM pragma_index_list(?1) il "
                                          "WHERE il.\"unique\" = 1")
                               .toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        return false;
    const QByteArray t = table.toUtf8();
    sqlite3_bind_text(st, 1, t.constData(), -1, SQLITE_TRANSIENT);
    bool found = false;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        const QString origin = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
        const QString cols = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 2)));
        if (origin == "c" && cols.compare(columns, Qt::CaseInsensitive) == 0) {
            *indexName = name;
            found = true;
            break;
        }
    }
    sqlite3_finalize(st);
    return found;
}

// One text value of the statement's first row (empty when none).
QString firstText(sqlite3 *db, const QString &sql, const QString &arg)
{
    sqlite3_stmt *st = nullptr;
    const QByteArray q = sql.toUtf8(), a = arg.toUtf8();
    if (sqlite3_prepare_v2(db, q.constData(), -1, &st, nullptr) != SQLITE_OK)
        return {};
    sqlite3_bind_text(st, 1, a.constData(), -1, SQLITE_TRANSIENT);
    QString out;
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
        out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

QString bareName(QString n)
{
    if (n.size() >= 2 && ((n.startsWith('"') && n.endsWith('"')) || (n.startsWith('[') && n.endsWith(']'))
                          || (n.startsWith('`') && n.endsWith('`'))))
        n = n.mid(1, n.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return n;
}

// The definition's items (columns and table constraints), each as its words,
// names and parenthesised groups ("(" ... ")" kept as words of their own).
std::vector<QStringList> definitionItems(const QString &sql)
{
    static const QRegularExpression word(QStringLiteral(R"re("(?:[^"]|"")*"|\[[^\]]*\]|`[^`]*`|'(?:[^']|'')*'|[\w$#@]+|\S)re"));
    std::vector<QStringList> items;
    const qsizetype open = sql.indexOf(QLatin1Char('('));
    if (open < 0)
        return items;
    int depth = 0;
    QStringList item;
    for (auto it = word.globalMatch(sql, open + 1); it.hasNext();) {
        const QString w = it.next().captured();
        if (w == QLatin1String("("))
            ++depth;
        if (w == QLatin1String(")") && depth-- == 0)
            break;
        if (w == QLatin1String(",") && depth == 0) {
            items.push_back(item);
            item.clear();
            continue;
        }
        item << w;
    }
    items.push_back(item);
    return items;
}

// The PRIMARY KEY or UNIQUE constraint of table over cols that a duplicate
// broke, named as the table's definition names it (SQL Server's own name
// is made up when none was given).
std::pair<bool, QString> keyConstraint(sqlite3 *db, const QString &table, const QStringList &cols, bool primary)
{
    const QString sql = firstText(db,
                                  QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1 UNION ALL "
                                                 "SELECT sql FROM sqlite_temp_master WHERE type = 'table' AND name = ?1"),
                                  table);
    const auto same = [&](const QStringList &names) {
        if (names.size() != cols.size())
            return false;
        for (qsizetype i = 0; i < names.size(); ++i)
            if (bareName(names[i]).compare(cols[i], Qt::CaseInsensitive) != 0)
                return false;
        return true;
    };
    const auto named = [](const QStringList &w, qsizetype at) {
        const QString n = at >= 2 && w[at - 2].compare(QLatin1String("CONSTRAINT"), Qt::CaseInsensitive) == 0 ? bareName(w[at - 1])
                                                                                                              : QString();
        if (!n.startsWith(QLatin1String("QV_IDENTITY")))
            return n;
        // an identity's key: its own name, if any, after PRIMARY KEY AUTOINCREMENT
        return at + 4 < w.size() && w[at + 3].compare(QLatin1String("CONSTRAINT"), Qt::CaseInsensitive) == 0 ? bareName(w[at + 4])
                                                                                                            : QString();
    };
    for (const QStringList &w : definitionItems(sql)) {
        if (w.isEmpty())
            continue;
        const bool tableLevel = w[0].compare(QLatin1String("CONSTRAINT"), Qt::CaseInsensitive) == 0
                                || w[0].compare(QLatin1String("PRIMARY"), Qt::CaseInsensitive) == 0
                                || w[0].compare(QLatin1String("UNIQUE"), Qt::CaseInsensitive) == 0;
        for (qsizetype i = 0; i < w.size(); ++i) {
            const bool isPrimary = w[i].compare(QLatin1String("PRIMARY"), Qt::CaseInsensitive) == 0;
            if (!isPrimary && w[i].compare(QLatin1String("UNIQUE"), Qt::CaseInsensitive) != 0)
                continue;
            if (tableLevel) {
                QStringList names;
                qsizetype k = w.indexOf(QStringLiteral("("), i);
                for (++k; k > 0 && k < w.size() && w[k] != QLatin1String(")"); ++k)
                    if (w[k] != QLatin1String(",") && (names.isEmpty() || w[k - 1] == QLatin1String(",")))
                        names << w[k];
                if (same(names))
                    return {isPrimary, named(w, i)};
                break;
            }
            if (same({w[0]}) && isPrimary == primary)
                return {isPrimary, named(w, i)};
        }
    }
    return {primary, QString()};
}

} // namespace

namespace enginedetail {

EngineError makeError(long number, long native, const QString &state, const QString &text)
{
    EngineError e;
    e.number = number;
    e.nativeError = native;
    e.sqlState = state;
    e.description = text;
    e.source = QString::fromLatin1(kSource);
    return e;
}

EngineError damagedFile(const QString &file, const QString &damage)
{
    return makeError(kFail, 824, "HY000",
                     QStringLiteral("El archivo de base de datos \"%1\" está dañado (%2).").arg(file, damage));
}

// The main database's file, as the messages about it name it.
QString fileOf(sqlite3 *db, const QByteArray &opening)
{
    const char *f = db ? sqlite3_db_filename(db, "main") : nullptr;
    return f && *f ? QString::fromUtf8(f) : QString::fromUtf8(opening);
}

// ---------------------------------------------------------------- errors
//
// SQLite failure                      native  ADO number              SQL state
// UNIQUE / PRIMARY KEY (constraint)   2627    -2147217873 0x80040E2F  23000
// UNIQUE (CREATE UNIQUE INDEX)        2601    -2147217873             23000
// FOREIGN KEY, CHECK                  547     -2147217873             23000
// CHECK named CK_LEN_<column>         8152    -2147217833 0x80040E57  22001
// NOT NULL                            515     -2147217873             23000
// no such column / has no column      207     -2147217900 0x80040E14  42S22
// no such table / view                208     -2147217865 0x80040E37  42S02
// already exists                      2714    -2147217900             42S01
// ambiguous column name               209     -2147217900             42000
// no such function                    195     -2147217900             42000
// nested too deeply (parser, depth)   191     -2147217900             42000
// syntax error, incomplete input      102     -2147217900             42000
// date conversion (our functions)     241     -2147217913 0x80040E07  22007
// value conversion                    245     -2147217913             22018
// numeric conversion                  8114    -2147217913             22018
// arithmetic overflow                 8115    -2147217900             22003
// text to integer past its range       248     -2147217900             22003
// divide by zero                       8134    -2147217900             22012
// scalar subquery of more rows         512     -2147217900             21000
// DATEADD past the datetime range      517     -2147217900             22008
// DATEDIFF past an int                 535     -2147217900             22003
// microsecond part of a datetime       9810    -2147217900             42000
// bad SUBSTRING length                 537     -2147217900             42000
// unknown date part                   155     -2147217900             42000
// bad LEFT/RIGHT length               536     -2147217900             42000
// time-out, interrupted              0       -2147217871 0x80040E31  HYT00
// BUSY / LOCKED past the time-out     1222    -2147217871             HYT00
// IOERR / CANTOPEN (the file's I/O)   11      -2147467259 0x80004005  08S01
// NOTADB (not a database file)        5172    -2147467259             HY000
// CORRUPT (a damaged file)            824     -2147467259             HY000
// FULL (the disk is full)             1105    -2147467259             HY000
// missing file at the open            4060    -2147467259             42000
// READONLY                            3906    -2147217900             42000
// The file errors name the file and say, in Spanish, what is wrong with it,
// with SQLite's code; only the I/O ones keep native 11, which callers take
// for a lost link to reconnect.
// anything else                       0       -2147217900             42000
// opening: the file being opened, for an open that fails before SQLite
// knows its name.
EngineError mapError(sqlite3 *db, int rc, const QString &sql, bool timedOut, const QByteArray &opening)
{
    // A code the connection no longer holds (the statement finalized since,
    // or the test hook's) is told by SQLite's text for it.
    const bool held = (sqlite3_errcode(db) & 0xFF) == (rc & 0xFF);
    const int ext = held ? sqlite3_extended_errcode(db) : rc;
    const int prim = rc & 0xFF;
    const QString msg = QString::fromUtf8(held ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    // The file errors reach the operator: SQLite's English reason is left
    // out, its code kept for whoever looks further.
    auto reason = [&] { return QStringLiteral("código de SQLite %1").arg(ext ? ext : rc); };
    if (timedOut || prim == SQLITE_INTERRUPT)
        return makeError(kTimeout, 0, "HYT00", QStringLiteral("Timeout expired"));
    if (prim == SQLITE_BUSY || prim == SQLITE_LOCKED)
        // waited the whole time-out for another connection's lock
        return makeError(kTimeout, 1222, "HYT00",
                         QStringLiteral("Lock request time out period exceeded. La base de datos está ocupada: otra "
                                        "conexión tiene su bloqueo."));
    if (prim == SQLITE_FULL)
        return makeError(kFail, 1105, "HY000",
                         QStringLiteral("El archivo de base de datos \"%1\" no puede crecer: el disco está lleno (%2).")
                             .arg(fileOf(db, opening), reason()));
    if (prim == SQLITE_NOTADB)
        return makeError(kFail, 5172, "HY000",
                         QStringLiteral("El archivo \"%1\" no es una base de datos (%2).")
                             .arg(fileOf(db, opening), reason()));
    if (prim == SQLITE_CORRUPT) {
        // Damage SQLite itself met, below what the opening checks: nothing
        // more is committed to the file it is in, which is the one named.
        const QString why = reason();
        const QString where = held ? NoteDamageMet(db, why) : QString();
        return damagedFile(where.isEmpty() ? fileOf(db, opening) : where, why);
    }
    if (ext == SQLITE_CONSTRAINT_COMMITHOOK) {
        QString file, damage;
        if (VetoedCommit(db, &file, &damage))
            return makeError(kFail, 824, "HY000",
                             QStringLiteral("El archivo de base de datos \"%1\" está dañado (%2): no se escribe en "
                                            "él; nada de la transacción quedó grabado.")
                                 .arg(file, damage));
    }
    if (prim == SQLITE_IOERR || prim == SQLITE_CANTOPEN)
        return makeError(kFail, 11, "08S01",
                         QStringLiteral("No se pudo leer o escribir el archivo de base de datos \"%1\" (%2).")
                             .arg(fileOf(db, opening), reason()));
    if (prim == SQLITE_READONLY)
        return makeError(kGeneral, 3906, "42000",
                         QStringLiteral("La base de datos del archivo \"%1\" es de solo lectura: no se puede escribir "
                                        "en ella (%2).")
                             .arg(fileOf(db, opening), reason()));
    if (prim == SQLITE_CONSTRAINT) {
        const QString verb = verbOf(sql);
        if (ext == SQLITE_CONSTRAINT_NOTNULL) {
            // "NOT NULL constraint failed: T.c"
            const QString tc = after(msg, "failed:");
            return makeError(kIntegrity, 515, "23000",
                             QStringLiteral("Cannot insert the value NULL into column '%1', table '%2'; column does not "
                                            "allow nulls. %3 fails.")
                                 .arg(tc.section('.', 1), tc.section('.', 0, 0), verb));
        }
        if (ext == SQLITE_CONSTRAINT_PRIMARYKEY || ext == SQLITE_CONSTRAINT_UNIQUE) {
            const QString list = after(msg, "failed:");  // "T.a, T.b", or "index 'IX'" for keys of expressions
            const auto duplicateRow = [](const QString &table, const QString &index) {
                return makeError(kIntegrity, 2601, "23000",
                                 QStringLiteral("Cannot insert duplicate key row in object 'dbo.%1' with unique index '%2'.")
                                     .arg(table, index));
            };
            if (list.startsWith(QLatin1String("index '")) && list.endsWith(QLatin1Char('\''))) {
                const QString index = list.mid(7).chopped(1);
                const QString table = firstText(db,
                                                QStringLiteral("SELECT tbl_name FROM sqlite_master WHERE type = 'index' AND "
                                                               "name = ?1 UNION ALL SELECT tbl_name FROM sqlite_temp_master "
                                                               "WHERE type = 'index' AND name = ?1"),
                                                index);
                return duplicateRow(table, index);
            }
            const QString table = list.section('.', 0, 0);
            QStringList cols;
            for (const QString &p : list.split(QStringLiteral(", ")))
                cols << p.section('.', 1);
            QString index;
            if (ext == SQLITE_CONSTRAINT_UNIQUE && uniqueIndexNamed(db, table, cols.join(", "), &index))
                return duplicateRow(table, index);
            const auto [primary, name] = keyConstraint(db, table, cols, ext == SQLITE_CONSTRAINT_PRIMARYKEY);
            return makeError(kIntegrity, 2627, "23000",
                             QStringLiteral("Violation of %1 constraint '%2'. Cannot insert duplicate key in object 'dbo.%3'.")
                                 .arg(primary ? QStringLiteral("PRIMARY KEY") : QStringLiteral("UNIQUE KEY"),
                                      !name.isEmpty() ? name
                                      : primary       ? "PK_" + table
                                                      : QStringLiteral("UQ__%1__%2").arg(table, cols.join(QLatin1Char('_'))),
                                      table));
        }
        if (ext == SQLITE_CONSTRAINT_CHECK) {
            const QString name = after(msg, "failed:");
            if (name.startsWith(QLatin1String("CK_LEN_"), Qt::CaseInsensitive))
                return makeError(kOverflow, 8152, "22001", QStringLiteral("String or binary data would be truncated."));
            return makeError(kIntegrity, 547, "23000",
                             QStringLiteral("The %1 statement conflicted with the CHECK constraint \"%2\".")
                                 .arg(verb, name));
        }
        if (ext == SQLITE_CONSTRAINT_TRIGGER) {  // RAISERROR in a trigger; ROLLBACK in it
            if (msg.startsWith(QLatin1String("The transaction ended in the trigger.")))
                return makeError(kGeneral, 3609, "25000", msg);
            return makeError(kGeneral, 50000, "42000", msg);
        }
        if (ext == SQLITE_CONSTRAINT_FOREIGNKEY)
            return makeError(kIntegrity, 547, "23000",
                             QStringLiteral("The %1 statement conflicted with the FOREIGN KEY constraint.").arg(verb));
        return makeError(kIntegrity, 547, "23000", msg);
    }
    static const struct {
        const char *prefix;
        long number, native;
        const char *state;
    } fnErrors[] = {
        {"Conversion failed when converting date", kCantConvert, 241, "22007"},
        {"The conversion of a varchar data type to a datetime", kCantConvert, 242, "22008"},
        {"The conversion of a varchar data type to a smalldatetime", kCantConvert, 242, "22008"},
        {"The conversion of a datetime data type to a smalldatetime", kCantConvert, 242, "22008"},
        {"Conversion failed when converting", kCantConvert, 245, "22018"},
        {"Error converting data type", kCantConvert, 8114, "22018"},
        {"Arithmetic overflow error for data type", kGeneral, 220, "22003"},
        {"Arithmetic overflow error for type", kGeneral, 232, "22003"},
        {"An invalid floating point operation", kGeneral, 3623, "22003"},
        {"The concat function requires", kGeneral, 189, "42000"},
        {"The concat_ws function requires", kGeneral, 189, "42000"},
        {"The second and third arguments of the TRANSLATE", kGeneral, 9828, "42000"},
        {"Procedure expects parameter", kGeneral, 214, "42000"},
        {"The culture parameter", kGeneral, 9818, "42000"},
        {"Argument data type", kGeneral, 8116, "42000"},
        {"At least one of the result expressions", kGeneral, 8133, "42000"},
        {"Arithmetic overflow", kGeneral, 8115, "22003"},
        {"The conversion of the varchar value", kGeneral, 248, "22003"},
        {"Divide by zero", kGeneral, 8134, "22012"},
        {"Adding a value to a", kGeneral, 517, "22008"},
        {"Cannot construct data type", kGeneral, 289, "22007"},
        {"The datediff function resulted in an overflow", kGeneral, 535, "22003"},
        {"The datepart ", kGeneral, 9810, "42000"},
        {"Invalid length parameter passed to the substring", kGeneral, 537, "42000"},
        {"Invalid length parameter", kGeneral, 536, "42000"},
        {"The invalid escape character", kGeneral, 506, "22019"},
        {"Type ", kGeneral, 243, "42000"},
        {"Violation of UNIQUE KEY constraint", kIntegrity, 2627, "23000"},
        {"Subquery returned more than 1 value", kGeneral, 512, "21000"},
        {"Cannot find a table or object with the name", kGeneral, 2501, "42000"},
        {"Cannot insert duplicate key row in object", kIntegrity, 2601, "23000"},
        {"The CREATE UNIQUE INDEX statement terminated", kGeneral, 1505, "23000"},
        {"The statement terminated. The maximum recursion", kGeneral, 530, "42000"},
        {"The MERGE statement attempted to UPDATE or DELETE", kGeneral, 8672, "42000"},
    };
    // SQLite's SUM or ABS past 64 bits: SQL Server's bigint overflow
    if (msg == QLatin1String("integer overflow"))
        return makeError(kGeneral, 8115, "22003",
                         QStringLiteral("Arithmetic overflow error converting expression to data type bigint."));
    for (const auto &f : fnErrors)
        if (msg.startsWith(QLatin1String(f.prefix)))
            return makeError(f.number, f.native, QString::fromLatin1(f.state), msg);
    if (long native = 0; TableChangeError(msg, &native))
        return makeError(native == 547 || native == 2627 || native == 515 ? kIntegrity : kGeneral, native,
                         native == 547 || native == 2627 || native == 515 ? "23000" : "42000", msg);
    if (msg.endsWith(QLatin1String("' does not contain an identity column.")))
        return makeError(kGeneral, 7997, "42000", msg);
    QString counted;
    if (msg.startsWith(QLatin1String("The ")) && msg.contains(QLatin1String(" function requires ")))
        return makeError(kGeneral, 174, "42000", msg);
    if (long native = 0; ArgumentCountError(msg, &native, &counted))
        return makeError(kGeneral, native, "42000", counted);
    if (msg.contains(QLatin1String("is not a recognized")))
        return makeError(kGeneral, 155, "42000", msg);
    static const QRegularExpression dropColumn(QStringLiteral("^\\s*ALTER\\s+TABLE\\s+(.+?)\\s+DROP\\s+COLUMN\\s+(.+?)\\s*(;|$)"),
                                               QRegularExpression::CaseInsensitiveOption);
    if (const auto dc = dropColumn.match(sql); dc.hasMatch() && msg.startsWith(QLatin1String("no such column:")))
        return makeError(kGeneral, 4924, "42000",
                         QStringLiteral("ALTER TABLE DROP COLUMN failed because column '%1' does not exist in table '%2'.")
                             .arg(dc.captured(2).remove(QLatin1Char('"')), dc.captured(1).remove(QLatin1Char('"'))));
    if (msg.startsWith(QLatin1String("no such column:")))
        return makeError(kGeneral, 207, "42S22", QStringLiteral("Invalid column name '%1'.").arg(after(msg, "no such column:")));
    if (msg.contains(QLatin1String("has no column named")))
        return makeError(kGeneral, 207, "42S22",
                         QStringLiteral("Invalid column name '%1'.").arg(after(msg, "has no column named")));
    if (sql.trimmed().startsWith(QLatin1String("DROP"), Qt::CaseInsensitive) && (msg.startsWith(QLatin1String("no such table:"))
                                                 || msg.startsWith(QLatin1String("no such view:"))
                                                 || msg.startsWith(QLatin1String("no such index:"))))
        return makeError(kGeneral, 3701, "42S02",
                         QStringLiteral("Cannot drop the %1 '%2', because it does not exist or you do not have permission.")
                             .arg(msg.startsWith(QLatin1String("no such view:"))    ? "view"
                                  : msg.startsWith(QLatin1String("no such index:")) ? "index"
                                                                                     : "table",
                                  after(msg, ":").remove(QRegularExpression("^main\\."))));
    if (sql.trimmed().startsWith(QLatin1String("ALTER"), Qt::CaseInsensitive) && msg.contains(QLatin1String("drop column"), Qt::CaseInsensitive)) {
        // a key, a unique column or an index of the column: it stays
        static const QRegularExpression column(QStringLiteral("(?:column: \"?|no such column: \"?)([^\"]+)"));
        const auto m = column.match(msg);
        return makeError(kGeneral, 4922, "42000",
                         QStringLiteral("ALTER TABLE DROP COLUMN %1 failed because one or more objects access this column.")
                             .arg(m.hasMatch() ? m.captured(1) : QString()));
    }
    if (msg.startsWith(QLatin1String("no such table:")) || msg.startsWith(QLatin1String("no such view:")))
        return makeError(kNoTable, 208, "42S02",
                         QStringLiteral("Invalid object name '%1'.").arg(after(msg, ":").remove(QRegularExpression("^main\\."))));
    if (msg.contains(QLatin1String("already exists"))) {
        static const QRegularExpression re(QStringLiteral("(?:table|view|index|trigger) (\\S+) already exists"));
        const auto m = re.match(msg);
        return makeError(kGeneral, 2714, "42S01",
                         QStringLiteral("There is already an object named '%1' in the database.")
                             .arg(m.hasMatch() ? m.captured(1).remove(QLatin1Char('"')) : msg));
    }
    if (msg.startsWith(QLatin1String("cannot create INSTEAD OF trigger on table:")))
        return makeError(kGeneral, 102, "42000",
                         QStringLiteral("Incorrect syntax near 'INSTEAD'. An INSTEAD OF trigger on a table (%1) is not "
                                        "available on this database: an AFTER trigger on it, or an INSTEAD OF trigger on "
                                        "a view of it, is.")
                             .arg(after(msg, ":")));
    // an INSERT's values against its columns
    static const QRegularExpression tableColumns(QStringLiteral("^table \\S+ has (\\d+) columns but (\\d+) values were supplied"));
    static const QRegularExpression listColumns(QStringLiteral("^(\\d+) values for (\\d+) columns"));
    if (tableColumns.match(msg).hasMatch())
        return makeError(kGeneral, 213, "21S01",
                         QStringLiteral("Column name or number of supplied values does not match table definition."));
    if (const auto m = listColumns.match(msg); m.hasMatch()) {
        const bool fewer = m.captured(1).toInt() < m.captured(2).toInt();
        static const QRegularExpression values(QStringLiteral("\\bVALUES\\s*\\("), QRegularExpression::CaseInsensitiveOption);
        if (sql.contains(values))
            return makeError(kGeneral, fewer ? 109 : 110, "21S01",
                             fewer ? QStringLiteral("There are more columns in the INSERT statement than values specified in "
                                                    "the VALUES clause. The number of values in the VALUES clause must match "
                                                    "the number of columns specified in the INSERT statement.")
                                   : QStringLiteral("There are fewer columns in the INSERT statement than values specified "
                                                    "in the VALUES clause. The number of values in the VALUES clause must "
                                                    "match the number of columns specified in the INSERT statement."));
        return makeError(kGeneral, fewer ? 120 : 121, "21S01",
                         QStringLiteral("The select list for the INSERT statement contains %1 items than the insert list. "
                                        "The number of SELECT values must match the number of INSERT columns.")
                             .arg(fewer ? "fewer" : "more"));
    }
    // a name of a schema that is not there (x.T)
    if (msg.startsWith(QLatin1String("unknown database "))) {
        const QString schema = after(msg, "unknown database").remove(QLatin1Char('"'));
        static const QRegularExpression create(QStringLiteral("^\\s*CREATE\\b"), QRegularExpression::CaseInsensitiveOption);
        if (sql.contains(create))
            return makeError(kGeneral, 2760, "42000",
                             QStringLiteral("The specified schema name \"%1\" either does not exist or you do not have "
                                            "permission to use it.")
                                 .arg(schema));
        return makeError(kNoTable, 208, "42S02", QStringLiteral("Invalid object name '%1'.").arg(schema));
    }
    if (msg.startsWith(QLatin1String("ambiguous column name:")))
        return makeError(kGeneral, 209, "42000",
                         QStringLiteral("Ambiguous column name '%1'.").arg(after(msg, "ambiguous column name:")));
    if (msg.contains(QLatin1String("parser stack overflow")) || msg.contains(QLatin1String("too large (maximum depth")))
        return makeError(kGeneral, 191, "42000",
                         QStringLiteral("Some part of your SQL statement is nested too deeply. Rewrite the query or "
                                        "break it up into smaller queries."));
    if (msg.startsWith(QLatin1String("no such function:")))
        return makeError(kGeneral, 195, "42000",
                         QStringLiteral("'%1' is not a recognized built-in function name.").arg(after(msg, "no such function:")));
    if (msg.contains(QLatin1String("syntax error")) || msg.contains(QLatin1String("incomplete input"))
        || msg.contains(QLatin1String("unrecognized token"))) {
        static const QRegularExpression re(QStringLiteral("near \"(.*)\": syntax error"));
        const auto m = re.match(msg);
        return makeError(kGeneral, 102, "42000",
                         QStringLiteral("Incorrect syntax near '%1'.").arg(m.hasMatch() ? m.captured(1) : QString()));
    }
    return makeError(kGeneral, 0, "42000", msg);
}

EngineFailure failureOf(EngineError e)
{
    // a trigger's RAISERROR followed by its ROLLBACK: both errors
    static const QString aborted = QStringLiteral("\nThe transaction ended in the trigger. The batch has been aborted.");
    if (e.nativeError == 50000 && e.description.endsWith(aborted)) {
        e.description.chop(aborted.size());
        return EngineFailure(std::vector<EngineError>{e, makeError(kGeneral, 3609, "25000", aborted.mid(1))});
    }
    std::vector<EngineError> errors{e};
    if (e.nativeError == 8111)
        errors.push_back(makeError(kGeneral, 1750, "42000",
                                   QStringLiteral("Could not create constraint or index. See previous errors.")));
    return EngineFailure(std::move(errors));
}

} // namespace enginedetail

EngineError SqliteStatementError(long native, const QString &text)
{
    return makeError(kGeneral, native, QStringLiteral("42000"), text);
}

EngineError sqlite::ErrorOf(sqlite3 *db, int rc) { return mapError(db, rc, QString(), false); }

void sqlite::FinishRead(sqlite3 *db, sqlite3_stmt *st, int rc)
{
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) {
        sqlite3_finalize(st);
        return;
    }
    EngineError e = ErrorOf(db, rc);
    sqlite3_finalize(st);
    throw EngineFailure(e);
}

} // namespace ado
