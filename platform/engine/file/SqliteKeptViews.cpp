#include "platform/engine/file/SqliteKeptViews.h"

#include "platform/engine/file/SqliteCalls.h"
#include "platform/sqltext/SqlTokenizer.h"

#include <QSet>
#include <QStringList>
#include <sqlite3.h>

#include <atomic>
#include <vector>

namespace ado {

namespace kept_views {

using Tok = SqlTokenView;

QString text(sqlite3_stmt *st, int c)
{
    const auto *t = sqlite3_column_text(st, c);
    return t ? QString::fromUtf8(reinterpret_cast<const char *>(t), sqlite3_column_bytes(st, c)) : QString();
}

// Rows of a query without parameters, as texts.
std::vector<QStringList> query(sqlite3 *db, const char *sql)
{
    std::vector<QStringList> out;
    sqlite3_stmt *st = nullptr;
    // A statement refused reads as no rows; a read that fails part-way is
    // an error, never fewer rows (a view missed would read without its
    // pending rows).
    int rc = sqlite::Prepare(db, sql, -1, &st);
    if (rc == SQLITE_OK && st)
        while ((rc = sqlite::Step(st)) == SQLITE_ROW) {
            QStringList r;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                r << text(st, c);
            out.push_back(r);
        }
    else if (rc != SQLITE_OK && !sqlite::FileFailure(rc))
        rc = SQLITE_DONE;
    sqlite::FinishRead(db, st, rc);
    return out;
}

bool isWord(const Tok &t, QLatin1StringView w)
{
    return t.kind == SqlToken::Word && t.text.compare(w, Qt::CaseInsensitive) == 0;
}

QString nameOf(const Tok &t)
{
    if (t.kind == SqlToken::Name && t.text.size() >= 2)
        return t.text.mid(1, t.text.size() - 2).toString().replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return t.text.toString();
}

bool isNameTok(const Tok &t) { return t.kind == SqlToken::Word || t.kind == SqlToken::Name; }

QString quoted(const QString &name) { return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"'); }

// Words that may follow a source of a FROM clause and are not its alias.
bool endsSource(const Tok &t)
{
    static const QSet<QString> words = {
        QStringLiteral("AS"),     QStringLiteral("WHERE"),     QStringLiteral("GROUP"),   QStringLiteral("ORDER"),
        QStringLiteral("HAVING"), QStringLiteral("LIMIT"),     QStringLiteral("OFFSET"),  QStringLiteral("JOIN"),
        QStringLiteral("INNER"),  QStringLiteral("LEFT"),      QStringLiteral("RIGHT"),   QStringLiteral("FULL"),
        QStringLiteral("CROSS"),  QStringLiteral("NATURAL"),   QStringLiteral("OUTER"),   QStringLiteral("ON"),
        QStringLiteral("USING"),  QStringLiteral("UNION"),     QStringLiteral("EXCEPT"),  QStringLiteral("INTERSECT"),
        QStringLiteral("WINDOW"), QStringLiteral("INDEXED"),   QStringLiteral("NOT"),     QStringLiteral("RETURNING")};
    return t.kind == SqlToken::Word && words.contains(t.text.toString().toUpper());
}

// Words after which a FROM clause's list is over, at its own depth.
bool endsFrom(const Tok &t)
{
    static const QSet<QString> words = {
        QStringLiteral("WHERE"),  QStringLiteral("GROUP"),     QStringLiteral("ORDER"),  QStringLiteral("HAVING"),
        QStringLiteral("LIMIT"),  QStringLiteral("WINDOW"),    QStringLiteral("UNION"),  QStringLiteral("EXCEPT"),
        QStringLiteral("INTERSECT"), QStringLiteral("SELECT"), QStringLiteral("VALUES")};
    return t.kind == SqlToken::Word && words.contains(t.text.toString().toUpper());
}

// Whether the statement in [from, to) only reads: its first word (past
// EXPLAIN [QUERY PLAN]) is SELECT, WITH or VALUES and no word of its own
// level writes (WITH ... DELETE, INSERT ... SELECT).
bool onlyReads(const std::vector<Tok> &t, size_t from, size_t to)
{
    int depth = 0;
    bool first = true;
    for (size_t i = from; i < to; ++i) {
        const Tok &k = t[i];
        if (k.kind == SqlToken::LParen)
            ++depth;
        else if (k.kind == SqlToken::RParen)
            --depth;
        if (k.kind == SqlToken::Space || k.kind == SqlToken::Comment)
            continue;
        if (first) {
            if (isWord(k, QLatin1StringView("EXPLAIN")) || isWord(k, QLatin1StringView("QUERY")) ||
                isWord(k, QLatin1StringView("PLAN")))
                continue;
            if (!isWord(k, QLatin1StringView("SELECT")) && !isWord(k, QLatin1StringView("WITH")) &&
                !isWord(k, QLatin1StringView("VALUES")))
                return false;
            first = false;
            continue;
        }
        if (depth == 0 && (isWord(k, QLatin1StringView("INSERT")) || isWord(k, QLatin1StringView("UPDATE")) ||
                           isWord(k, QLatin1StringView("DELETE")) || isWord(k, QLatin1StringView("REPLACE"))))
            return false;
    }
    return !first;
}

size_t nextSig(const std::vector<Tok> &t, size_t i, size_t to)
{
    while (i < to && (t[i].kind == SqlToken::Space || t[i].kind == SqlToken::Comment))
        ++i;
    return i;
}

// The statement in [from, to) with its sources that name a kept view read
// from the view's table, appended to out; changed tells whether any was.
void rewriteStatement(const std::vector<Tok> &t, size_t from, size_t to, const QHash<QString, QString> &tables,
                      QString &out, bool &changed)
{
    std::vector<bool> inFrom{false};
    bool expectSource = false;
    size_t i = from;
    while (i < to) {
        const Tok &k = t[i];
        if (k.kind == SqlToken::Space || k.kind == SqlToken::Comment) {
            out += k.text;
            ++i;
            continue;
        }
        if (expectSource && isNameTok(k)) {
            expectSource = false;
            // name, or dbo.name / main.name; another database's is left alone
            size_t last = i;
            const size_t dot = nextSig(t, i + 1, to);
            bool own = true;
            if (dot < to && t[dot].kind == SqlToken::Dot) {
                const size_t second = nextSig(t, dot + 1, to);
                const QString qualifier = nameOf(k);
                own = second < to && isNameTok(t[second]) &&
                      (qualifier.compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0 ||
                       qualifier.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0);
                last = second;
                if (own) {
                    const size_t third = nextSig(t, second + 1, to);
                    own = !(third < to && t[third].kind == SqlToken::Dot);
                }
            }
            const QString view = own ? nameOf(t[last]) : QString();
            const auto hit = own ? tables.constFind(view.toUpper()) : tables.constEnd();
            const size_t after = nextSig(t, last + 1, to);
            if (hit != tables.constEnd() && !(after < to && t[after].kind == SqlToken::LParen)) {
                out += quoted(hit.value());
                // the view's name stays the qualifier its columns are read by
                const bool alias = after < to && (t[after].kind == SqlToken::Name ||
                                                  (t[after].kind == SqlToken::Word && !endsSource(t[after])) ||
                                                  isWord(t[after], QLatin1StringView("AS")));
                if (!alias)
                    out += QStringLiteral(" AS ") + quoted(view);
                changed = true;
                i = last + 1;
                continue;
            }
            for (; i <= last; ++i)
                out += t[i].text;
            continue;
        }
        expectSource = false;
        if (k.kind == SqlToken::LParen)
            inFrom.push_back(false);
        else if (k.kind == SqlToken::RParen && inFrom.size() > 1)
            inFrom.pop_back();
        else if (isWord(k, QLatin1StringView("FROM")))
            inFrom.back() = expectSource = true;
        else if (isWord(k, QLatin1StringView("JOIN")))
            expectSource = true;
        else if (k.kind == SqlToken::Comma)
            expectSource = inFrom.back();
        else if (endsFrom(k))
            inFrom.back() = false;
        out += k.text;
        ++i;
    }
}

} // namespace kept_views

using namespace kept_views;

QString KeptViews::normalized(const QString &definition)
{
    QString out;
    for (const Tok &t : TokenizeSqlViews(definition)) {
        if (t.kind == SqlToken::Space || t.kind == SqlToken::Comment)
            continue;
        if (!out.isEmpty())
            out += QLatin1Char(' ');
        out += t.text;
    }
    return out;
}

QString KeptViews::definitionOf(sqlite3 *db, const QString &view)
{
    QHash<QString, QString> views;
    for (const QStringList &r : query(db, "SELECT name, sql FROM main.sqlite_master WHERE type = 'view'"))
        views.insert(r[0].toUpper(), r[1]);
    QStringList order{view.toUpper()}, texts;
    QSet<QString> seen{view.toUpper()};
    for (qsizetype n = 0; n < order.size(); ++n) {
        const auto it = views.constFind(order[n]);
        if (it == views.constEnd()) {
            if (n == 0)
                return QString();
            continue;
        }
        texts << it.value();
        for (const Tok &t : TokenizeSqlViews(it.value())) {
            if (!isNameTok(t))
                continue;
            const QString name = nameOf(t).toUpper();
            if (views.contains(name) && !seen.contains(name)) {
                seen.insert(name);
                order << name;
            }
        }
    }
    return texts.join(QStringLiteral("\n;\n"));
}

KeptViews::~KeptViews()
{
    dropCheck();
    dropMarks();
}

void KeptViews::dropMarks(size_t from)
{
    for (size_t i = from; i < marks_.size(); ++i) {
        sqlite3_finalize(marks_[i].st);
    }
    marks_.resize(qMin(from, marks_.size()));
    if (marks_.empty())
        marksDb_ = nullptr;
}

namespace {

// One integer a PRAGMA kept compiled reads (it reads the file's header at
// every step: no schema of its own to go stale), the statement left reset.
bool readPragma(sqlite3 *db, sqlite3_stmt *&st, const char *name, const char *pragma, long long &value)
{
    if (!st) {
        const QByteArray sql = "PRAGMA \"" + QByteArray(name).replace('"', "\"\"") + "\"." + pragma;
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK || !st) {
            sqlite3_finalize(st);
            st = nullptr;
            return false;
        }
    }
    const bool row = sqlite3_step(st) == SQLITE_ROW;
    value = row ? sqlite3_column_int64(st, 0) : -1;
    return sqlite3_reset(st) == SQLITE_OK && row;
}

} // namespace

std::optional<SchemaMark> KeptViews::schemaMark(sqlite3 *db, bool rows)
{
    if (!db)
        return std::nullopt;
    if (marksDb_ != db) {
        dropMarks();
        marksDb_ = db;
    }
    static std::atomic<quint64> lastConnection{0};
    if (connection_ == 0)
        connection_ = ++lastConnection;
    SchemaMark m;
    m.connection = connection_;
    m.inTransaction = !sqlite3_get_autocommit(db);
    // before the versions: a change made while they are read moves it after
    if (rows)
        m.changes = sqlite3_total_changes64(db);
    size_t i = 0;
    for (; const char *name = sqlite3_db_name(db, int(i)); ++i) {
        // the file too: a name attached again may name another file
        const char *file = sqlite3_db_filename(db, name);
        if (!file)
            file = "";
        if (i >= marks_.size() || marks_[i].name != name || marks_[i].file != file) {
            dropMarks(i);
            marksDb_ = db;
            marks_.push_back({name, file, QString::fromUtf8(name) + QLatin1Char('=') + QString::fromUtf8(file), nullptr});
        }
        const QString &database = marks_[i].database;
        long long v = -1;
        if (!readPragma(db, marks_[i].st, name, "schema_version", v)) {
            dropMarks(i);
            return std::nullopt;
        }
        m.versions.push_back(v);
        // The pager's data version, brought up to date by the read just
        // made: it moves with any commit to the file, ours or another's.
        unsigned int d = 0;
        if (rows && sqlite3_file_control(db, name, SQLITE_FCNTL_DATA_VERSION, &d) != SQLITE_OK) {
            dropMarks(i);
            return std::nullopt;
        }
        if (rows)
            m.data.push_back(d);
        m.databases << database;
    }
    dropMarks(i);
    marksDb_ = db;
    return m;
}

bool KeptViews::rowsByWritesAlone(sqlite3 *db, const QString &source) const
{
    if (!db)
        return false;
    // name, dbo.name or main.name, then at most an alias
    std::vector<Tok> t;
    for (const Tok &k : TokenizeSqlViews(source))
        if (k.kind != SqlToken::Space && k.kind != SqlToken::Comment)
            t.push_back(k);
    size_t n = 0;
    if (t.size() >= 3 && t[1].kind == SqlToken::Dot) {
        const QString qualifier = nameOf(t[0]);
        if (!isNameTok(t[0]) || (qualifier.compare(QLatin1String("dbo"), Qt::CaseInsensitive) != 0 &&
                                 qualifier.compare(QLatin1String("main"), Qt::CaseInsensitive) != 0))
            return false;
        n = 2;
    }
    if (n >= t.size() || !isNameTok(t[n]))
        return false;
    size_t rest = n + 1;
    if (rest < t.size() && isWord(t[rest], QLatin1StringView("AS")))
        ++rest;
    if (rest < t.size() && isNameTok(t[rest]) && !endsSource(t[rest]))
        ++rest;
    if (rest != t.size())
        return false;
    const QString name = nameOf(t[n]);
    if (tables_.contains(name.toUpper()))
        return true;
    // a table, never a view (which may read the time, or chance)
    const QByteArray utf8 = name.toUtf8();
    return sqlite3_table_column_metadata(db, "main", utf8.constData(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr) == SQLITE_OK;
}

void KeptViews::dropCheck()
{
    sqlite3_finalize(checkSt_);
    checkSt_ = nullptr;
    checkDb_ = nullptr;
}

void KeptViews::load(sqlite3 *db)
{
    tables_.clear();
    refresh_.clear();
    dropCheck();
    check_.clear();
    checkViews_.clear();
    pending_.clear();
    pendingKnown_ = false;
    if (query(db, "SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = 'ENGINE_VIEW_TABLES'").empty())
        return;
    QSet<QString> haveTables;
    for (const QStringList &r : query(db, "SELECT upper(name) FROM main.sqlite_master WHERE type = 'table'"))
        haveTables.insert(r[0]);
    // a registry without the columns of pending rows has none
    const bool pending =
        !query(db, "SELECT 1 FROM pragma_table_info('ENGINE_VIEW_TABLES') WHERE upper(name) = 'PENDING_TABLE'").empty();
    const char *rows = pending ? "SELECT VIEW_NAME, TABLE_NAME, DEFINITION, PENDING_TABLE, REFRESH FROM main.ENGINE_VIEW_TABLES"
                               : "SELECT VIEW_NAME, TABLE_NAME, DEFINITION, NULL, NULL FROM main.ENGINE_VIEW_TABLES";
    for (const QStringList &r : query(db, rows)) {
        if (r.size() < 5 || !haveTables.contains(r[1].toUpper()))
            continue;
        const QString current = definitionOf(db, r[0]);
        if (current.isEmpty() || normalized(current) != normalized(r[2]))
            continue;
        if (!r[3].isEmpty()) {
            if (!haveTables.contains(r[3].toUpper()) || r[4].trimmed().isEmpty())
                continue;
            refresh_.insert(r[0].toUpper(), Refresh{QStringLiteral("SELECT 1 FROM main.") + kept_views::quoted(r[3]) + QStringLiteral(" LIMIT 1"),
                                             r[4]});
        }
        tables_.insert(r[0].toUpper(), r[1]);
    }
    check_ = QStringLiteral("SELECT (SELECT schema_version FROM main.pragma_schema_version)");
    for (auto it = refresh_.constBegin(); it != refresh_.constEnd(); ++it) {
        checkViews_ << it.key();
        check_ += QStringLiteral(", EXISTS (") + it->probe + QLatin1Char(')');
    }
}

bool KeptViews::bringUpToDate(sqlite3 *db, const QString &view, const Refresh &r)
{
    if (pendingKnown_ ? !pending_.contains(view) : query(db, r.probe.toUtf8().constData()).empty())
        return true;
    // a fold may write anything its registry says: what was read before it
    // no longer holds
    pendingKnown_ = false;
    schemaRead_.reset();
    char *err = nullptr;
    const int rc = sqlite3_exec(db, r.statement.toUtf8().constData(), nullptr, nullptr, &err);
    sqlite3_free(err);
    return rc == SQLITE_OK;
}

void KeptViews::checkSchema(sqlite3 *db)
{
    pending_.clear();
    pendingKnown_ = false;
    sqlite3_stmt *st = nullptr;
    long long v = -1;
    bool read = false;
    if (!check_.isEmpty()) {
        if (!checkSt_ || checkDb_ != db) {
            dropCheck();
            const QByteArray sql = check_.toUtf8();
            if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &checkSt_, nullptr) == SQLITE_OK && checkSt_)
                checkDb_ = db;
            else
                dropCheck();
        }
        if (checkSt_ && sqlite3_step(checkSt_) == SQLITE_ROW) {
            read = true;
            v = sqlite3_column_int64(checkSt_, 0);
            for (int c = 0; c < checkViews_.size(); ++c)
                if (sqlite3_column_int(checkSt_, c + 1))
                    pending_.insert(checkViews_[c]);
        }
        if (checkSt_ && sqlite3_reset(checkSt_) != SQLITE_OK) {
            read = false;
            dropCheck();  // compiled again next time
        }
    }
    // without a registry read yet, or when the check cannot be run (a table
    // gone), the version alone, and each pending table asked on its own
    if (!read && sqlite3_prepare_v2(db, "PRAGMA main.schema_version", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    if (v != schema_) {
        texts_.clear();
        load(db);
        schema_ = v;
        read = false;
    }
    pendingKnown_ = read;
    if (v >= 0)
        schemaRead_ = v;
}

void KeptViews::clear()
{
    dropMarks();
    connection_ = 0;
    tables_.clear();
    refresh_.clear();
    texts_.clear();
    schema_ = -1;
    dropCheck();
    check_.clear();
    checkViews_.clear();
    pending_.clear();
    pendingKnown_ = false;
    schemaRead_.reset();
}

QString KeptViews::rewrite(sqlite3 *db, const QString &sql)
{
    schemaRead_.reset();
    if (!db || !ContainsIgnoreCase(sql, QLatin1StringView("SELECT")))
        return sql;
    checkSchema(db);
    if (tables_.isEmpty())
        return sql;
    bool named = false;
    for (auto it = tables_.constBegin(); it != tables_.constEnd(); ++it) {
        if (!sql.contains(it.key(), Qt::CaseInsensitive))
            continue;
        named = true;
        // rows the writes left pending are folded in first; when that
        // cannot be done here (a read-only file, a lock) the view answers
        const auto r = refresh_.constFind(it.key());
        if (r != refresh_.constEnd() && !bringUpToDate(db, it.key(), *r))
            return sql;
    }
    if (!named)
        return sql;
    const auto cached = texts_.constFind(sql);
    if (cached != texts_.constEnd())
        return cached->isNull() ? sql : *cached;

    const std::vector<Tok> t = TokenizeSqlViews(sql);
    QString out;
    out.reserve(sql.size() + 64);
    bool changed = false;
    size_t start = 0;
    bool inBody = false;  // a trigger's statements, up to its END, are DDL
    for (size_t i = 0; i <= t.size(); ++i) {
        if (i < t.size() && t[i].kind != SqlToken::Semicolon)
            continue;
        const size_t first = nextSig(t, start, i);
        if (!inBody && first < i && isWord(t[first], QLatin1StringView("CREATE")))
            for (size_t k = first; k < i && !inBody; ++k)
                inBody = isWord(t[k], QLatin1StringView("BEGIN"));
        else if (inBody && first < i && isWord(t[first], QLatin1StringView("END")))
            inBody = false;
        if (!inBody && onlyReads(t, start, i)) {
            rewriteStatement(t, start, i, tables_, out, changed);
        } else {
            for (size_t k = start; k < i; ++k)
                out += t[k].text;
        }
        if (i < t.size())
            out += t[i].text;
        start = i + 1;
    }
    if (texts_.size() > 512)
        texts_.clear();
    texts_.insert(sql, changed ? out : QString());
    return changed ? out : sql;
}

} // namespace ado
