#pragma once
// SQL Server text adapted for SQLite, rule by rule on the token stream
// (never inside literals, quoted names or comments):
//   - table hints: WITH (NOLOCK), with(nolock), (nolock), WITH (ROWLOCK) ... dropped;
//   - TOP n / TOP (n) -> LIMIT n at the end of the same query level
//     (subqueries included); TOP 100 PERCENT dropped;
//   - dbo. owner prefixes dropped; DB.dbo.T and DB..T -> the attached
//     database DB (the main database's own name -> main);
//   - ISNULL( -> IFNULL(, LEFT( / RIGHT( -> QV_LEFT( / QV_RIGHT(,
//     CONVERT(type, x[, style]) and CAST(x AS type) -> QV_CONVERT('type', x[, style]),
//     DATEADD/DATEDIFF/DATEPART(part, ...) with the part as a literal,
//     CURRENT_TIMESTAMP -> GETDATE(), @@IDENTITY / SCOPE_IDENTITY() ->
//     QV_IDENTITY(), @@ROWCOUNT -> QV_ROWCOUNT(), @@TRANCOUNT -> QV_TRANCOUNT();
//   - binary "+" -> QV_ADD(a, b) (text joins, numbers add, date plus days),
//     'a' + 'b' -> 'a' || 'b';
//   - N'text' -> 'text'; a literal put against a datetime column (or a
//     date-valued call) -> the storage form, in every form SQL Server reads
//     (dialect/Dates.h); text columns keep their literals as written;
//   - DELETE T WHERE -> DELETE FROM T WHERE; ALTER TABLE ... ADD of a text
//     column gets COLLATE SQLSRV; ALTER VIEW -> DROP VIEW + CREATE VIEW;
//   - sysobjects, sys.objects, INFORMATION_SCHEMA.TABLES/COLUMNS -> the
//     engine's catalog views;
//   - a text of several statements (";", GO lines, or one statement after
//     another as SQL Server's parser allows) split into statements;
//     IF [NOT] EXISTS (...) stmt [ELSE stmt] and BEGIN ... END blocks for
//     the engine to evaluate; BEGIN/COMMIT/ROLLBACK TRAN[SACTION] as
//     transaction steps; SET NOCOUNT / ISOLATION LEVEL / DATEFORMAT /
//     ANSI_... and PRINT as no-ops.
#include "platform/ado/dialect/Dates.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace ado {

struct DialectStatement {
    enum Kind { Sql, Noop, BeginTrans, CommitTrans, RollbackTrans, If };
    Kind kind = Sql;
    QString sql;   // Sql: the adapted statement; If: a query giving 1 or 0
    std::vector<DialectStatement> thenPart, elsePart;  // If
    bool changesSchema = false;  // CREATE, DROP, ALTER
};

struct AdaptedText {
    std::vector<DialectStatement> statements;
    QStringList databases;  // other databases named, to attach first
};

class SqlServerDialect {
public:
    // Name of the database the connection opened (refers to main).
    void setMainDatabase(const QString &name);
    const QString &mainDatabase() const { return mainDatabase_; }

    // The columns of the database's tables, for the rules that depend on a
    // column's type. The cache must be cleared when they change.
    void setTableShapes(dialect::TableShapes shapes) { shapes_ = std::move(shapes); }

    // Adapted form of a text, cached by text.
    std::shared_ptr<const AdaptedText> adapt(const QString &text);
    void clearCache() { cache_.clear(); }

    // One adaptation without the cache.
    AdaptedText adaptUncached(const QString &text) const;

private:
    QString mainDatabase_;
    dialect::TableShapes shapes_;
    QHash<QString, std::shared_ptr<const AdaptedText>> cache_;
};

} // namespace ado
