/*
 * Takes the place of a database behind the ado::Engine interface, so the object model can be
 * exercised without a server. Apart from the open flag, its state sits in a block held by
 * shared_ptr: a test can fill the maps and switches before a call and read what was gathered after
 * it. A small helper builds the column descriptions that canned results need.
 */
#pragma once
// A scripted engine for the object-model tests: each statement text gets a
// canned result or failure, and every text sent is recorded.
#include "platform/ado/Engine.h"

#include <QHash>
#include <QStringList>

namespace adotest {

struct FakeEngine : ado::Engine {
    struct Shared {
        QStringList sent;
        QStringList databases;  // every setDefaultDatabase, in order
        QHash<QString, ado::ResultSet> results;
        QHash<QString, ado::EngineError> failures;
        QHash<QString, long> affected;
        QString tableType = QStringLiteral("TABLE");
        ado::OpenParams opened;
        bool failOpen = false;
        int level = 0;
    };
    // Shared ownership lets a test keep reading the block after the engine itself is gone.
    std::shared_ptr<Shared> s;
    bool isOpen_ = false;

    explicit FakeEngine(std::shared_ptr<Shared> shared) : s(std::move(shared)) {}

    void open(const ado::OpenParams &p) override
    {
        // The parameters are recorded before the failure check, so they can be inspected after a
        // refused login too.
        s->opened = p;
        if (s->failOpen) {
            ado::EngineError e;
            e.number = -2147467259;
            e.nativeError = 18456;
            e.sqlState = QStringLiteral("28000");
            e.description = QStringLiteral("Login failed for user 'x'.");
            throw ado::EngineFailure(e);
        }
        isOpen_ = true;
    }
    void close() override { isOpen_ = false; }
    bool isOpen() const override { return isOpen_; }
    ado::ResultSet execute(const QString &text, long *ra) override
    {
        // The text is recorded first, so a statement scripted to fail still counts as sent.
        s->sent << text;
        if (s->failures.contains(text))
            throw ado::EngineFailure(s->failures.value(text));
        // Without a scripted count, a text with a canned result reports -1, as a query does, and
        // any other reports 1 affected row.
        if (ra)
            *ra = s->affected.value(text, s->results.contains(text) ? -1 : 1);
        return s->results.value(text);
    }
    void beginTrans() override { ++s->level; }
    void commitTrans() override { --s->level; }
    void rollbackTrans() override { --s->level; }
    int transactionLevel() const override { return s->level; }
    void setCommandTimeout(int) override {}
    void setDefaultDatabase(const QString &name) override { s->databases << name; }
    QString defaultDatabase() const override { return QStringLiteral("DB"); }
    ado::ResultSet openSchema(int, const QVariantList &r) override
    {
        ado::ResultSet rs;
        rs.returnsRows = true;
        ado::ColumnInfo n, t;
        n.name = QStringLiteral("TABLE_NAME");
        t.name = QStringLiteral("TABLE_TYPE");
        rs.columns = {n, t};
        // The third restriction is echoed as the table name. With a shorter list, value(2) gives
        // an invalid QVariant instead of failing.
        rs.rows.push_back({r.value(2), s->tableType});
        return rs;
    }
    QString providerName() const override { return QStringLiteral("SQLOLEDB"); }
};

inline ado::ColumnInfo column(const char *name, int type, long size, bool key = false)
{
    ado::ColumnInfo c;
    c.name = QString::fromLatin1(name);
    c.type = type;
    c.definedSize = size;
    c.isKey = key;
    return c;
}

} // namespace adotest
