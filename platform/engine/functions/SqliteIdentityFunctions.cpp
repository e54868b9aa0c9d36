// IDENT_SEED, IDENT_INCR, IDENT_CURRENT, DBCC CHECKIDENT and the identity
// through sp_rename on the embedded
// engine. A table's identity is read from its CREATE TABLE: the mark's name
// keeps the seed and the increment (QV_IDENTITY, QV_IDENTITY_10,
// QV_IDENTITY_M5_I10, QV_IDENTITY_10_IM1); its current value is SQLite's
// sequence of the table, or, for an identity its triggers number, the row
// "T$qv_identity" of sqlite_sequence (NULL until a row takes a number).
#include "platform/engine/functions/SqliteTextFunctions.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <sqlite3.h>

namespace ado {

// a namespace of its own: the library builds its files together
namespace identityfn {

struct IdentityInfo {
    bool table = false;     // the table exists
    bool identity = false;  // and has an identity column
    QString name;           // as the catalog has it
    QString schema;         // "main" or "temp"
    long long seed = 1;
    long long increment = 1;
    bool stepped = false;   // numbered by its triggers, current in "T$qv_identity"
};

QString textOf(sqlite3_stmt *st, int c)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
}

// "[M]digits" at k of s.
long long signedAt(const QString &s, qsizetype k, qsizetype *end)
{
    const bool negative = k < s.size() && s.at(k) == QLatin1Char('M');
    k += negative ? 1 : 0;
    qsizetype e = k;
    while (e < s.size() && s.at(e).isDigit())
        ++e;
    *end = e;
    return s.mid(k, e - k).toLongLong() * (negative ? -1 : 1);
}

// 'dbo.T', '[dbo].[T]', 'T' -> T
QString bareName(const QString &arg)
{
    QString n = arg.trimmed();
    const qsizetype dot = n.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        n = n.mid(dot + 1);
    if (n.startsWith(QLatin1Char('[')) && n.endsWith(QLatin1Char(']')))
        n = n.mid(1, n.size() - 2);
    else if (n.startsWith(QLatin1Char('"')) && n.endsWith(QLatin1Char('"')))
        n = n.mid(1, n.size() - 2);
    return n;
}

bool query(sqlite3 *db, const QString &sql, const QStringList &args, QString *out)
{
    sqlite3_stmt *st = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    bool row = false;
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &st, nullptr) == SQLITE_OK) {
        for (int i = 0; i < args.size(); ++i) {
            bool number = false;
            const long long n = args[i].toLongLong(&number);
            const QByteArray a = args[i].toUtf8();
            if (number)
                sqlite3_bind_int64(st, i + 1, n);
            else
                sqlite3_bind_text(st, i + 1, a.constData(), int(a.size()), SQLITE_TRANSIENT);
        }
        row = sqlite3_step(st) == SQLITE_ROW;
        if (row && out)
            *out = sqlite3_column_type(st, 0) == SQLITE_NULL ? QString() : textOf(st, 0);
    }
    sqlite3_finalize(st);
    return row;
}

IdentityInfo identityOf(sqlite3 *db, sqlite3_value *arg)
{
    IdentityInfo info;
    if (sqlite3_value_type(arg) == SQLITE_NULL)
        return info;
    const QString wanted = bareName(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(arg))));
    for (const char *schema : {"temp", "main"}) {
        sqlite3_stmt *st = nullptr;
        const QByteArray sql = QByteArray("SELECT name, sql FROM ") + schema
                               + ".sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE";
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            continue;
        }
        const QByteArray w = wanted.toUtf8();
        sqlite3_bind_text(st, 1, w.constData(), int(w.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) {
            info.table = true;
            info.name = textOf(st, 0);
            info.schema = QString::fromLatin1(schema);
            const QString create = textOf(st, 1);
            const qsizetype at = create.indexOf(QLatin1String("QV_IDENTITY"));
            info.identity = at >= 0;
            qsizetype k = at + 11;
            if (info.identity && k < create.size() && create.at(k) == QLatin1Char('_')) {
                info.seed = signedAt(create, k + 1, &k);
                if (create.mid(k, 2) == QLatin1String("_I"))
                    info.increment = signedAt(create, k + 2, &k);
            }
        }
        sqlite3_finalize(st);
        if (info.table)
            break;
    }
    if (!info.identity)
        return info;
    const QString seq = info.schema + ".sqlite_sequence";
    info.stepped = query(db, "SELECT 1 FROM " + seq + " WHERE name = ?1", {info.name + "$qv_identity"}, nullptr);
    if (!info.stepped && info.increment == 1) {
        // a table made before the increment was kept in the mark: its trigger adds it
        QString trigger;
        if (query(db, "SELECT sql FROM " + info.schema + ".sqlite_master WHERE type = 'trigger' AND name = ?1",
                  {info.name + "$qv_identity"}, &trigger)) {
            const qsizetype p = trigger.indexOf(QLatin1String("NEW.rowid) + "));
            if (p >= 0)
                info.increment = trigger.mid(p + 13).section(QLatin1Char(','), 0, 0).trimmed().toLongLong();
        }
    }
    return info;
}

QString quoted(const QString &name) { return QLatin1Char('"') + QString(name).replace('"', "\"\"") + QLatin1Char('"'); }

// The identity's current value; false when no row has taken one since the
// table was made or truncated (SQL Server's NULL current value).
bool currentOf(sqlite3 *db, const IdentityInfo &info, long long *current)
{
    QString v;
    const QString seq = info.schema + ".sqlite_sequence";
    if (info.stepped) {
        query(db, "SELECT seq FROM " + seq + " WHERE name = ?1", {info.name + "$qv_identity"}, &v);
    } else if (info.increment != 1) {
        // an older table numbered by its trigger: its highest (lowest) number
        query(db, QStringLiteral("SELECT %1(rowid) FROM %2.%3").arg(info.increment < 0 ? "MIN" : "MAX", info.schema, quoted(info.name)),
              {}, &v);
    } else {
        query(db, "SELECT seq FROM " + seq + " WHERE name = ?1 AND seq >= ?2", {info.name, QString::number(info.seed)}, &v);
    }
    if (v.isEmpty())
        return false;
    *current = v.toLongLong();
    return true;
}

void fnIdentSeed(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const IdentityInfo info = identityOf(sqlite3_context_db_handle(ctx), argv[0]);
    if (!info.identity)
        return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, info.seed);
}

void fnIdentIncr(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const IdentityInfo info = identityOf(sqlite3_context_db_handle(ctx), argv[0]);
    if (!info.identity)
        return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, info.increment);
}

// IDENT_CURRENT: the seed while no row has taken a number.
void fnIdentCurrent(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3 *db = sqlite3_context_db_handle(ctx);
    const IdentityInfo info = identityOf(db, argv[0]);
    if (!info.identity)
        return sqlite3_result_null(ctx);
    long long current = 0;
    sqlite3_result_int64(ctx, currentOf(db, info, &current) ? current : info.seed);
}

bool exec(sqlite3 *db, const QString &sql, const QStringList &args)
{
    sqlite3_stmt *st = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &st, nullptr);
    if (rc == SQLITE_OK) {
        for (int i = 0; i < args.size(); ++i) {
            bool number = false;
            const long long n = args[i].toLongLong(&number);
            const QByteArray a = args[i].toUtf8();
            if (number)
                sqlite3_bind_int64(st, i + 1, n);
            else
                sqlite3_bind_text(st, i + 1, a.constData(), int(a.size()), SQLITE_TRANSIENT);
        }
        rc = sqlite3_step(st);
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE || rc == SQLITE_OK;
}

// QV_CHECKIDENT(table, value): DBCC CHECKIDENT (table, RESEED, value). The
// next row takes value itself when no row has taken a number since the
// table was made or truncated, value plus the increment otherwise.
// QV_CHECKIDENT(table): DBCC CHECKIDENT (table [, RESEED]): a current value
// behind the column's highest (lowest, stepping down) moves up to it.
void fnCheckIdent(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    sqlite3 *db = sqlite3_context_db_handle(ctx);
    const IdentityInfo info = identityOf(db, argv[0]);
    if (!info.table) {
        const QString name = sqlite3_value_type(argv[0]) == SQLITE_NULL
                                 ? QString()
                                 : QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])));
        const QByteArray m = QStringLiteral("Cannot find a table or object with the name '%1'. Check the system catalog.")
                                 .arg(name)
                                 .toUtf8();
        return sqlite3_result_error(ctx, m.constData(), int(m.size()));
    }
    if (!info.identity) {
        const QByteArray m = QStringLiteral("'%1' does not contain an identity column.").arg(info.name).toUtf8();
        return sqlite3_result_error(ctx, m.constData(), int(m.size()));
    }
    long long current = 0;
    const bool taken = currentOf(db, info, &current);
    long long next = 0;
    if (argc > 1) {
        if (!IntArgument(ctx, argv[1], &next))
            return;
        if (!taken)
            next -= info.increment;  // the first row takes the value itself
    } else {
        QString edge;
        query(db, QStringLiteral("SELECT %1(rowid) FROM %2.%3").arg(info.increment < 0 ? "MIN" : "MAX", info.schema, quoted(info.name)),
              {}, &edge);
        if (edge.isEmpty())
            return sqlite3_result_null(ctx);
        const long long e = edge.toLongLong();
        if (taken && (info.increment < 0 ? current <= e : current >= e))
            return sqlite3_result_null(ctx);
        next = e;
    }
    const QString seq = info.schema + ".sqlite_sequence";
    const QString key = info.stepped ? info.name + "$qv_identity" : info.name;
    bool ok = exec(db, "DELETE FROM " + seq + " WHERE name = ?1", {key})
              && exec(db, "INSERT INTO " + seq + " (name, seq) VALUES (?1, ?2)", {key, QString::number(next)});
    if (!ok) {
        const QByteArray m = QByteArray(sqlite3_errmsg(db));
        return sqlite3_result_error(ctx, m.constData(), int(m.size()));
    }
    sqlite3_result_null(ctx);
}

// QV_RENAMED_TABLE(old, new), after ALTER TABLE old RENAME TO new: the
// triggers that number its identity or keep its keys name the table in
// literals (its identity's row in sqlite_sequence, their messages), which
// SQLite's rename leaves as they were.
void fnRenamedTable(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3 *db = sqlite3_context_db_handle(ctx);
    const QString from = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])));
    const QString to = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[1])));
    const auto ci = QRegularExpression::CaseInsensitiveOption;
    const QString f = QRegularExpression::escape(from);
    const QString toLiteral = QString(to).replace(QLatin1Char('\''), QLatin1String("''"));
    for (const char *schema : {"main", "temp"}) {
        std::vector<std::pair<QString, QString>> triggers;
        sqlite3_stmt *st = nullptr;
        const QByteArray list = QByteArray("SELECT name, sql FROM ") + schema
                                + ".sqlite_master WHERE type = 'trigger' AND tbl_name = ?1 COLLATE NOCASE";
        if (sqlite3_prepare_v2(db, list.constData(), -1, &st, nullptr) == SQLITE_OK) {
            const QByteArray t = to.toUtf8();
            sqlite3_bind_text(st, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(st) == SQLITE_ROW)
                triggers.emplace_back(textOf(st, 0), textOf(st, 1));
        }
        sqlite3_finalize(st);
        for (const auto &[name, sql] : triggers) {
            QString text = sql;
            // 'T', 'T$qv_identity' and, inside a message, ''dbo.T''
            text.replace(QRegularExpression("'" + f + "(\\$qv_identity)?'", ci), "'" + toLiteral + "\\1'");
            text.replace(QRegularExpression("''dbo\\." + f + "''", ci), "''dbo." + QString(toLiteral).replace(QLatin1Char('\''), QLatin1String("''")) + "''");
            if (name.startsWith(from + "$qv_", Qt::CaseInsensitive)) {
                const QString renamed = to + name.mid(from.size());
                const QString head = "CREATE TRIGGER " + quoted(name);
                if (text.startsWith(head, Qt::CaseInsensitive))
                    text.replace(0, head.size(), "CREATE TRIGGER " + quoted(renamed));
            }
            if (text == sql)
                continue;
            if (QLatin1String(schema) == QLatin1String("temp"))
                text.replace(0, 14, QStringLiteral("CREATE TEMP TRIGGER"));
            exec(db, QStringLiteral("DROP TRIGGER %1.%2").arg(QLatin1String(schema), quoted(name)), {});
            if (!exec(db, text, {})) {
                const QByteArray m = QByteArray(sqlite3_errmsg(db));
                return sqlite3_result_error(ctx, m.constData(), int(m.size()));
            }
        }
        exec(db, QStringLiteral("UPDATE %1.sqlite_sequence SET name = ?1 WHERE name = ?2 COLLATE NOCASE").arg(QLatin1String(schema)),
             {to + "$qv_identity", from + "$qv_identity"});
    }
    sqlite3_result_null(ctx);
}

} // namespace identityfn

using namespace identityfn;

void RegisterIdentityFunctions(sqlite3 *db)
{
    sqlite3_create_function_v2(db, "IDENT_SEED", 1, SQLITE_UTF8, nullptr, fnIdentSeed, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "IDENT_INCR", 1, SQLITE_UTF8, nullptr, fnIdentIncr, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "IDENT_CURRENT", 1, SQLITE_UTF8, nullptr, fnIdentCurrent, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "QV_CHECKIDENT", 1, SQLITE_UTF8, nullptr, fnCheckIdent, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "QV_RENAMED_TABLE", 2, SQLITE_UTF8, nullptr, fnRenamedTable, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "QV_CHECKIDENT", 2, SQLITE_UTF8, nullptr, fnCheckIdent, nullptr, nullptr, nullptr);
}

} // namespace ado
