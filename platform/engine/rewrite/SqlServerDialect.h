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
//     CURRENT_TIMESTAMP -> GETDATE(), @@IDENTITY -> QV_IDENTITY(),
//     SCOPE_IDENTITY() -> QV_SCOPE_IDENTITY() (this text's), @@ROWCOUNT -> QV_ROWCOUNT(), @@TRANCOUNT -> QV_TRANCOUNT();
//   - binary "+" -> QV_ADD(a, b) (text joins, numbers add, date plus days),
//     'a' + 'b' -> 'a' || 'b';
//   - a / b and a % b -> QV_DIV / QV_MOD (8134 on zero); a value written
//     into a money, decimal or integer column -> QV_CONVERT('column type', v),
//     into a sized text column -> QV_FIT(v, n) (rules/Conversions.h);
//   - N'text' -> 'text'; a literal put against a datetime column (or a
//     date-valued call) -> the storage form, in every form SQL Server reads
//     (rules/Dates.h); text columns keep their literals as written;
//   - DELETE T WHERE -> DELETE FROM T WHERE; ALTER TABLE ... ADD of a text
//     column gets COLLATE SQLSRV; ALTER VIEW -> DROP VIEW + CREATE VIEW;
//   - statement forms (rules/Forms.h) and CREATE TABLE (rules/Schema.h);
//   - sysobjects, sys.objects, INFORMATION_SCHEMA.TABLES/COLUMNS -> the
//     engine's catalog views;
//   - a text of several statements (";", GO lines, or one statement after
//     another as SQL Server's parser allows) split into statements;
//     IF [NOT] EXISTS (...) stmt [ELSE stmt] and BEGIN ... END blocks for
//     the engine to evaluate; BEGIN/COMMIT/ROLLBACK TRAN[SACTION] as
//     transaction steps; SET NOCOUNT / ISOLATION LEVEL / DATEFORMAT /
//     ANSI_... and PRINT as no-ops;
//   - DECLARE, SET @v, SELECT @v = ..., WHILE, BREAK, CONTINUE, RETURN
//     (rules/Variables.h); cursors (rules/Cursors.h).
#include "platform/engine/rewrite/rules/Dates.h"
#include "platform/sqltext/SqlTokenizer.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace ado {

// The SQL Server type of a result column that is an expression, as far as
// the text tells it; the engine resolves it (Probe: a column's declared type,
// read from typeProbe) and reads the column with that type.
struct ResultType {
    enum Op {
        Unknown,     // left to the values
        Declared,    // a type written in the text: CAST/CONVERT target, a literal's type
        Probe,       // the declared type of column `probe` of the statement's typeProbe
        Sum,         // SUM of args[0]
        Avg,         // AVG of args[0]
        Same,        // the type of args[0] (MIN, MAX, ISNULL, UPPER ...)
        Substring,   // varchar of args[0]'s length (SUBSTRING, LEFT, RIGHT)
        Precedence,  // the highest of args by SQL Server's precedence (CASE, COALESCE)
        TextOf,      // args[0]'s type when a text, else varchar (UPPER, LTRIM ... of a number or date)
        Arithmetic   // args[0] `declared` args[1], declared holding the operator (+ - * / %)
    };
    Op op = Unknown;
    QString declared;
    int probe = -1;
    int literalDigits = 0;  // an integer literal's digits: beside a decimal it is numeric(digits,0)
    std::vector<ResultType> args;
};

// One step of a cursor (DialectStatement::Cursor; rules/Cursors.h).
struct CursorStep {
    enum Op { Declare, Open, Fetch, Close, Deallocate };
    Op op = Open;
    QString name;           // as written
    bool global = false;    // named GLOBAL c
    bool local = false;     // Declare: LOCAL, gone when the batch ends
    bool scroll = false;    // Declare: fetches other than NEXT
    bool isStatic = false;  // Declare: STATIC, KEYSET, INSENSITIVE (its rows counted at OPEN)
    QString fetch;          // Fetch: NEXT, PRIOR, FIRST, LAST, ABSOLUTE, RELATIVE
    QString offset;         // Fetch ABSOLUTE / RELATIVE: a query giving n
    int into = -1;          // Fetch: the INTO list's length (-1: the row is a result)
};

// An INSERT ... VALUES of literals adapted by its shape, as SQLite can run
// it again and again: the adapted text with parameters where the literals
// go, and how each is bound so that SQLite reads the value it reads of the
// literal (a text's value; an integer of 64 bits; any other number as
// CAST(text AS REAL), which reads it as the parser does).
struct BoundShape {
    enum Kind : char { Text, Integer, Real };
    QByteArray sql;  // UTF-8, ?1 ... ?n
    std::vector<Kind> kinds;
};

struct DialectStatement {
    enum Kind {
        Sql, Noop, BeginTrans, CommitTrans, RollbackTrans, If, Fail, IdentityInsert,
        Assign,    // `sql` a query whose rows set the batch's variables (rules/Variables.h)
        While,     // `sql` the condition (as If's), thenPart the body
        Break, Continue, Return,
        EndBatch,  // a GO line: the batch's variables end
        Cursor,    // `cursor`; Declare: `sql` the query, `variables` those it reads;
                   // Fetch: `sql` the INTO assignment
        DateSetting, // `sql` "DATEFIRST n", "DATEFORMAT dmy" or "LANGUAGE name" (rules/DateSession.h)
        // rules/Control.h: error handling, savepoints, waits
        Try,       // BEGIN TRY thenPart END TRY BEGIN CATCH elsePart END CATCH
        Raise,     // RAISERROR: `sql` gives msg, severity, state, formatted text
        Throw,     // THROW n, msg, state: `sql` gives them; no `sql`: the caught error again
        SaveTrans, // SAVE TRAN `sql`
        Wait,      // WAITFOR DELAY: `sql` gives the delay's text
        XactAbort, // SET XACT_ABORT ON (identityOn) or OFF
        Label,     // `sql`: (upper case) a GOTO's target
        Goto,      // GOTO `sql`
        Print,     // PRINT: `sql` gives the message's text
        RowCount,  // SET ROWCOUNT: `sql` gives the number of rows (0 no limit)
        // rules/Procedures.h
        CreateProc, DropProc, Exec,
        Atomic     // thenPart: the statements of one statement (MERGE), all or none
    };
    Kind kind = Sql;
    QString sql;   // Sql: the adapted statement; If: a query giving 1 or 0;
                   // Fail: the message of the error SQL Server would raise
    std::vector<DialectStatement> thenPart, elsePart;  // If
    bool changesSchema = false;  // CREATE, DROP, ALTER
    // DROP TRIGGER: the trigger's name (a view it was on gets its own
    // writes back for the events no trigger of its takes any more).
    QString droppedTrigger;
    long error = 0;              // Fail: SQL Server's error number
    // IdentityInsert: SET IDENTITY_INSERT `sql` ON (identityOn) or OFF.
    bool identityOn = false;
    // Sql: an INSERT giving an explicit value to this table's identity column.
    QString identityTable;
    // Sql: SELECT ... INTO selectInto: `sql` is the SELECT, whose rows go to
    // a new table of its columns' types.
    QString selectInto;
    // ... with IDENTITY(type [, seed, increment]) AS name among the columns:
    // the query gives NULL in its place, the new table's identity numbers it.
    QString intoIdentity;
    qint64 intoSeed = 1, intoIncrement = 1;
    // A SELECT's expression columns: their types, and a statement giving the
    // columns they depend on (prepared only, never run).
    std::vector<ResultType> columnTypes;
    QString typeProbe;
    // Assign: the variables the last row's columns set, in order (a
    // SELECT @v = ... whose ORDER BY decides which row is last).
    QStringList variables;
    CursorStep cursor;
    // The statement's line in its batch (counted inside TRY blocks only,
    // for ERROR_LINE()).
    int line = 0;
    // CreateProc, DropProc, Exec: what rules/Procedures.h says.
    QStringList parts;
    // Sql: run after the statement, whether it fails or not (what it made
    // for its own run).
    QString cleanup;
    // Sql: an INSERT ... VALUES of literals adapted by its shape (its
    // number, 0 for any other): statements of one shape differ in their
    // literals alone.
    quint64 shape = 0;
    // ... and when it came from its shape's template, that shape's form to
    // bind and where each literal is in `sql` (start, length).
    std::shared_ptr<const BoundShape> bound;
    std::vector<std::pair<int, int>> literals;
    // Sql: a step of the engine's own inside a statement it runs as several
    // (MERGE's source rows kept aside): its rows are not the statement's.
    bool uncounted = false;
    // Sql: TRUNCATE TABLE of this table (its DELETE fires no trigger, and a
    // table a foreign key references is refused).
    QString truncated;
};

struct AdaptedText {
    std::vector<DialectStatement> statements;
    QStringList databases;  // other databases named, to attach first
};

namespace dialect {
class InsertTemplates;
}

class SqlServerDialect {
public:
    SqlServerDialect();
    ~SqlServerDialect();
    SqlServerDialect(const SqlServerDialect &) = delete;
    SqlServerDialect &operator=(const SqlServerDialect &) = delete;

    // Name of the database the connection opened (refers to main).
    void setMainDatabase(const QString &name);
    const QString &mainDatabase() const { return mainDatabase_; }

    // The columns of the database's tables, for the rules that depend on a
    // column's type. The cache must be cleared when they change.
    void setTableShapes(dialect::TableShapes shapes) { shapes_ = std::move(shapes); }
    // The writes a view over one table takes, from its CREATE VIEW text:
    // one CREATE TRIGGER for each of INSERT, UPDATE and DELETE; none for
    // another view.
    QStringList viewWriteTriggers(const QString &createView) const;

    // Adapted form of a text, cached by text.
    std::shared_ptr<const AdaptedText> adapt(const QString &text);
    void clearCache();

    // One part of a long batch (a whole number of its statements): adapted
    // as its batch would adapt it, and not kept by its text.
    std::shared_ptr<const AdaptedText> adaptPart(const QString &text);
    // The same for its check alone: of the INSERTs of one shape only the
    // first is adapted (the others differ in their literals alone).
    // False (out left as it is) when the part is not rows alone.
    bool adaptPartToCheck(const QString &text, AdaptedText &out) const;
    // How much of `text` (whole lines of a batch) a script of rows holds
    // that can be run as a part of its own: the start of the line after the
    // last statement that ends a line, text.size() for all of a whole text
    // (whole: it is the batch's end); -1 when the text holds anything but
    // INSERT ... VALUES of literals, the script's own BEGIN / COMMIT /
    // ROLLBACK TRAN[SACTION], SET NOCOUNT and comments between them.
    static qsizetype plainRowsCut(QStringView text, bool whole);

    // One adaptation without the cache.
    AdaptedText adaptUncached(const QString &text) const { return adaptUncached(text, false, nullptr); }

    // A stored procedure's body, where RETURN may give a value; cached apart
    // from batches of the same text.
    std::shared_ptr<const AdaptedText> adaptProcedure(const QString &text);
    AdaptedText adaptProcedureUncached(const QString &text) const { return adaptUncached(text, true, nullptr); }

    // The shapes of INSERT ... VALUES kept so far (rewrite/InsertTemplates.h).
    size_t insertShapes() const;
    size_t insertsFromShapes() const;  // statements adapted from a shape's template

private:
    // inserts: the shapes of INSERT ... VALUES to read a batch of them by
    // (nullptr: every statement adapted in full).
    // checkShapes: the shapes of INSERT read so far, each adapted once (a
    // check's adaptation; nullptr: every statement adapted).
    AdaptedText adaptUncached(const QString &text, bool procedureBody, dialect::InsertTemplates *inserts,
                              QSet<QString> *checkShapes = nullptr) const;
    // A batch that is only INSERT ... VALUES of literals, statement by
    // statement by their shapes; false when it is not one.
    bool adaptInserts(const QString &batch, dialect::InsertTemplates &inserts, std::vector<DialectStatement> &out,
                      QSet<QString> *checkShapes) const;

    QString mainDatabase_;
    dialect::TableShapes shapes_;
    QHash<QString, std::shared_ptr<const AdaptedText>> cache_;
    std::unique_ptr<dialect::InsertTemplates> inserts_;
    // The text adapted last and its form: a caller that sends one text again
    // and again (a recordset reopened) is answered without hashing it.
    QString lastText_;
    std::shared_ptr<const AdaptedText> last_;
};

} // namespace ado
