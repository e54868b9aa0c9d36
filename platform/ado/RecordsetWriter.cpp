/*
 * Builds and runs the SQL statement that carries a recordset's pending edit or delete to the
 * database. WriteBack and DeleteRow first settle the target table, from the source text or else
 * from the base tables of the columns, and fail the connection when there is none. New values come
 * from the edit buffer, while the WHERE clause uses the row as last stored, so the old row is
 * still found when its key is edited. Both need an open connection in the recordset, and an update
 * or delete needs a position on a row.
 */
#include "platform/ado/RecordsetWriter.h"

#include <QRegularExpression>

namespace ado::detail {

namespace {

// Words of a query outside literals, comments and parentheses' contents;
// a bracketed or quoted name is one word.
struct Word {
    QString text;
    // Parentheses open around the word; a parenthesis itself carries the depth outside it.
    int depth = 0;
};

// One pass from left to right, each branch moving past what it has read. Words inside parentheses
// are returned too, with a depth above 0, so the caller must filter on depth. "SELECT a FROM
// dbo.[My T] WHERE x = 'it''s'" gives SELECT, a, FROM, dbo.[My T], WHERE, x, = and a single quote
// mark.
std::vector<Word> wordsOf(const QString &sql)
{
    std::vector<Word> out;
    int depth = 0;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto isNameChar = [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#')
               || c == QLatin1Char('$');
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('\'')) {
            ++i;
            while (i < n) {
                if (sql[i] == QLatin1Char('\'')) {
                    // A doubled quote is part of the literal, so the scan goes on; stopping here
                    // would read the rest of the literal as words.
                    if (i + 1 < n && sql[i + 1] == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            // The literal's place is kept but not its text, so a FROM or a comma inside it cannot
            // be taken for syntax.
            out.push_back({QStringLiteral("'"), depth});
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char('(')) {
            out.push_back({QStringLiteral("("), depth});
            ++depth;
            ++i;
        } else if (c == QLatin1Char(')')) {
            // A stray closing parenthesis leaves the depth at 0, as a negative one would hide
            // later words from the tests for depth 0.
            if (depth > 0)
                --depth;
            out.push_back({QStringLiteral(")"), depth});
            ++i;
        } else if (c == QLatin1Char('[') || c == QLatin1Char('"') || isNameChar(c)) {
            // A dotted name, each part plain, bracketed or quoted.
            const qsizetype from = i;
            while (i < n) {
                if (sql[i] == QLatin1Char('[')) {
                    // Spaces and dots up to the bracket belong to the name; without a closing
                    // bracket the name takes the rest of the text.
                    const qsizetype end = sql.indexOf(QLatin1Char(']'), i + 1);
                    i = end < 0 ? n : end + 1;
                } else if (sql[i] == QLatin1Char('"')) {
                    const qsizetype end = sql.indexOf(QLatin1Char('"'), i + 1);
                    i = end < 0 ? n : end + 1;
                } else if (isNameChar(sql[i]) || sql[i] == QLatin1Char('.')) {
                    ++i;
                } else {
                    break;
                }
            }
            out.push_back({sql.mid(from, i - from), depth});
        } else {
            out.push_back({QString(c), depth});
            ++i;
        }
    }
    return out;
}

bool is(const Word &w, const char *keyword)
{
    return w.text.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

// Plain ASCII names stay as they are; others are bracketed with each closing bracket doubled, so
// Unit Price becomes [Unit Price] and a]b becomes [a]]b].
QString nameOf(const QString &column)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (plain.match(column).hasMatch())
        return column;
    return QLatin1Char('[') + QString(column).replace(QLatin1Char(']'), QLatin1String("]]")) + QLatin1Char(']');
}

// The last part of a dotted name, without brackets or quotes.
QString bareName(const QString &name)
{
    QString last = name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        last = name.mid(dot + 1);
    if (last.size() >= 2 && ((last.startsWith(QLatin1Char('[')) && last.endsWith(QLatin1Char(']')))
                             || (last.startsWith(QLatin1Char('"')) && last.endsWith(QLatin1Char('"')))))
        last = last.mid(1, last.size() - 2);
    return last;
}

// The name in the source text wins, as it keeps its owner prefix and quoting. Otherwise the
// columns that name a base table must agree on one, ignoring case; an empty result means the row
// cannot be written.
QString targetOf(const RecordsetImpl &r)
{
    QString table = SingleTableOf(r.source);
    if (!table.isEmpty())
        return table;
    QString base;
    for (const ColumnInfo &c : r.columns) {
        if (c.baseTable.isEmpty())
            continue;
        if (base.isEmpty())
            base = c.baseTable;
        else if (base.compare(c.baseTable, Qt::CaseInsensitive) != 0)
            return QString();
    }
    return base.isEmpty() ? QString() : nameOf(base);
}

// The base column is preferred because an alias is unknown to the table: for "Qty AS Amount" the
// statement must name Qty.
QString columnName(const ColumnInfo &c)
{
    return nameOf(c.baseColumn.isEmpty() ? c.name : c.baseColumn);
}

// Whether the target is a view. Writes on a view go through its triggers,
// which report no affected rows, so the count proves nothing there.
bool isView(Engine &engine, const QString &target)
{
    const QString bare = bareName(target);
    try {
        // The third restriction is the table name; catalog and schema are left open.
        const ResultSet rs = engine.openSchema(adSchemaTables, {QVariant(), QVariant(), bare});
        int nameCol = -1, typeCol = -1;
        for (size_t i = 0; i < rs.columns.size(); ++i) {
            if (rs.columns[i].name.compare(QLatin1String("TABLE_NAME"), Qt::CaseInsensitive) == 0)
                nameCol = static_cast<int>(i);
            if (rs.columns[i].name.compare(QLatin1String("TABLE_TYPE"), Qt::CaseInsensitive) == 0)
                typeCol = static_cast<int>(i);
        }
        if (nameCol < 0 || typeCol < 0)
            return true;
        for (const auto &row : rs.rows)
            if (row[static_cast<size_t>(nameCol)].toString().trimmed().compare(bare, Qt::CaseInsensitive) == 0)
                return row[static_cast<size_t>(typeCol)].toString().contains(QLatin1String("VIEW"),
                                                                              Qt::CaseInsensitive);
        return true;
    } catch (const EngineFailure &) {
        return true;  // unknown: treated as a view, no count check
    }
}

QString whereOf(const RecordsetImpl &r, Engine &engine)
{
    const auto &orig = r.rows[static_cast<size_t>(r.pos)];
    std::vector<size_t> keys;
    for (size_t i = 0; i < r.columns.size(); ++i)
        if (r.columns[i].isKey)
            keys.push_back(i);
    if (keys.empty()) {
        // The engine is asked only when no column of the result is marked as a key.
        const QStringList named = engine.primaryKey(bareName(targetOf(r)));
        for (const QString &k : named)
            if (const int i = r.indexOf(k); i >= 0)
                keys.push_back(static_cast<size_t>(i));
    }
    if (keys.empty()) {
        // No key known: the row is found by every column that compares
        // exactly (not floating point, dates, long or binary values).
        for (size_t i = 0; i < r.columns.size(); ++i) {
            const int t = r.columns[i].type;
            if (t != adLongVarChar && t != adLongVarWChar && t != adLongVarBinary && t != adVarBinary
                && t != adBinary && t != adSingle && t != adDouble && t != adDate && t != adDBDate
                && t != adDBTime && t != adDBTimeStamp)
                keys.push_back(i);
        }
    }
    QStringList terms;
    for (size_t i : keys) {
        const ColumnInfo &c = r.columns[i];
        // In SQL a comparison with NULL by "=" is never true, so a null value needs its own test.
        if (orig[i].isNull())
            terms << columnName(c) + QStringLiteral(" IS NULL");
        else
            terms << columnName(c) + QStringLiteral(" = ") + engine.sqlLiteral(orig[i], c.type);
    }
    return terms.join(QStringLiteral(" AND "));
}

[[noreturn]] void insufficientBaseInfo(ConnectionImpl &c)
{
    EngineError e;
    e.number = adoerr::E_Fail;
    e.description = QStringLiteral("Insufficient base table information for updating or refreshing.");
    c.fail(EngineFailure(e));
}

void runChecked(RecordsetImpl &r, const QString &target, const QString &sql, bool checkCount)
{
    ConnectionImpl &c = *r.conn;
    Engine &engine = *c.engine;
    // Starts at -1 so that a count the engine does not set is not mistaken for zero rows.
    long affected = -1;
    c.run([&] { engine.execute(sql, &affected); });
    // The schema lookup in isView comes last, so it costs nothing unless a checked write reports 0
    // rows.
    if (checkCount && affected == 0 && !isView(engine, target)) {
        EngineError e;
        e.number = adoerr::RowNotFound;
        e.description = MessageFor(adoerr::RowNotFound);
        c.fail(EngineFailure(e));
    }
}

} // namespace

QString SingleTableOf(const QString &sql)
{
    const std::vector<Word> w = wordsOf(sql);
    if (w.size() == 1 && w[0].text != QLatin1String("("))
        return w[0].text;  // a bare table name
    if (w.empty() || !is(w[0], "SELECT"))
        return QString();
    size_t i = 0;
    // Only a FROM at depth 0 counts: in "SELECT (SELECT MAX(b) FROM U) FROM T" the one before U
    // has depth 1 and T is found.
    while (i < w.size() && !(w[i].depth == 0 && is(w[i], "FROM")))
        ++i;
    if (i + 1 >= w.size())
        return QString();
    const QString table = w[i + 1].text;
    if (table == QLatin1String("(") || table == QLatin1String("'"))
        return QString();
    for (size_t j = i + 2; j < w.size(); ++j) {
        const Word &x = w[j];
        // Commas inside table hints or a subquery do not add a table.
        if (x.depth > 0)
            continue;
        // The table list ends here; going on, the comma of "ORDER BY a, b" would look like a
        // second table.
        if (is(x, "WHERE") || is(x, "ORDER") || is(x, "GROUP") || is(x, "HAVING") || is(x, ";"))
            break;
        if (is(x, ",") || is(x, "JOIN") || is(x, "UNION") || is(x, "INNER") || is(x, "LEFT")
            || is(x, "RIGHT") || is(x, "FULL") || is(x, "CROSS") || is(x, "OUTER"))
            return QString();
    }
    return table;
}

void WriteBack(RecordsetImpl &r)
{
    ConnectionImpl &c = *r.conn;
    c.begin();
    const QString target = targetOf(r);
    if (target.isEmpty())
        insufficientBaseInfo(c);
    Engine &engine = *c.engine;
    QStringList names, values;
    for (size_t i = 0; i < r.columns.size(); ++i) {
        // Unchanged columns are left out, so on an INSERT the database fills them itself.
        if (!r.changed[i])
            continue;
        names << columnName(r.columns[i]);
        values << engine.sqlLiteral(r.buffer[i], r.columns[i].type);
    }
    if (r.editMode == adEditAdd) {
        // An INSERT cannot have an empty column list, hence the form for a row with no value set.
        const QString sql = names.isEmpty()
                                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(target)
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(target, names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
        runChecked(r, target, sql, false);
        return;
    }
    // No column changed, so there is nothing to send; an UPDATE needs at least one assignment.
    if (names.isEmpty())
        return;
    QStringList sets;
    for (qsizetype i = 0; i < names.size(); ++i)
        sets << names[i] + QStringLiteral(" = ") + values[i];
    // The strings go into one arg call, which replaces all places in a single pass; with chained
    // calls a value containing "%3" would itself be filled in.
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                            .arg(target, sets.join(QStringLiteral(", ")), whereOf(r, engine));
    runChecked(r, target, sql, true);
}

void DeleteRow(RecordsetImpl &r)
{
    ConnectionImpl &c = *r.conn;
    c.begin();
    const QString target = targetOf(r);
    if (target.isEmpty())
        insufficientBaseInfo(c);
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(target, whereOf(r, *c.engine));
    // With the count checked, a row that no longer matches its stored values fails as not found.
    runChecked(r, target, sql, true);
}

} // namespace ado::detail
