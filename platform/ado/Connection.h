#pragma once
// The connection object of the data-access model. A Connection is a handle:
// copies share one connection, and recordsets opened on it keep it alive, so
// a recordset may outlive the variable it was opened through.
#include "platform/ado/AdoConstants.h"
#include "platform/ado/Engine.h"
#include "platform/ado/Errors.h"

#include <QString>
#include <QVariant>
#include <memory>

namespace ado {

class Recordset;
namespace detail { struct ConnectionImpl; }

class Connection {
public:
    Connection();                      // a new, closed connection
    static Connection Nothing();       // an unset object variable
    bool IsNothing() const { return !d_; }

    // Options are accepted and not used (the open is always synchronous).
    void Open(const QString &connectionString = QString(), const QString &userId = QString(),
              const QString &password = QString(), long options = -1);
    // Opens on an engine made by the caller (tests and tools); the string
    // is parsed only to fill the parameters the engine receives.
    void Open(std::unique_ptr<Engine> engine, const QString &connectionString);
    void Close();
    long State() const;

    // Runs a statement or a batch. A query gives an open recordset; any other
    // text a closed one. options: adCmdText/adCmdTable, | adExecuteNoRecords.
    Recordset Execute(const QString &commandText, long *recordsAffected = nullptr, long options = -1);

    // Grouped commits for a long run of statements (Engine::setGroupedWrites);
    // nothing on an engine without them or a closed connection.
    void SetGroupedWrites(bool on);
    void FlushGroupedWrites();
    // Engine::setBatchParts; false when the engine cannot (or is closed).
    bool SetBatchParts(Engine::BatchParts mode);
    // Engine::setScriptRun (nothing on a closed connection).
    void SetScriptRun(bool on);

    long BeginTrans();                 // the new nesting level
    long TransactionLevel() const;     // the open nesting level (0 closed); runs nothing
    // The schemas' mark (Engine::schemaMark); none when closed or the engine
    // cannot tell. Reports nothing and leaves Errors as they are.
    // rows: with the rows' versions too (SchemaMark::sameRows).
    std::optional<SchemaMark> ReadSchemaMark(bool rows = false) const;
    // Engine::rowsByWritesAlone; false when closed.
    bool RowsByWritesAlone(const QString &source) const;
    void CommitTrans();
    void RollbackTrans();

    long CommandTimeout() const;
    void SetCommandTimeout(long seconds);
    long ConnectionTimeout() const;
    void SetConnectionTimeout(long seconds);
    long IsolationLevel() const;
    void SetIsolationLevel(long level);
    QString DefaultDatabase() const;
    void SetDefaultDatabase(const QString &name);
    long CursorLocation() const;
    void SetCursorLocation(long location);
    // After a successful open, the string without its password (as the
    // provider reports it unless "Persist Security Info" is true).
    QString ConnectionString() const;
    void SetConnectionString(const QString &text);
    QString Provider() const;
    void SetProvider(const QString &name);
    // The embedded engine walks a small database file whole at its first
    // opening in the process, not only its roots: for the targets of
    // copies (points of sale, the group), which are small, so that a
    // damaged one is refused before it takes anything. Kept across
    // openings; other engines do not use it.
    bool WholeFileCheck() const;
    void SetWholeFileCheck(bool on);

    ado::Errors &Errors() const;

    // adSchemaTables (20) or adSchemaColumns (4); restrictions in ADO's order.
    Recordset OpenSchema(long schema, const QVariantList &restrictions = QVariantList());

    bool operator==(const Connection &other) const { return d_ == other.d_; }
    bool operator!=(const Connection &other) const { return d_ != other.d_; }

    // For the object model's own classes.
    const std::shared_ptr<detail::ConnectionImpl> &impl() const { return d_; }
    explicit Connection(std::shared_ptr<detail::ConnectionImpl> d) : d_(std::move(d)) {}

private:
    detail::ConnectionImpl &self() const;
    std::shared_ptr<detail::ConnectionImpl> d_;
};

// While it lives, the connection's statements that would each commit on
// their own share grouped commits; it commits them when it goes. A run that
// hands control to the operator or to other handlers calls Flush first.
class GroupedWrites {
public:
    explicit GroupedWrites(Connection cnn);
    ~GroupedWrites();
    GroupedWrites(const GroupedWrites &) = delete;
    GroupedWrites &operator=(const GroupedWrites &) = delete;
    // A commit that fails is raised as a run-time error.
    void Flush();

    // The native number of the first error raised (by Flush, or by the
    // statement that committed the group first) when the group's COMMIT
    // and its run again both failed: nothing of the group is stored, and
    // its description names the first statement lost.
    static constexpr long kGrupoNoGuardado = ado::kGrupoNoGuardado;

private:
    Connection cnn_;
};

} // namespace ado

#include "platform/ado/Recordset.h"
