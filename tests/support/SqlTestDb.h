#pragma once
// A SQLite handle on an embedded database file for the sql/ tests, with the
// engine's functions and collation registered, and small query helpers.
#include "platform/engine/functions/SqliteFunctions.h"

#include <QFile>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

namespace sqltest {

class Db {
public:
    explicit Db(const QString &path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path.toStdString());
        ado::RegisterSqliteFunctions(db_);
    }
    ~Db() { sqlite3_close(db_); }
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;
    sqlite3 *handle() const { return db_; }

    // Runs a statement; returns the empty text or SQLite's error message.
    QString exec(const QString &sql) const
    {
        char *err = nullptr;
        const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err);
        const QString msg = rc == SQLITE_OK ? QString() : QString::fromUtf8(err ? err : "error");
        sqlite3_free(err);
        return msg;
    }

    // Every row of a query, values as SQLite holds them (Null = invalid).
    std::vector<QVariantList> rows(const QString &sql) const
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sql.toStdString() + ": " + sqlite3_errmsg(db_));
        std::vector<QVariantList> out;
        while (sqlite3_step(st) == SQLITE_ROW) {
            QVariantList r;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_NULL: r << QVariant(); break;
                case SQLITE_INTEGER: r << QVariant(qlonglong(sqlite3_column_int64(st, i))); break;
                case SQLITE_FLOAT: r << QVariant(sqlite3_column_double(st, i)); break;
                default:
                    r << QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i))));
                }
            }
            out.push_back(r);
        }
        sqlite3_finalize(st);
        return out;
    }

    QVariant value(const QString &sql) const
    {
        const auto r = rows(sql);
        return r.empty() || r.front().isEmpty() ? QVariant() : r.front().front();
    }
    long long count(const QString &sql) const { return value(sql).toLongLong(); }

    // Declared type of a column of a table or view ("" when it has none,
    // "<missing>" when the object or column does not exist).
    QString declaredType(const QString &object, const QString &column) const
    {
        for (const auto &r : rows(QStringLiteral("PRAGMA table_info(%1)").arg(object)))
            if (r.at(1).toString().compare(column, Qt::CaseInsensitive) == 0)
                return r.at(2).toString();
        return QStringLiteral("<missing>");
    }
    QStringList columns(const QString &object) const
    {
        QStringList out;
        for (const auto &r : rows(QStringLiteral("PRAGMA table_info(%1)").arg(object)))
            out << r.at(1).toString() + QLatin1Char(' ') + r.at(2).toString();
        return out;
    }

private:
    sqlite3 *db_ = nullptr;
};

} // namespace sqltest
