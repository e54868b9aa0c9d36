#pragma once
// The engine for real SQL Server and Oracle servers: Qt's ODBC driver for
// the connection and its transactions, the ODBC API on the driver's handle
// for statements (time-out, several result sets, column descriptions, the
// diagnostic records with their SQL states).
#include "platform/ado/Engine.h"

#include <QString>

namespace ado {

class OdbcEngine : public Engine {
public:
    OdbcEngine();
    ~OdbcEngine() override;

    void open(const OpenParams &params) override;
    void close() override;
    bool isOpen() const override;
    ResultSet execute(const QString &text, long *recordsAffected) override;
    void beginTrans() override;
    void commitTrans() override;
    void rollbackTrans() override;
    int transactionLevel() const override;
    void setCommandTimeout(int seconds) override;
    void setDefaultDatabase(const QString &name) override;
    QString defaultDatabase() const override;
    ResultSet openSchema(int schema, const QVariantList &restrictions) override;
    QString providerName() const override;
    void setIsolationLevel(int level) override;
    QString sqlLiteral(const QVariant &value, int type) const override;
    QStringList primaryKey(const QString &table) override;

    // "Microsoft SQL Server", "Oracle", "SQLite" ... as the driver reports it.
    QString dbmsName() const;

    struct Private;

private:
    Private *d;
};

} // namespace ado
