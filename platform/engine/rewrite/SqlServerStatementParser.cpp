// The SQL Server rewriter's statement parser: where a batch's statements
// begin and end, and each read into its parts (IF ... ELSE, BEGIN ... END,
// TRY ... CATCH, transactions, cursors, MERGE, SELECT ... INTO, triggers),
// the rules applied to each; a text split at its GO lines.
#include "platform/engine/rewrite/SqlServerDialectInternal.h"
#include "platform/sqltext/SqlTokenizer.h"
#include "platform/engine/rewrite/rules/BuiltinCalls.h"
#include "platform/engine/rewrite/rules/CharPad.h"
#include "platform/engine/rewrite/rules/Collation.h"
#include "platform/engine/rewrite/rules/Control.h"
#include "platform/engine/rewrite/rules/Conversions.h"
#include "platform/engine/rewrite/rules/Cursors.h"
#include "platform/engine/rewrite/rules/Dates.h"
#include "platform/engine/rewrite/rules/ExpressionTypes.h"
#include "platform/engine/rewrite/rules/Forms.h"
#include "platform/engine/rewrite/rules/Procedures.h"
#include "platform/engine/rewrite/rules/QueryForms.h"
#include "platform/engine/rewrite/rules/Rules.h"
#include "platform/engine/rewrite/rules/Schema.h"
#include "platform/engine/rewrite/rules/Triggers.h"
#include "platform/engine/rewrite/rules/Tree.h"
#include "platform/engine/rewrite/rules/Variables.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <list>

namespace ado {

namespace {

using namespace dialect;

// --------------------------------------------------------- statements

const QSet<QString> &noopSets()
{
    static const QSet<QString> k = {"NOCOUNT", "TRANSACTION", "ANSI_NULLS", "ANSI_PADDING",
                                    "ANSI_WARNINGS", "ANSI_NULL_DFLT_ON", "QUOTED_IDENTIFIER", "ARITHABORT",
                                    "XACT_ABORT", "LOCK_TIMEOUT", "CONCAT_NULL_YIELDS_NULL",
                                    "NUMERIC_ROUNDABORT", "DEADLOCK_PRIORITY", "IMPLICIT_TRANSACTIONS",
                                    "ANSI_DEFAULTS", "CURSOR_CLOSE_ON_COMMIT"};
    return k;
}

bool startsWithE(const Node &n)
{
    return n.is(T::Word) && !n.tok.text.isEmpty() && n.tok.text[0].toUpper() == QLatin1Char('E');
}

// The first words of rules/Control.h's statements (SET only with XACT_ABORT).
bool isControlWord(const Node &n)
{
    if (!n.is(T::Word) || n.tok.text.size() < 3)
        return false;
    const qsizetype size = n.tok.text.size();
    switch (n.tok.text[0].toUpper().unicode()) {
    case 'R':
        return (size == 9 && n.tok.isWord(QLatin1StringView("RAISERROR")))
               || (size == 6 && n.tok.isWord(QLatin1StringView("RETURN")));
    case 'T': return size == 5 && n.tok.isWord(QLatin1StringView("THROW"));
    case 'S':
        return (size == 4 && n.tok.isWord(QLatin1StringView("SAVE")))
               || (size == 3 && n.tok.isWord(QLatin1StringView("SET")));
    case 'W': return size == 7 && n.tok.isWord(QLatin1StringView("WAITFOR"));
    case 'P': return size == 5 && n.tok.isWord(QLatin1StringView("PRINT"));
    default: return false;
    }
}

const QSet<QString> &startWords()
{
    static const QSet<QString> k = {"SELECT", "INSERT", "UPDATE", "DELETE", "BEGIN", "COMMIT", "ROLLBACK",
                                    "SET", "IF", "ELSE", "CREATE", "DROP", "ALTER", "DECLARE", "EXEC",
                                    "EXECUTE", "GRANT", "PRINT", "TRUNCATE", "END", "USE", "GO",
                                    "WHILE", "BREAK", "CONTINUE", "RETURN", "DBCC", "OPEN", "FETCH", "CLOSE",
                                    "DEALLOCATE", "RAISERROR", "THROW", "SAVE", "WAITFOR", "GOTO", "MERGE"};
    return k;
}

struct StmtState {
    QString first;
    QString second;  // CREATE / ALTER: what it makes (TABLE, VIEW ...)
    bool sawSet = false;
    bool sawBody = false;
};

bool isDropIfExists(const Seq &s, int p)
{
    static const QSet<QString> objects = {"TABLE", "VIEW", "INDEX", "TRIGGER", "PROCEDURE", "PROC", "FUNCTION",
                                          "COLUMN", "CONSTRAINT", "SCHEMA", "TYPE", "SEQUENCE", "SYNONYM"};
    return p >= 0 && s[p].is(T::Word) && objects.contains(s[p].tok.text.toUpper());
}

bool startsStatement(const Seq &s, int i, StmtState &st)
{
    const Node &n = s[i];
    if (!n.is(T::Word))
        return false;
    static const UpperWordSet starts(startWords());
    if (!starts.containsUpperOf(n.tok.text))
        return false;
    const QString w = n.tok.text.toUpper();
    if (st.first.isEmpty())
        return true;
    int p = prevSig(s, i);
    // ON DELETE CASCADE, INSTEAD OF INSERT, a name; SET NOCOUNT ON is whole
    if (p >= 0 && ((s[p].isWord(QLatin1StringView("ON")) && st.first != "SET") || s[p].isWord(QLatin1StringView("OF"))
                   || s[p].isWord(QLatin1StringView("FOR")) || s[p].is(T::Dot)))
        return false;
    if (st.first == "WITH" && !st.sawBody && (w == "SELECT" || w == "INSERT" || w == "UPDATE" || w == "DELETE")) {
        st.sawBody = true;  // WITH cte AS (...) and the statement that reads it
        if (w == "UPDATE" || w == "DELETE")
            st.first = w;
        if (w == "INSERT") {
            st.first = w;  // its SELECT or VALUES still to come
            st.sawBody = false;
        }
        return false;
    }
    if (w == "SELECT") {
        if (p >= 0 && (s[p].isWord(QLatin1StringView("UNION")) || s[p].isWord(QLatin1StringView("ALL"))
                       || s[p].isWord(QLatin1StringView("EXCEPT")) || s[p].isWord(QLatin1StringView("INTERSECT"))))
            return false;
        if (st.first == "INSERT" && !st.sawBody) {
            st.sawBody = true;
            return false;
        }
        if ((st.first == "CREATE" || st.first == "ALTER") && st.second != "TABLE" && st.second != "INDEX")
            return false;  // a view's or a trigger's query
        return true;
    }
    if (w == "SET" && st.first == "UPDATE" && !st.sawSet) {
        st.sawSet = true;
        return false;
    }
    if (st.first == "CREATE" && st.second != "TABLE" && st.second != "INDEX" && st.second != "UNIQUE"
        && (w == "BEGIN" || w == "END" || w == "INSERT" || w == "UPDATE" || w == "DELETE" || w == "SELECT"
            || w == "SET"))
        return false;  // a trigger body runs as one statement
    if (w == "GO")
        return true;
    if (w == "FETCH") {
        // [OFFSET n ROWS] FETCH NEXT m ROWS ONLY: a clause, not a cursor's FETCH
        int k = nextSig(s, i);
        for (int n = 0; k >= 0 && n < 6 && !s[k].isWord(QLatin1StringView("FROM")); ++n, k = nextSig(s, k))
            if (s[k].isWord(QLatin1StringView("ROWS")) || s[k].isWord(QLatin1StringView("ROW")))
                return false;
    }
    // DROP TABLE IF EXISTS, ALTER TABLE ... DROP COLUMN: one statement
    if (w == "IF" && (st.first == "DROP" || st.first == "ALTER") && isDropIfExists(s, p))
        return false;
    if ((w == "DROP" || w == "ALTER") && st.first == "ALTER") {
        // ALTER TABLE T DROP COLUMN c / ALTER COLUMN c: a clause; DROP TABLE ...: the next statement
        static const QSet<QString> objects = {"TABLE", "VIEW", "INDEX", "TRIGGER", "PROCEDURE", "PROC", "FUNCTION",
                                              "SCHEMA", "TYPE", "SEQUENCE", "SYNONYM", "DATABASE"};
        const int next = nextSig(s, i);
        return next >= 0 && s[next].is(T::Word) && objects.contains(s[next].tok.text.toUpper());
    }
    return true;
}

// TRUNCATE TABLE starts the identity again at its seed; the DELETE it
// becomes keeps SQLite's count, so the count is put back too, by a
// statement of its own after it (under WITH, whose row the engine does not
// count with the DELETE's).
QString reseedAfterTruncate(const Seq &part, int from, const Context &cx)
{
    int t = nextSig(part, from);
    for (int k = t; k >= 0; k = nextSig(part, k))
        t = k;  // dbo.T: the last name
    if (t < 0 || !isNamePart(part[t]) || !cx.shapes || !*cx.shapes)
        return {};
    const QString table = part[t].tok.nameText();
    if (table.startsWith(QLatin1Char('#')))
        return {};  // a temporary table's count is in the temporary schema: left as it is
    const std::vector<ColumnShape> *cols = (*cx.shapes)(table);
    if (!cols || std::none_of(cols->begin(), cols->end(), [](const ColumnShape &c) { return c.identity; }))
        return {};
    return QStringLiteral("WITH qv_seed AS (SELECT QV_IDENTITY_SEED(%1) - 1 AS seq) UPDATE main.sqlite_sequence SET seq = "
                          "(SELECT seq FROM qv_seed) WHERE name = %1 COLLATE NOCASE; UPDATE main.sqlite_sequence SET seq = NULL "
                          "WHERE name = %2 COLLATE NOCASE")
        .arg(QuoteSqlString(table), QuoteSqlString(table + "$qv_identity"));
}

class StatementParser {
public:
    StatementParser(Seq &s, Context &cx) : s_(s), cx_(cx) {}

    void parseAll(std::vector<DialectStatement> &out)
    {
        labels_ = cx_.labels;
        int i = firstSig(s_);
        while (i >= 0)
            i = parseOne(i, out);
        for (const QString &target : std::as_const(gotos_))
            if (!labelNames_.contains(target)) {
                DialectStatement d;
                d.kind = DialectStatement::Fail;
                d.error = 133;
                d.sql = QStringLiteral("A GOTO statement references the label '%1' but the label has not been "
                                       "declared.")
                            .arg(target.toLower());
                out.push_back(std::move(d));
                break;
            }
    }

private:
    bool labels_ = false;
    QSet<QString> labelNames_;
    QStringList gotos_;

    bool isLabel(int k) const
    {
        if (!labels_ || !s_[k].is(T::Word))
            return false;
        const int c = nextSig(s_, k);
        return c == k + 1 && s_[c].isOp(QLatin1StringView(":"));
    }

    // Index past the plain statement that starts at i.
    int plainEnd(int i)
    {
        StmtState st;
        st.first = s_[i].tok.text.toUpper();
        if (st.first == "CREATE" || st.first == "ALTER") {
            const int what = nextSig(s_, i);
            if (what >= 0 && s_[what].is(T::Word))
                st.second = s_[what].tok.text.toUpper();
        }
        if (st.first == "INSERT" || st.first == "UPDATE" || st.first == "DELETE" || st.first == "SELECT") {
            if (st.first == "UPDATE")
                st.sawSet = false;
        }
        int k = i + 1;
        for (; k < int(s_.size()); ++k) {
            if (s_[k].is(T::Semicolon))
                return k;
            if (s_[k].isWord(QLatin1StringView("VALUES")) && st.first == "INSERT")
                st.sawBody = true;
            if (startsStatement(s_, k, st) || (labels_ && isLabel(k)))
                return k;
        }
        return k;
    }

    DialectStatement plain(int from, int to)
    {
        Seq part = trimmedSeq(s_, size_t(from), size_t(to));
        DialectStatement d;
        if (part.empty()) {
            d.kind = DialectStatement::Noop;
            return d;
        }
        const bool assigns = variableStatement(part, cx_.variables, &d.variables, *cx_.error);
        if (assigns)
            d.kind = DialectStatement::Assign;
        if (cx_.error->number != 0) {
            takeError(d);
            return d;
        }
        // sp_rename and DBCC are the engine's own commands, not stored procedures
        if (part[0].isWord(QLatin1StringView("DBCC")) || part[0].isWord(QLatin1StringView("EXEC"))
            || part[0].isWord(QLatin1StringView("EXECUTE"))) {
            Seq command = part;
            const DialectError before = *cx_.error;
            if (cx_.usesVariables)
                variableReferences(command, cx_.variables, *cx_.error);
            if (cx_.error->number == 0 && schemaCommandRule(command, d))
                return d;
            *cx_.error = before;
        }
        if (startsWithE(part[0]) && (part[0].isWord(QLatin1StringView("EXEC")) || part[0].isWord(QLatin1StringView("EXECUTE")))
            && execStatement(part, d, *cx_.error) && (part.empty() || cx_.error->number != 0)) {
            takeError(d);
            return d;
        }
        if (cx_.usesVariables)
            variableReferences(part, cx_.variables, *cx_.error);
        if (isControlWord(part[0])) {
            bool more = false;
            if (controlStatement(part, d, &more, *cx_.error) && (!more || cx_.error->number != 0)) {
                takeError(d);
                return d;
            }
        }
        formsRule(part, *cx_.error);
        const QString first = part[0].tok.text.toUpper();
        if ((cx_.queryWords & Option) || part[0].isWord(QLatin1StringView("WITH")))
            recursionRule(part);
        QString returning, outputTrigger;
        QStringList outputNames;
        if ((cx_.queryWords & Output) && (first == "INSERT" || first == "UPDATE" || first == "DELETE")) {
            OutputClause output = outputRule(part, *cx_.shapes, *cx_.error);
            if (output.trigger && cx_.error->number == 0)
                outputTrigger = outputTriggerText(output, d);
            outputNames = output.names;
            Seq list = snippet(output.returning);
            expressionRules(list, cx_);
            applyRules(list, cx_);
            returning = output.trigger ? QString() : render(list).trimmed();
        }
        int second = nextSig(part, 0);
        const QString secondWord = second >= 0 && part[second].is(T::Word) ? part[second].tok.text.toUpper() : QString();
        if (first == "SET" && secondWord == "IDENTITY_INSERT") {
            // SET IDENTITY_INSERT [db.][dbo.]T ON|OFF
            int k = nextSig(part, second), name = -1;
            for (; k >= 0 && !part[k].isWord(QLatin1StringView("ON")) && !part[k].isWord(QLatin1StringView("OFF"));
                 k = nextSig(part, k))
                if (isNamePart(part[k]))
                    name = k;
            if (k >= 0 && name >= 0) {
                d.kind = DialectStatement::IdentityInsert;
                d.sql = part[name].tok.nameText();
                d.identityOn = part[k].isWord(QLatin1StringView("ON"));
                return d;
            }
        }
        if (first == "SET" && (secondWord == "DATEFORMAT" || secondWord == "DATEFIRST" || secondWord == "LANGUAGE")) {
            dateSettingRule(part, second, d);
            return d;
        }
        if (first == "SET" && noopSets().contains(secondWord)) {
            d.kind = DialectStatement::Noop;
            return d;
        }
        if (first == "GO" || first == "USE") {
            d.kind = DialectStatement::Noop;
            return d;
        }
        if (first == "DELETE" && second >= 0 && !part[second].isWord(QLatin1StringView("FROM"))
            && !part[second].isWord(QLatin1StringView("TOP"))) {
            part.insert(part.begin() + 1, leafOf(T::Word, "FROM"));  // a word of its own: the later rules read it
            part.insert(part.begin() + 1, leafOf(T::Space, " "));
        }
        if ((first == "CREATE" && (secondWord == "UNIQUE" || secondWord == "INDEX" || secondWord == "CLUSTERED"
                                   || secondWord == "NONCLUSTERED"))
            || (first == "DROP" && secondWord == "INDEX"))
            indexRule(part);
        if (first == "DROP" && dropProcedure(part, d))
            return d;
        // The engine keeps every table in dbo: no other schema can be made,
        // so none can be dropped either (as SQL Server answers for one that is not there).
        if ((first == "CREATE" || first == "DROP") && secondWord == "SCHEMA") {
            int name = nextSig(part, second);
            const bool ifExists = isWordAt(part, name, QLatin1StringView("IF")) && isWordAt(part, nextSig(part, name), QLatin1StringView("EXISTS"));
            if (ifExists)
                name = nextSig(part, nextSig(part, name));
            const QString schema = name >= 0 && isNamePart(part[name]) ? part[name].tok.nameText() : QString();
            if (first == "DROP" && ifExists) {
                d.kind = DialectStatement::Noop;
                return d;
            }
            d.kind = DialectStatement::Fail;
            if (first == "DROP") {
                d.error = 3701;
                d.sql = QStringLiteral("Cannot drop the schema '%1', because it does not exist or you do not have permission.")
                            .arg(schema);
            } else {
                d.error = 102;
                d.sql = QStringLiteral("Incorrect syntax near 'SCHEMA'. Schemas other than dbo are not available on this "
                                       "database: its tables are made without a schema (dbo).");
            }
            return d;
        }
        if (first == "DROP")
            dropListRule(part);
        const bool alterForm = first == "ALTER" && secondWord == "TABLE" && alterTableForm(part);
        QString emptyAdded;
        if (first == "ALTER" && secondWord == "TABLE" && !alterForm) {
            emptyAdded = addedColumnDefault(part);
            alterDropRule(part, *cx_.shapes);
        }
        // SQLite has no TRUNCATE: an unconditional DELETE empties the table alike.
        if (first == "TRUNCATE" && secondWord == "TABLE") {
            part[0].tok.text = QStringLiteral("DELETE");
            part[second].tok.text = QStringLiteral("FROM");
            reseed_ = reseedAfterTruncate(part, second, cx_);
            for (int k = nextSig(part, second); k >= 0; k = nextSig(part, k))
                if (isNamePart(part[k]))
                    d.truncated = part[k].tok.nameText();  // dbo.T: the last name
            if (d.truncated.isEmpty()) {
                *cx_.error = {102, QStringLiteral("Incorrect syntax near 'TABLE'.")};
                takeError(d);
                return d;
            }
        }
        if (first == "CREATE" || first == "DROP" || first == "ALTER")
            d.changesSchema = true;
        if (first == "DROP" && secondWord == "TRIGGER") {
            const QString drops = dropTriggerText(part, &d.droppedTrigger);
            if (!drops.isEmpty())
                part = snippet(drops);
        }
        QString viewTriggers;
        if (first == "CREATE" && secondWord == "VIEW")
            viewTriggers = viewWriteTriggers(part, *cx_.shapes);
        if (first == "CREATE" && secondWord == "TABLE") {
            CreatedTable made;
            if (createTableRule(part, &made, cx_.error))
                rememberTable(std::move(made));
            if (cx_.error->number != 0) {
                takeError(d);
                return d;
            }
        }
        offsetRule(part, *cx_.error);
        if (first == "INSERT" || first == "WITH")
            d.identityTable = identityInsertRule(part, *cx_.shapes);
        if (first == "ALTER" && secondWord == "TABLE" && !alterForm)
            collateAddedText(part);
        if (first == "SELECT") {
            d.selectInto = takeSelectInto(part);
            identityOfSelectInto(part, d);
            if (cx_.error->number != 0) {
                takeError(d);
                return d;
            }
        }
        if (first == "SELECT") {
            ResultTypeInference types = inferResultTypes(part);
            if (types.any) {
                d.columnTypes = std::move(types.columns);
                if (!types.probe.empty()) {
                    expressionRules(types.probe, cx_);
                    applyRules(types.probe, cx_);
                    d.typeProbe = render(types.probe).trimmed();
                }
            }
        }
        if (cx_.queryWords & Grouping)
            groupingSetsRule(part);  // after the result types, which read the query as written
        expressionRules(part, cx_);
        if (first != "CREATE") {  // an index's keys are the columns as stored, compared under their collation
            CharPadRule(part, *cx_.shapes);
            LikeConversionRule(part, *cx_.shapes);
        }
        if (first == "UPDATE" || first == "DELETE")
            writeFormsRule(part, *cx_.error);
        applyRules(part, cx_);
        d.sql = render(part).trimmed();
        if (alterForm) {
            d.kind = DialectStatement::Assign;
            d.sql = "SELECT QV_ALTER_TABLE(" + QuoteSqlString(d.sql) + ")";
        }
        if (!emptyAdded.isEmpty())
            d.sql += "; " + emptyAdded;
        if (!returning.isEmpty())
            d.sql += " RETURNING " + returning;
        if (!outputTrigger.isEmpty()) {
            d.sql = outputTrigger + d.sql;
            if (d.cleanup.contains(QLatin1String("qv_output\""))) {
                QStringList cols;
                for (int c = 0; c < outputNames.size(); ++c)
                    cols << QStringLiteral("c%1 AS %2").arg(c + 1).arg(quoteName(outputNames[c]));
                d.sql += QStringLiteral("; SELECT %1 FROM temp.\"#qv_output\"").arg(cols.join(", "));
            }
        }
        if (!d.selectInto.isEmpty())
            d.changesSchema = true;
        if (!viewTriggers.isEmpty())
            d.sql += "; " + viewTriggers;
        takeError(d);
        return d;
    }

    // CREATE TRIGGER ... ON ... AS: the rest of the batch is its body.
    DialectStatement tsqlTrigger(const TsqlTrigger &t)
    {
        DialectStatement d;
        d.changesSchema = true;
        const Seq body = trimmedSeq(s_, size_t(t.body), s_.size());
        Seq table = t.table;
        applyRules(table, cx_);
        QStringList texts;
        for (const QString &event : t.events) {
            Seq b;
            QString why;
            if (!triggerBodyFor(t, event, body, *cx_.shapes, &b, &why)) {
                d.kind = DialectStatement::Fail;
                d.error = 208;
                d.sql = why;
                return d;
            }
            std::vector<DialectStatement> list;
            {
                // the body's statements read inserted and deleted as the table's columns
                const TableShapes *outer = cx_.shapes;
                const std::vector<ColumnShape> *cols = (*outer)(t.tableName);
                const TableShapes &rows = cx_.overlays.emplace_back([outer, cols](const QString &name) -> const std::vector<ColumnShape> * {
                    if (name.compare(QLatin1String("INSERTED"), Qt::CaseInsensitive) == 0
                        || name.compare(QLatin1String("DELETED"), Qt::CaseInsensitive) == 0)
                        return cols;
                    return (*outer)(name);
                });
                cx_.shapes = &rows;
                StatementParser(b, cx_).parseAll(list);
                if (cx_.shapes == &rows)
                    cx_.shapes = outer;
                const std::function<void(std::vector<DialectStatement> &)> rowsIn =
                    [&](std::vector<DialectStatement> &xs) {
                        for (DialectStatement &x : xs) {
                            if (x.kind == DialectStatement::Sql || x.kind == DialectStatement::If)
                                x.sql = triggerRowsIn(x.sql, event, *cols);
                            rowsIn(x.thenPart);
                            rowsIn(x.elsePart);
                        }
                    };
                rowsIn(list);
            }
            QString when;
            // A body that is one IF: the trigger's WHEN.
            std::vector<const DialectStatement *> real;
            for (const DialectStatement &x : list)
                if (x.kind != DialectStatement::Noop)
                    real.push_back(&x);
            std::vector<DialectStatement> steps;
            if (real.size() == 1 && real[0]->kind == DialectStatement::If && real[0]->elsePart.empty()
                && !raisesOnly(real[0]->thenPart)) {
                when = " WHEN (" + real[0]->sql + ") = 1";
                steps = real[0]->thenPart;
            } else {
                steps = list;
            }
            QString stmts;
            for (const DialectStatement &x : steps) {
                if (x.kind == DialectStatement::Noop)
                    continue;
                QString guarded;
                if (x.kind == DialectStatement::Sql) {
                    stmts += triggerStatement(x.sql) + "; ";
                } else if (x.kind == DialectStatement::If && x.elsePart.empty() && raisesOnly(x.thenPart)) {
                    for (const DialectStatement &r : x.thenPart)
                        if (r.kind == DialectStatement::Sql)
                            stmts += r.sql + " WHERE (" + x.sql + ") = 1; ";
                } else if (x.kind == DialectStatement::If && !(guarded = guardedBranches(x)).isEmpty()) {
                    stmts += guarded;
                } else {
                    d.kind = DialectStatement::Fail;
                    d.error = x.kind == DialectStatement::Fail ? x.error : 102;
                    d.sql = x.kind == DialectStatement::Fail ? x.sql : notInTrigger(x);
                    return d;
                }
            }
            if (stmts.isEmpty())
                stmts = QStringLiteral("SELECT 1; ");
            if (t.events.size() > 1) {
                const QString name = QuoteSqlString(t.name.toUpper());
                when = " WHEN QV_TRIGGER(" + name + ", 0) = 0" + (when.isEmpty() ? QString() : " AND" + when.mid(5));
                stmts = "SELECT QV_TRIGGER(" + name + ", 1); " + stmts + "SELECT QV_TRIGGER(" + name + ", -1); ";
            }
            // A view's own INSTEAD OF trigger takes the place of the one the
            // engine gave it for that write (SQLite would fire both).
            if (t.timing == QLatin1String("INSTEAD OF"))
                texts << "DROP TRIGGER IF EXISTS " + quoteName(t.tableName + "$qv_" + event.toLower());
            texts << "CREATE TRIGGER " + quoteName(triggerNameFor(t, event)) + " " + t.timing + " " + event + " ON "
                         + render(table).trimmed() + " FOR EACH ROW" + when + " BEGIN " + stmts + "END";
        }
        d.sql = texts.join("; ");
        return d;
    }

    // A statement of a trigger's body as SQLite's trigger holds it.
    static QString triggerStatement(const QString &sql)
    {
        // INSERT ... DEFAULT VALUES: a row of the columns' defaults, as a NULL rowid gives it
        static const QRegularExpression defaults(QStringLiteral("^(INSERT\\s+(?:INTO\\s+)?.+?)\\s+DEFAULT\\s+VALUES\\s*$"),
                                                 QRegularExpression::CaseInsensitiveOption
                                                     | QRegularExpression::DotMatchesEverythingOption);
        if (const auto m = defaults.match(sql); m.hasMatch())
            return m.captured(1) + QStringLiteral(" (rowid) VALUES (NULL)");
        return sql;
    }

    // The table an INSERT, UPDATE or DELETE writes (its last name), empty for another statement.
    static QString writtenTable(const QString &sql)
    {
        const Seq s = snippet(sql);
        int k = firstSig(s);
        if (!isWordAt(s, k, QLatin1StringView("INSERT")) && !isWordAt(s, k, QLatin1StringView("UPDATE"))
            && !isWordAt(s, k, QLatin1StringView("DELETE")))
            return {};
        k = nextSig(s, k);
        if (isWordAt(s, k, QLatin1StringView("INTO")) || isWordAt(s, k, QLatin1StringView("FROM")))
            k = nextSig(s, k);
        QString name;
        for (; k >= 0 && (isNamePart(s[k]) || s[k].is(T::Dot)); k = nextSig(s, k))
            if (isNamePart(s[k]))
                name = s[k].tok.nameText();
        return name;
    }

    // The statement run only where cond (a query giving 1 or 0) holds, or
    // only where it does not; empty when its form takes no condition.
    static QString guardedStatement(const QString &sql, const QString &cond, bool holds)
    {
        const QString test = holds ? "(" + cond + ") = 1" : "COALESCE((" + cond + "), 0) <> 1";
        const QString text = triggerStatement(sql);
        Seq s = snippet(text);
        const int first = firstSig(s);
        if (isWordAt(s, first, QLatin1StringView("INSERT"))) {
            // INSERT ... VALUES / SELECT: its rows read through a filter
            int body = -1;
            for (int k = nextSig(s, first); k >= 0 && body < 0; k = nextSig(s, k))
                if (s[k].isWord(QLatin1StringView("VALUES")) || s[k].isWord(QLatin1StringView("SELECT"))
                    || s[k].isWord(QLatin1StringView("WITH")))
                    body = k;
            if (body < 0)
                return {};
            return render(s, 0, size_t(body)).trimmed() + " SELECT * FROM (" + render(s, size_t(body), s.size()).trimmed()
                   + ") WHERE " + test;
        }
        if (isWordAt(s, first, QLatin1StringView("UPDATE")) || isWordAt(s, first, QLatin1StringView("DELETE"))
            || isWordAt(s, first, QLatin1StringView("SELECT"))) {
            for (int k = first; k >= 0; k = nextSig(s, k))
                if (s[k].isWord(QLatin1StringView("ORDER")) || s[k].isWord(QLatin1StringView("LIMIT"))
                    || s[k].isWord(QLatin1StringView("RETURNING")) || s[k].isWord(QLatin1StringView("GROUP"))
                    || s[k].isWord(QLatin1StringView("UNION")))
                    return {};
            int where = -1;
            for (int k = first; k >= 0 && where < 0; k = nextSig(s, k))
                if (s[k].isWord(QLatin1StringView("WHERE")))
                    where = k;
            if (isWordAt(s, first, QLatin1StringView("SELECT")) && !text.startsWith(QLatin1String("SELECT RAISE(")))
                return {};
            if (where < 0)
                return text + " WHERE " + test;
            return render(s, 0, size_t(where)).trimmed() + " WHERE (" + render(s, size_t(where) + 1, s.size()).trimmed()
                   + ") AND " + test;
        }
        return {};
    }

    // IF cond stmt... [ELSE stmt...] in a trigger: each statement of a
    // branch guarded by the condition. The trigger runs for each row, so
    // only where that gives what one run over all the rows gives: the
    // condition reads no row of inserted / deleted (it holds alike for
    // every row), each statement reads its row, and nothing a branch writes
    // is read by the condition (it is read again for each row).
    static QString guardedBranches(const DialectStatement &x)
    {
        static const QRegularExpression rowRead(QStringLiteral("\\b(NEW|OLD)\\."));
        if (x.sql.contains(rowRead))
            return {};
        const QString condition = QString(x.sql).remove(QRegularExpression(QStringLiteral("'(?:[^']|'')*'")));  // its names only
        QString out;
        for (const bool holds : {true, false}) {
            const std::vector<DialectStatement> &part = holds ? x.thenPart : x.elsePart;
            std::vector<const DialectStatement *> real;
            for (const DialectStatement &r : part) {
                if (r.kind == DialectStatement::Noop)
                    continue;
                if (r.kind == DialectStatement::Return && r.sql.isEmpty() && &r == &part.back())
                    continue;  // RETURN at a branch's end: nothing of it is left
                if (r.kind != DialectStatement::Sql)
                    return {};
                real.push_back(&r);
            }
            for (const DialectStatement *r : real) {
                const QString table = writtenTable(r->sql);
                if (!r->sql.contains(rowRead) || (table.isEmpty() || condition.contains(QRegularExpression(
                                            "\\b" + QRegularExpression::escape(table) + "\\b",
                                            QRegularExpression::CaseInsensitiveOption))))
                    return {};
                const QString g = guardedStatement(r->sql, x.sql, holds);
                if (g.isEmpty())
                    return {};
                out += g + "; ";
            }
        }
        return out;
    }

    // What a trigger's body cannot hold on this database, told as such.
    static QString notInTrigger(const DialectStatement &x)
    {
        const char *what = x.kind == DialectStatement::Assign     ? "DECLARE / SET of a variable"
                           : x.kind == DialectStatement::While    ? "WHILE"
                           : x.kind == DialectStatement::Exec     ? "EXECUTE"
                           : x.kind == DialectStatement::Try      ? "TRY ... CATCH"
                           : x.kind == DialectStatement::Cursor   ? "a cursor"
                           : x.kind == DialectStatement::Return   ? "RETURN"
                           : x.kind == DialectStatement::If       ? "IF around these statements"
                           : x.kind == DialectStatement::BeginTrans || x.kind == DialectStatement::CommitTrans ? "a transaction"
                                                                                                                 : "this statement";
        return QStringLiteral("Incorrect syntax near 'AS'. A trigger on this database holds INSERT, UPDATE, DELETE, "
                              "IF ... RAISERROR / ROLLBACK, and IF ... ELSE around INSERT, UPDATE or DELETE; %1 is not "
                              "available in a trigger's body.")
            .arg(QLatin1String(what));
    }

    static bool raisesOnly(const std::vector<DialectStatement> &list)
    {
        bool any = false;
        for (const DialectStatement &x : list) {
            if (x.kind == DialectStatement::Noop || (x.kind == DialectStatement::Return && x.sql.isEmpty() && any))
                continue;
            if (x.kind != DialectStatement::Sql || !x.sql.startsWith(QLatin1String("SELECT RAISE(")))
                return false;
            any = true;
        }
        return any;
    }

    // SELECT list INTO T FROM ...: the INTO clause out, T's name as SQLite
    // reads it (a #name the connection's temporary table).
    QString takeSelectInto(Seq &part)
    {
        int into = -1;
        for (int k = 0; k < int(part.size()); ++k) {
            if (part[k].isWord(QLatin1StringView("FROM")) || part[k].isWord(QLatin1StringView("UNION")))
                break;
            if (part[k].isWord(QLatin1StringView("INTO"))) {
                into = k;
                break;
            }
        }
        if (into < 0)
            return {};
        int end = nextSig(part, into), last = end;
        while (end >= 0 && (isNamePart(part[end]) || part[end].is(T::Dot)) && !isKeyword(part[end]))
            last = end, end = nextSig(part, end);
        if (last < 0 || last == into)
            return {};
        Seq name = trimmedSeq(part, size_t(into) + 1, size_t(last) + 1);
        const QString made = part[last].tok.nameText().toUpper();
        applyRules(name, cx_);
        part.erase(part.begin() + into, part.begin() + last + 1);
        rememberSelectInto(part, made);
        return render(name).trimmed();
    }

    // SELECT IDENTITY(int, 1, 1) AS c, ... INTO T: NULL in the query, which
    // the new table's identity column numbers as the rows go in. Anywhere
    // else SQL Server refuses the function (177), and a second one (8109).
    void identityOfSelectInto(Seq &part, DialectStatement &d)
    {
        int k = nextSig(part, firstSig(part));
        if (isWordAt(part, k, QLatin1StringView("DISTINCT")) || isWordAt(part, k, QLatin1StringView("ALL")))
            k = nextSig(part, k);
        k = StatementTables::pastTop(part, k);
        for (; k >= 0 && !part[k].isWord(QLatin1StringView("FROM")) && !part[k].isWord(QLatin1StringView("UNION"));
             k = nextSig(part, k)) {
            const int args = nextSig(part, k);
            if (!part[k].isWord(QLatin1StringView("IDENTITY")) || args < 0 || part[args].group != Node::Paren)
                continue;
            const int before = prevSig(part, k);
            if (before >= 0 && !part[before].is(T::Comma) && !part[before].isOp(QLatin1StringView("="))
                && !part[before].isWord(QLatin1StringView("SELECT")) && !part[before].isWord(QLatin1StringView("DISTINCT"))
                && part[before].group != Node::Paren)
                continue;  // not a select item of its own
            if (d.selectInto.isEmpty()) {
                *cx_.error = {177, QStringLiteral("The IDENTITY function can only be used when the SELECT statement has "
                                                  "an INTO clause.")};
                return;
            }
            if (!d.intoIdentity.isEmpty()) {
                *cx_.error = {8109, QStringLiteral("Attempting to add multiple identity columns to table '%1' using the "
                                                   "SELECT INTO statement.")
                                        .arg(d.selectInto.section('.', -1).remove('"'))};
                return;
            }
            // the column's name: IDENTITY(...) [AS] name, or name = IDENTITY(...)
            QString name;
            int after = nextSig(part, args);
            if (isWordAt(part, after, QLatin1StringView("AS")))
                after = nextSig(part, after);
            if (after >= 0 && part[after].leaf() && part[after].tok.text.trimmed().startsWith(QLatin1String("AS "))) {
                // "name = expr" already written "expr AS name", the alias one word
                const Seq alias = snippet(part[after].tok.text);
                int l = firstSig(alias);
                for (int x = l; x >= 0; x = nextSig(alias, x))
                    l = x;
                if (l >= 0 && isNamePart(alias[l]))
                    name = alias[l].tok.nameText();
            } else if (after >= 0 && isNamePart(part[after]) && !isKeyword(part[after])) {
                name = part[after].tok.nameText();
            }
            else if (before >= 0 && part[before].isOp(QLatin1StringView("=")) && prevSig(part, before) >= 0)
                name = part[prevSig(part, before)].tok.nameText();
            std::vector<QString> values;
            for (const QString &v : render(part[args].kids).split(QLatin1Char(',')))
                values.push_back(v.simplified().remove(QLatin1Char(' ')));
            bool seedOk = true, stepOk = true;
            if (values.size() == 3) {
                d.intoSeed = values[1].toLongLong(&seedOk);
                d.intoIncrement = values[2].toLongLong(&stepOk);
            }
            if (values.size() == 2 || !seedOk || !stepOk || name.isEmpty()) {
                *cx_.error = {values.size() == 2 || !seedOk || !stepOk ? 102 : 1038,
                              name.isEmpty() ? QStringLiteral("An object or column name is missing or empty. For SELECT "
                                                              "INTO statements, verify each column has a name.")
                                             : QStringLiteral("Incorrect syntax near 'IDENTITY'.")};
                return;
            }
            d.intoIdentity = name;
            part.erase(part.begin() + k, part.begin() + args + 1);
            part.insert(part.begin() + k, leafOf(T::Word, QStringLiteral("NULL")));
            // later statements of the text see the column as the identity it is
            const auto made = cx_.made.find(d.selectInto.section('.', -1).remove('"').toUpper());
            if (made != cx_.made.end())
                for (ColumnShape &c : *made)
                    if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                        c.identity = true, c.type = QStringLiteral("integer");
        }
    }

    // Later statements of the text write the table SELECT INTO makes by the
    // types of its query's columns, as the engine will declare them.
    void rememberSelectInto(const Seq &part, const QString &table)
    {
        const StatementTables tables(part, *cx_.shapes);
        const ExpressionTypes types(&tables);
        int k = nextSig(part, firstSig(part));
        if (isWordAt(part, k, QLatin1StringView("DISTINCT")) || isWordAt(part, k, QLatin1StringView("ALL")))
            k = nextSig(part, k);
        k = StatementTables::pastTop(part, k);
        CreatedTable out;
        out.name = table;
        for (int start = k; start >= 0 && start < int(part.size());) {
            int end = start;
            while (end < int(part.size()) && !part[end].is(T::Comma) && !part[end].isWord(QLatin1StringView("FROM")))
                ++end;
            std::vector<int> sig;
            for (int j = start; j < end; ++j)
                if (part[j].significant())
                    sig.push_back(j);
            if (sig.empty())
                return;
            if (part[sig.back()].isOp(QLatin1StringView("*"))) {
                QString from;
                if (sig.size() >= 3)
                    from = tables.tableOf(part[sig[sig.size() - 3]].tok.nameText());
                else
                    for (int f = end; f < int(part.size()); ++f)
                        if (part[f].isWord(QLatin1StringView("FROM"))) {
                            StatementTables::readTableRef(part, nextSig(part, f), &from, nullptr);
                            break;
                        }
                const auto *cols = from.isEmpty() ? nullptr : tables.shape(from);
                if (!cols)
                    return;
                out.columns.insert(out.columns.end(), cols->begin(), cols->end());
            } else {
                ColumnShape c;
                int valueFrom = sig.front(), valueTo = sig.back();
                if (sig.size() >= 3 && part[sig[1]].isOp(QLatin1StringView("=")) && isNamePart(part[sig[0]])) {
                    c.name = part[sig[0]].tok.nameText();
                    valueFrom = sig[2];
                } else if (sig.size() >= 3 && part[sig[sig.size() - 2]].isWord(QLatin1StringView("AS"))) {
                    c.name = part[sig.back()].tok.nameText();
                    valueTo = sig[sig.size() - 3];
                } else if (isNamePart(part[sig.back()])) {
                    c.name = part[sig.back()].tok.nameText();
                }
                if (c.name.isEmpty())
                    return;
                c.type = types.typeOf(part, valueFrom, valueTo).toLower();
                c.isDate = ExpressionTypes::isDate(c.type);
                if (const ColumnShape *src = tables.columnAt(part, valueFrom, valueTo))
                    c.identity = src->identity;
                out.columns.push_back(std::move(c));
            }
            if (end >= int(part.size()) || !part[end].is(T::Comma))
                break;
            start = end + 1;
        }
        if (!out.columns.empty())
            rememberTable(std::move(out));
    }

    // Later statements of the text see the table as made.
    void rememberTable(CreatedTable made)
    {
        cx_.made.insert(made.name, std::move(made.columns));
        if (cx_.withMade)
            return;
        const TableShapes *outer = cx_.shapes;
        Context *cx = &cx_;
        cx_.withMade = [cx, outer](const QString &t) -> const std::vector<ColumnShape> * {
            auto it = cx->made.constFind(t.toUpper());
            if (it != cx->made.constEnd())
                return &*it;
            return *outer ? (*outer)(t) : nullptr;
        };
        cx_.shapes = &cx_.withMade;
    }

    // A rule found an error SQL Server raises when it compiles the text.
    void takeError(DialectStatement &d)
    {
        if (cx_.error->number == 0)
            return;
        d = DialectStatement{};
        d.kind = DialectStatement::Fail;
        d.error = cx_.error->number;
        d.sql = cx_.error->message;
        *cx_.error = DialectError{};
    }

    // ALTER TABLE T ADD c varchar(n) ... : the new text column compares as
    // the schema's other text columns.
    static void collateAddedText(Seq &part)
    {
        // one ALTER TABLE ... ADD a statement (a list of columns split so): the last first
        for (int k = int(part.size()) - 1; k >= 0; --k)
            if (part[k].isWord(QLatin1StringView("ADD")))
                collateAddedText(part, k);
    }

    static void collateAddedText(Seq &part, int add)
    {
        int col = nextSig(part, add);
        if (isWordAt(part, col, QLatin1StringView("COLUMN")))
            col = nextSig(part, col);
        int type = nextSig(part, col);
        if (type < 0 || !part[type].is(T::Word))
            return;
        static const QSet<QString> text = {"CHAR", "VARCHAR", "NCHAR", "NVARCHAR", "TEXT", "NTEXT", "SYSNAME"};
        static const QSet<QString> dates = {"DATETIME", "SMALLDATETIME", "DATETIME2", "DATE"};
        const QString t = part[type].tok.text.toUpper();
        const char *collation = text.contains(t) ? " COLLATE SQLSRV" : dates.contains(t) ? " COLLATE SQLDATE" : nullptr;
        if (!collation)
            return;
        int after = nextSig(part, type);
        int at = (after >= 0 && part[after].group == Node::Paren) ? after : type;
        QString added = QString::fromLatin1(collation);
        // a sized text column gets its length check, as CREATE TABLE gives it
        bool sized = false;
        const int n = at == after ? render(part[after].kids).trimmed().toInt(&sized) : 0;
        if (text.contains(t) && sized && n > 0)
            added += QStringLiteral(" CONSTRAINT %1 CHECK (length(%2) <= %3)")
                         .arg(quoteName("CK_LEN_" + part[col].tok.nameText()), render(part, size_t(col), size_t(col) + 1).trimmed())
                         .arg(n);
        part.insert(part.begin() + at + 1, leafOf(T::Word, added));
    }

    int skipSemicolons(int i)
    {
        while (i >= 0 && s_[i].is(T::Semicolon))
            i = nextSig(s_, i);
        return i;
    }

    // Parses one statement at i into out; returns the next statement's index.
    int parseOne(int i, std::vector<DialectStatement> &out)
    {
        if (cx_.tries == 0)
            return parseStatement(i, out);
        const size_t before = out.size();
        i = skipSemicolons(i);
        const int line = i < 0 ? 0 : lineAt(i);
        const int next = parseStatement(i, out);
        for (size_t k = before; k < out.size(); ++k)
            out[k].line = line;
        return next;
    }

    // The line of the batch node i starts on (1 for the first).
    int lineAt(int i)
    {
        if (i < lineIndex_)
            lineIndex_ = 0, lineCount_ = 1;
        lineCount_ += int(render(s_, size_t(lineIndex_), size_t(i)).count(QLatin1Char('\n')));
        lineIndex_ = i;
        return lineCount_;
    }
    int lineIndex_ = 0;
    int lineCount_ = 1;

    // BEGIN TRY (TRY at t) ... END TRY BEGIN CATCH ... END CATCH.
    int parseTry(int t, std::vector<DialectStatement> &out)
    {
        DialectStatement d;
        d.kind = DialectStatement::Try;
        ++cx_.tries;
        const int afterTry = blockUntil(skipSemicolons(nextSig(s_, t)), "TRY", d.thenPart);
        int c = afterTry;
        if (c >= 0 && isWordAt(s_, c, QLatin1StringView("BEGIN")) && isWordAt(s_, nextSig(s_, c), QLatin1StringView("CATCH"))) {
            c = blockUntil(skipSemicolons(nextSig(s_, nextSig(s_, c))), "CATCH", d.elsePart);
            --cx_.tries;
            out.push_back(std::move(d));
            return skipSemicolons(c);
        }
        --cx_.tries;
        out.push_back(syntaxError(c >= 0 ? s_[c].tok.text : QStringLiteral("TRY")));
        return -1;
    }

    // Statements from k up to END <word>; the index past it (-1 at the end).
    int blockUntil(int k, const char *word, std::vector<DialectStatement> &out)
    {
        const QLatin1StringView w{word};
        while (k >= 0 && !(s_[k].isWord(QLatin1StringView("END")) && isWordAt(s_, nextSig(s_, k), w))) {
            if (s_[k].isWord(QLatin1StringView("END"))) {
                out.push_back(syntaxError(QStringLiteral("END")));
                return -1;
            }
            k = skipSemicolons(parseOne(k, out));
        }
        if (k < 0) {
            out.push_back(syntaxError(QString::fromLatin1(word)));
            return -1;
        }
        return skipSemicolons(nextSig(s_, nextSig(s_, k)));
    }

    int parseStatement(int i, std::vector<DialectStatement> &out)
    {
        i = skipSemicolons(i);
        if (i < 0)
            return -1;
        const Node &n = s_[i];
        if (n.isWord(QLatin1StringView("BEGIN"))) {
            int t = nextSig(s_, i);
            if (isWordAt(s_, t, QLatin1StringView("TRAN")) || isWordAt(s_, t, QLatin1StringView("TRANSACTION"))) {
                DialectStatement d;
                d.kind = DialectStatement::BeginTrans;
                d.sql = tranName(t);
                out.push_back(std::move(d));
                return afterTranName(t);
            }
            if (isWordAt(s_, t, QLatin1StringView("TRY")))
                return parseTry(t, out);
            // BEGIN ... END block: at least one statement, and its END (a
            // script written for SQLite, BEGIN; ... COMMIT;, is refused whole)
            int k = skipSemicolons(t);
            if (k >= 0 && s_[k].isWord(QLatin1StringView("END"))) {
                out.push_back(syntaxError(QStringLiteral("END")));
                return -1;
            }
            while (k >= 0 && !s_[k].isWord(QLatin1StringView("END")))
                k = skipSemicolons(parseOne(k, out));  // "stmt; END" ends the block too
            if (k < 0) {
                int last = -1;
                for (int j = int(s_.size()) - 1; j >= 0 && last < 0; --j)
                    if (s_[j].significant())
                        last = j;
                out.push_back(syntaxError(last < 0                         ? QStringLiteral("BEGIN")
                                          : s_[last].group == Node::Paren ? QStringLiteral(")")
                                                                          : s_[last].tok.text));
                return -1;
            }
            return nextSig(s_, k);
        }
        if (n.isWord(QLatin1StringView("COMMIT")) || n.isWord(QLatin1StringView("ROLLBACK"))) {
            DialectStatement d;
            d.kind = n.isWord(QLatin1StringView("COMMIT")) ? DialectStatement::CommitTrans : DialectStatement::RollbackTrans;
            out.push_back(d);
            int t = nextSig(s_, i);
            if (isWordAt(s_, t, QLatin1StringView("TRAN")) || isWordAt(s_, t, QLatin1StringView("TRANSACTION"))
                || isWordAt(s_, t, QLatin1StringView("WORK"))) {
                out.back().sql = tranName(t);
                return afterTranName(t);
            }
            return skipSemicolons(t);
        }
        if (n.isWord(QLatin1StringView("IF")) || n.isWord(QLatin1StringView("WHILE")))
            return parseIf(i, out);
        if ((labels_ && isLabel(i))
            || (n.is(T::Word) && n.tok.text.size() == 4 && n.tok.text[0].toUpper() == QLatin1Char('G')
                && n.isWord(QLatin1StringView("GOTO")))) {
            const bool label = isLabel(i);
            const int name = label ? i : nextSig(s_, i);
            if (name < 0 || !s_[name].is(T::Word)) {
                out.push_back(syntaxError(name < 0 ? n.tok.text : s_[name].tok.text));
                return -1;
            }
            DialectStatement d;
            d.kind = label ? DialectStatement::Label : DialectStatement::Goto;
            d.sql = s_[name].tok.text.toUpper();
            if (label)
                labelNames_.insert(d.sql);
            else
                gotos_ << d.sql;
            out.push_back(std::move(d));
            return skipSemicolons(nextSig(s_, label ? nextSig(s_, i) : name));
        }
        if (n.isWord(QLatin1StringView("MERGE")))
            return parseMerge(i, out);
        if (n.isWord(QLatin1StringView("BREAK")) || n.isWord(QLatin1StringView("CONTINUE"))
            || n.isWord(QLatin1StringView("RETURN"))) {
            DialectStatement d;
            d.kind = n.isWord(QLatin1StringView("BREAK"))      ? DialectStatement::Break
                     : n.isWord(QLatin1StringView("CONTINUE")) ? DialectStatement::Continue
                                                               : DialectStatement::Return;
            if (d.kind == DialectStatement::Return) {
                // RETURN n: the procedure's status, a query of the engine's
                const int v = nextSig(s_, i);
                StmtState st;
                st.first = "RETURN";
                if (cx_.procedureBody && v >= 0 && !s_[v].is(T::Semicolon) && !startsStatement(s_, v, st) && !isLabel(v)) {
                    const int end = plainEnd(i);
                    out.push_back(plain(i, end));
                    return end < int(s_.size()) ? skipSemicolons(end) : -1;
                }
            }
            if (d.kind != DialectStatement::Return && cx_.loops == 0) {
                d.kind = DialectStatement::Fail;
                d.error = n.isWord(QLatin1StringView("BREAK")) ? 135 : 136;
                d.sql = QStringLiteral("Cannot use a %1 statement outside the scope of a WHILE statement.")
                            .arg(n.tok.text.toUpper());
            }
            // RETURN expr: a value only a procedure can return
            const int v = nextSig(s_, i);
            if (d.kind == DialectStatement::Return && v >= 0 && !s_[v].is(T::Semicolon)
                && !(s_[v].is(T::Word) && (startWords().contains(s_[v].tok.text.toUpper()) || s_[v].isWord(QLatin1StringView("ELSE"))))) {
                d.kind = DialectStatement::Fail;
                d.error = 178;
                d.sql = QStringLiteral("A RETURN statement with a return value cannot be used in this context.");
            }
            out.push_back(std::move(d));
            return skipSemicolons(nextSig(s_, i));
        }
        if (isCursorStatement(s_, i))
            return parseCursor(i, out);
        if (n.is(T::Word) && !n.tok.text.isEmpty()
            && (n.tok.text[0].toUpper() == QLatin1Char('C') || n.tok.text[0].toUpper() == QLatin1Char('A'))
            && (n.isWord(QLatin1StringView("CREATE")) || n.isWord(QLatin1StringView("ALTER")))) {
            DialectStatement proc;
            if (readProcedure(s_, i, proc)) {
                out.push_back(std::move(proc));
                return -1;  // the rest of the batch is its body
            }
        }
        TsqlTrigger trigger;
        const bool alter = n.isWord(QLatin1StringView("ALTER")) && isWordAt(s_, nextSig(s_, i), QLatin1StringView("TRIGGER"));
        if (alter)
            s_[i].tok.text = QStringLiteral("CREATE");  // ALTER TRIGGER: made afresh
        if (readTsqlTrigger(s_, i, &trigger)) {
            if (alter) {
                DialectStatement drop;
                drop.changesSchema = true;
                drop.sql = dropTriggerText(snippet("DROP TRIGGER " + quoteName(trigger.name)));
                out.push_back(drop);
            }
            out.push_back(tsqlTrigger(trigger));
            return -1;
        }
        if (alter)
            s_[i].tok.text = QStringLiteral("ALTER");
        if (n.isWord(QLatin1StringView("ALTER")) && isWordAt(s_, nextSig(s_, i), QLatin1StringView("VIEW"))) {
            int end = plainEnd(i);
            int name = nextSig(s_, nextSig(s_, i));
            int as = name;
            while (as >= 0 && as < end && !s_[as].isWord(QLatin1StringView("AS")))
                as = nextSig(s_, as);
            if (name >= 0 && as > name) {
                Seq nameSeq = trimmedSeq(s_, size_t(name), size_t(as));
                applyRules(nameSeq, cx_);
                DialectStatement drop;
                drop.sql = "DROP VIEW IF EXISTS " + render(nameSeq).trimmed();
                drop.changesSchema = true;
                out.push_back(drop);
                s_[i].tok.text = "CREATE";
            }
            out.push_back(plain(i, end));
            return end < int(s_.size()) ? end : -1;
        }
        int end = plainEnd(i);
        if (n.isWord(QLatin1StringView("INSERT")) && end < int(s_.size())
            && (s_[end].isWord(QLatin1StringView("EXEC")) || s_[end].isWord(QLatin1StringView("EXECUTE"))))
            return insertExec(i, end, out);
        DialectStatement d = plain(i, end);
        if (d.kind != DialectStatement::Noop || !d.sql.isEmpty())
            out.push_back(std::move(d));
        else
            out.push_back(std::move(d));
        if (!reseed_.isEmpty()) {
            DialectStatement reseed;
            reseed.sql = std::exchange(reseed_, QString());
            out.push_back(std::move(reseed));
        }
        return end < int(s_.size()) ? end : -1;
    }

    // DECLARE c CURSOR ... FOR query, OPEN, FETCH, CLOSE, DEALLOCATE: the
    // query adapted as a SELECT of its own, FETCH ... INTO as the query
    // that sets the variables.
    int parseCursor(int i, std::vector<DialectStatement> &out)
    {
        const int end = plainEnd(i);
        const int next = end < int(s_.size()) ? end : -1;
        const Seq part = trimmedSeq(s_, size_t(i), size_t(end));
        DialectStatement d;
        d.kind = DialectStatement::Cursor;
        CursorTexts texts;
        if (!readCursorStatement(part, cx_.variables, &d.cursor, &texts, *cx_.error)) {
            takeError(d);
            out.push_back(std::move(d));
            return next;
        }
        if (d.cursor.op == CursorStep::Declare) {
            cx_.cursors = true;
            DialectStatement q = plain(i + texts.queryFrom, i + texts.queryTo);
            if (q.kind == DialectStatement::Fail) {
                out.push_back(std::move(q));
                return next;
            }
            d.sql = q.sql;
            // the values they have now are the ones the query reads at OPEN
            d.variables = variablesIn(s_, i + texts.queryFrom, i + texts.queryTo);
        }
        auto adapted = [&](const QString &text) {
            Seq a = snippet(text);
            if (cx_.usesVariables)
                variableReferences(a, cx_.variables, *cx_.error);
            expressionRules(a, cx_);
            applyRules(a, cx_);
            return render(a).trimmed();
        };
        if (!texts.assign.isEmpty())
            d.sql = adapted(texts.assign);
        if (!texts.offset.isEmpty())
            d.cursor.offset = adapted(texts.offset);
        takeError(d);
        out.push_back(std::move(d));
        return next;
    }

    // The name after BEGIN / COMMIT / ROLLBACK TRAN at t, or empty.
    QString tranName(int t)
    {
        const int k = nextSig(s_, t);
        StmtState st;
        st.first = "BEGIN";
        if (k >= 0 && (s_[k].is(T::Word) || s_[k].is(T::Name)) && !startsStatement(s_, k, st))
            return s_[k].tok.nameText();
        return QString();
    }

    // OUTPUT INTO, or the old values of an UPDATE: a temporary trigger writes
    // every row the statement writes into the target (or into rows it then
    // returns), and goes when the statement ends.
    QString outputTriggerText(const OutputClause &output, DialectStatement &d)
    {
        QString target = output.into;
        QString made;
        if (target.isEmpty()) {
            const int n = int(output.names.size());
            QStringList cols;
            for (int c = 1; c <= n; ++c)
                cols << QStringLiteral("c%1").arg(c);
            made = QStringLiteral("DROP TABLE IF EXISTS temp.\"#qv_output\"; CREATE TEMP TABLE \"#qv_output\" (%1); ")
                       .arg(cols.join(", "));
            target = QStringLiteral("#qv_output");
        }
        std::vector<DialectStatement> insert;
        Seq work = snippet("INSERT INTO " + target + " SELECT " + output.triggerList);
        StatementParser(work, cx_).parseAll(insert);
        if (insert.size() != 1 || insert[0].kind != DialectStatement::Sql) {
            if (!insert.empty() && insert[0].kind == DialectStatement::Fail) {
                cx_.error->number = insert[0].error;
                cx_.error->message = insert[0].sql;
            }
            return {};
        }
        Seq table = snippet(output.table);
        applyRules(table, cx_);
        d.cleanup = QStringLiteral("DROP TRIGGER IF EXISTS temp.qv_output");
        if (!made.isEmpty())
            d.cleanup += QStringLiteral("; DROP TABLE IF EXISTS temp.\"#qv_output\"");
        return made
               + QStringLiteral("DROP TRIGGER IF EXISTS temp.qv_output; CREATE TEMP TRIGGER qv_output AFTER %1 ON %2 BEGIN %3; END; ")
                     .arg(output.event, render(table).trimmed(), insert[0].sql);
    }

    // INSERT [INTO] t [(columns)] EXEC ...: the call, and the INSERT that
    // reads the rows of its results (the engine keeps them in "#qv_exec").
    int insertExec(int i, int exec, std::vector<DialectStatement> &out)
    {
        const int end = plainEnd(exec);
        DialectStatement call = plain(exec, end);
        if (call.kind == DialectStatement::Exec) {
            Seq work = snippet(render(s_, size_t(i), size_t(exec)).trimmed() + QStringLiteral(" SELECT * FROM \"#qv_exec\""));
            StatementParser(work, cx_).parseAll(call.thenPart);
        } else if (call.kind != DialectStatement::Fail) {
            call = syntaxError(s_[exec].tok.text);
        }
        out.push_back(std::move(call));
        return end < int(s_.size()) ? end : -1;
    }

    // MERGE ...; : the statements that do its work, each adapted as written.
    int parseMerge(int i, std::vector<DialectStatement> &out)
    {
        int semi = i;
        while (semi < int(s_.size()) && !s_[semi].is(T::Semicolon))
            ++semi;
        DialectStatement d;
        d.kind = DialectStatement::Fail;
        if (semi == int(s_.size())) {
            d.error = 10713;
            d.sql = QStringLiteral("A MERGE statement must be terminated by a semi-colon (;).");
            out.push_back(std::move(d));
            return -1;
        }
        const QString text = mergeText(trimmedSeq(s_, size_t(i), size_t(semi)), *cx_.error);
        if (cx_.error->number != 0) {
            takeError(d);
            out.push_back(std::move(d));
        } else {
            Seq work = snippet(text);
            DialectStatement merge;
            merge.kind = DialectStatement::Atomic;
            StatementParser(work, cx_).parseAll(merge.thenPart);
            for (DialectStatement &part : merge.thenPart)
                part.uncounted = !part.selectInto.isEmpty();  // the rows kept aside to insert
            out.push_back(std::move(merge));
        }
        return skipSemicolons(nextSig(s_, semi));
    }

    int afterTranName(int t)
    {
        int k = nextSig(s_, t);
        StmtState st;
        st.first = "BEGIN";
        if (k >= 0 && (s_[k].is(T::Word) || s_[k].is(T::Variable)) && !startsStatement(s_, k, st))
            k = nextSig(s_, k);
        return skipSemicolons(k);
    }

    // A syntax error SQL Server raises before running any of the text.
    static DialectStatement syntaxError(const QString &near)
    {
        DialectStatement d;
        d.kind = DialectStatement::Fail;
        d.error = 102;
        d.sql = QStringLiteral("Incorrect syntax near '%1'.").arg(near);
        return d;
    }

    int parseIf(int i, std::vector<DialectStatement> &out)
    {
        int c = nextSig(s_, i);
        int k = c;
        while (k >= 0 && !(s_[k].is(T::Word) && startWords().contains(s_[k].tok.text.toUpper())))
            k = nextSig(s_, k);
        if (c < 0 || c == k) {
            // IF at the end of the text, or IF with no condition
            out.push_back(syntaxError(c < 0 ? s_[i].tok.text : s_[c].tok.text));
            return c < 0 ? -1 : nextSig(s_, c);
        }
        DialectStatement d;
        d.kind = s_[i].isWord(QLatin1StringView("WHILE")) ? DialectStatement::While : DialectStatement::If;
        Seq cond = trimmedSeq(s_, size_t(c), k < 0 ? s_.size() : size_t(k));
        if (cx_.usesVariables)
            variableReferences(cond, cx_.variables, *cx_.error);
        formsRule(cond, *cx_.error);
        expressionRules(cond, cx_);
        applyRules(cond, cx_, false, true);
        d.sql = "SELECT CASE WHEN " + render(cond).trimmed() + " THEN 1 ELSE 0 END";
        takeError(d);
        if (k < 0) {
            // a condition with no statement after it
            const Node &last = cond.back();
            out.push_back(syntaxError(last.leaf() ? last.tok.text : last.close.text));
            return -1;
        }
        if (d.kind == DialectStatement::While) {
            ++cx_.loops;
            k = parseOne(k, d.thenPart);
            --cx_.loops;
            out.push_back(std::move(d));
            return k;
        }
        k = parseOne(k, d.thenPart);
        k = skipSemicolons(k);
        if (k >= 0 && s_[k].isWord(QLatin1StringView("ELSE"))) {
            const int e = nextSig(s_, k);
            if (e < 0) {
                out.push_back(syntaxError(s_[k].tok.text));
                return -1;
            }
            k = parseOne(e, d.elsePart);
        }
        out.push_back(std::move(d));
        return k;
    }

    Seq &s_;
    Context &cx_;
    QString reseed_;  // a TRUNCATE's identity count to put back, the statement after it
};

} // namespace

namespace dialect::adaptation {

// Deepest nesting of parentheses and CASE ... END.
int nestingOf(const std::vector<SqlToken> &toks)
{
    int depth = 0, deepest = 0;
    for (const SqlToken &t : toks) {
        if (t.kind == T::LParen || t.isWord(QLatin1StringView("CASE")))
            deepest = std::max(deepest, ++depth);
        else if (t.kind == T::RParen || t.isWord(QLatin1StringView("END")))
            depth = std::max(0, depth - 1);
    }
    return deepest;
}

// Splits at lines holding only GO.
QStringList splitGo(const QString &text)
{
    if (!ContainsIgnoreCase(text, QLatin1String("go")))
        return {text};
    // Each batch is its lines, every one ended by a line feed (the last
    // one too), cut from the text at once: a script of one batch is not
    // copied line by line.
    QStringList out;
    const QStringView all(text);
    qsizetype batch = 0, line = 0;
    bool lastIsGo = false;
    for (;;) {
        const qsizetype feed = text.indexOf(QLatin1Char('\n'), line);
        const qsizetype end = feed < 0 ? text.size() : feed;
        lastIsGo = all.mid(line, end - line).trimmed().compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0;
        if (lastIsGo) {
            out << text.mid(batch, line - batch);
            batch = feed < 0 ? text.size() : feed + 1;
        }
        if (feed < 0)
            break;
        line = feed + 1;
    }
    out << (lastIsGo ? QString() : text.mid(batch) + QLatin1Char('\n'));
    return out;
}

void parseStatements(Seq &s, Context &cx, std::vector<DialectStatement> &out)
{
    StatementParser(s, cx).parseAll(out);
}

} // namespace dialect::adaptation

} // namespace ado
