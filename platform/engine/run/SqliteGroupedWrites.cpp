// The embedded engine's grouped commits. A statement that commits on its own
// waits for the file to reach the disk; a long run of them shares one
// transaction instead, committed every moment, so other connections still
// see the run advance and wait no longer than that for its lock. Only
// statements whose effect and failure are the same inside a transaction as
// under their own commit share it, and only plain writes: a text that reads
// (a query, an IF's condition, a write that reads other rows) commits the
// group first and runs alone, so the lock is never held while a read takes
// its time and every other connection sees what ran before it. SQLite undoes a
// failed statement by itself and keeps the transaction; when it ends the
// whole transaction instead (an interrupt, a full disk, a ROLLBACK conflict
// clause), the statements that had taken effect are run again, as their own
// commits would have kept them, except those of a text that failed whole:
// it is run again whole (a lost link) or reported, never stored twice. A
// COMMIT that ended the transaction is the same case: the group runs again.
#include "platform/engine/run/SqliteEngine.h"

#include "platform/engine/run/SqliteEngineInternal.h"
#include "platform/engine/file/SqliteStatistics.h"
#include "platform/sqltext/AsciiText.h"

#include <sqlite3.h>

#include <algorithm>

namespace ado {

namespace {

// A group is committed once it is this old (milliseconds).
constexpr qint64 kGroupAgeMs = 200;

// The statement's first word is INSERT, UPDATE or DELETE, any case (without
// a regular expression or a copy: it is asked for every statement of a
// long run). A word past ASCII is upper-cased as Qt does.
bool writeVerb(const QString &sql)
{
    const QChar *d = sql.constData();
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n && (d[i].isSpace() || d[i] == QLatin1Char('(')))
        ++i;
    const qsizetype start = i;
    bool ascii = true;
    while (i < n && d[i].isLetter()) {
        ascii = ascii && d[i].unicode() < 0x80;
        ++i;
    }
    const QStringView verb(d + start, i - start);
    if (!ascii) {
        const QString upper = verb.toString().toUpper();
        return upper == QLatin1String("INSERT") || upper == QLatin1String("UPDATE") || upper == QLatin1String("DELETE");
    }
    return EqualsIgnoreCase(verb, QLatin1StringView("INSERT")) || EqualsIgnoreCase(verb, QLatin1StringView("UPDATE"))
           || EqualsIgnoreCase(verb, QLatin1StringView("DELETE"));
}

// The word SELECT outside literals and quoted names: the statement reads rows.
bool readsRows(const QString &sql)
{
    // A text without the word anywhere (nearly every write) is not read
    // character by character.
    if (!ContainsIgnoreCase(sql, QLatin1StringView("SELECT")))
        return false;
    const QChar *d = sql.constData();
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = d[i].unicode();
        if (c == u'\'' || c == u'"' || c == u'[') {
            const char16_t end = c == u'[' ? u']' : c;
            for (++i; i < n && d[i].unicode() != end; ++i) {
            }
            continue;
        }
        if ((c == u'S' || c == u's') && (i == 0 || !d[i - 1].isLetterOrNumber())
            && EqualsIgnoreCase(QStringView(d + i, std::min<qsizetype>(6, n - i)), QLatin1StringView("SELECT"))
            && (i + 6 >= n || !(d[i + 6].isLetterOrNumber() || d[i + 6] == QLatin1Char('_'))))
            return true;
    }
    return false;
}

} // namespace

bool SqliteEngine::groupable(const std::vector<DialectStatement> &list, bool &writes) const
{
    for (const DialectStatement &s : list) {
        switch (s.kind) {
        case DialectStatement::Noop:
            break;
        case DialectStatement::Sql: {
            if (s.changesSchema || !s.selectInto.isEmpty())
                return false;
            if (writeVerb(s.sql) && !readsRows(s.sql)) {
                writes = true;
                break;
            }
            return false;
        }
        default:
            // A transaction statement of the text's own, an identity switch,
            // a failure to raise, an IF (its condition reads): each as it
            // always runs.
            return false;
        }
    }
    return true;
}

void SqliteEngine::enterGroup(const std::vector<DialectStatement> &list)
{
    replayErrors_.clear();
    bool writes = false;
    const bool joins = grouped_ && level_ == 0 && groupable(list, writes);
    if (groupOpen_ && (!joins || groupAge_.elapsed() >= kGroupAgeMs))
        commitGroup();
    if (joins && writes && !groupOpen_)
        openGroup();
    textMark_ = groupLog_.size();
}

bool SqliteEngine::openGroup()
{
    // The write lock taken at once: a statement of the group never meets a
    // lock another writer took after the group began. A lock that cannot be
    // had leaves the text to run as it would alone.
    try {
        beginWrite();
    } catch (const EngineFailure &) {
        return false;
    }
    groupOpen_ = true;
    groupAge_.start();
    groupLog_.clear();
    groupTexts_.clear();
    groupParts_.clear();
    return true;
}

void SqliteEngine::commitGroup()
{
    if (!groupOpen_)
        return;
    if (!db_ || sqlite3_get_autocommit(db_)) {
        checkGroup();
        throwReplayErrors();
        return;
    }
    // A commit that fails and keeps the transaction (a reader holding the
    // file past the time-out) keeps the group open: the next statement or
    // flush tries again. One that ended it (an I/O error, a full disk) has
    // stored none of the group: its statements run again, and what cannot
    // is reported.
    try {
        plainExec("COMMIT");
    } catch (const EngineFailure &) {
        if (!db_ || !sqlite3_get_autocommit(db_))
            throw;
        replayGroup();
        throwReplayErrors();
        KeepStatisticsCurrent(db_, false);
        return;
    }
    groupOpen_ = false;
    groupLog_.clear();
    groupTexts_.clear();
    groupParts_.clear();
    KeepStatisticsCurrent(db_, false);
}

void SqliteEngine::keepGroupPart(const QString &text, const AdaptedText &adapted)
{
    if (!groupOpen_ || replaying_ || groupLog_.size() <= textMark_ || groupTexts_.empty()
        || groupTexts_.back().get() != &adapted)
        return;
    GroupPart p;
    p.at = textMark_;
    const std::less<const DialectStatement *> before;
    const DialectStatement *first = adapted.statements.data(), *end = first + adapted.statements.size();
    p.ran.reserve(groupLog_.size() - textMark_);
    for (std::size_t k = textMark_; k < groupLog_.size(); ++k) {
        if (before(groupLog_[k], first) || !before(groupLog_[k], end))
            return;  // a statement of another list (a procedure's): kept as it is
        p.ran.push_back(std::size_t(groupLog_[k] - first));
    }
    p.text = text.toUtf8();
    p.text.squeeze();  // made with room for three bytes a character
    groupLog_.resize(textMark_);
    groupTexts_.pop_back();
    groupParts_.push_back(std::move(p));
}

void SqliteEngine::throwReplayErrors()
{
    if (replayErrors_.empty())
        return;
    std::vector<EngineError> errors;
    errors.swap(replayErrors_);
    throw EngineFailure(errors);
}

void SqliteEngine::checkGroup(bool textFailed)
{
    if (!groupOpen_ || replaying_ || !db_ || !sqlite3_get_autocommit(db_))
        return;
    // A text that failed whole keeps none of its statements: it is run
    // again whole (after a lost link) or reported, never doubled.
    if (textFailed && groupLog_.size() > textMark_)
        groupLog_.resize(textMark_);
    replayGroup();
}

void SqliteEngine::replayGroup()
{
    groupOpen_ = false;
    std::vector<const DialectStatement *> log;
    log.swap(groupLog_);
    std::vector<std::shared_ptr<const AdaptedText>> texts;
    texts.swap(groupTexts_);
    std::vector<GroupPart> parts;
    parts.swap(groupParts_);
    if (log.empty() && parts.empty())
        return;
    const auto identity = lastIdentity_, scope = scopeIdentity_;
    const long long rowCount = lastRowCount_;
    const qint64 deadline = deadline_;
    const bool timedOut = timedOut_, canceled = canceled_;
    deadline_ = 0;
    replaying_ = true;
    char *err = nullptr;
    const bool begun = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, &err) == SQLITE_OK;
    sqlite3_free(err);
    std::size_t lost = 0, total = 0;
    QString firstText, firstLost;
    const auto again = [&](const DialectStatement &s) {
        ++total;
        if (firstText.isNull())
            firstText = s.sql;
        Run r;
        try {
            runSql(s.sql, r, &s);
        } catch (const EngineFailure &f) {
            replayErrors_.insert(replayErrors_.end(), f.errors().begin(), f.errors().end());
            ++lost;
            if (firstLost.isNull())
                firstLost = s.sql;
        }
    };
    // The parts kept by their text, each in its place among the statements.
    std::size_t nextPart = 0;
    const auto partsUpTo = [&](std::size_t at) {
        for (; nextPart < parts.size() && parts[nextPart].at <= at; ++nextPart) {
            const auto adapted = dialect_.adaptPart(QString::fromUtf8(parts[nextPart].text));
            for (const std::size_t k : parts[nextPart].ran)
                if (k < adapted->statements.size())
                    again(adapted->statements[k]);
        }
    };
    for (std::size_t j = 0; j < log.size(); ++j) {
        partsUpTo(j);
        again(*log[j]);
    }
    partsUpTo(log.size());
    bool committed = true;
    if (begun && !sqlite3_get_autocommit(db_)) {
        try {
            plainExec("COMMIT");
        } catch (const EngineFailure &f) {
            replayErrors_.insert(replayErrors_.end(), f.errors().begin(), f.errors().end());
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            committed = false;
        }
    }
    // Statements that had taken effect and are not stored: said first, so
    // that no caller takes it for one statement's error (or a lost link to
    // run again), with what is stored.
    if (!committed || lost > 0) {
        auto texto = [](const QString &sql) {
            QString t = sql.simplified();
            return t.size() > 200 ? t.left(200) + QStringLiteral("...") : t;
        };
        QString resumen;
        if (!committed && total == 1)
            resumen = QStringLiteral("No se guardó la sentencia \"%1\": su COMMIT falló, y también al ejecutarla de "
                                     "nuevo. Lo ejecutado antes de ella quedó guardado.")
                          .arg(texto(firstText));
        else if (!committed)
            resumen = QStringLiteral("No se guardaron las %1 sentencias confirmadas juntas desde \"%2\": su COMMIT "
                                     "falló, y también al ejecutarlas de nuevo. Lo ejecutado antes de ellas quedó "
                                     "guardado.")
                          .arg(total)
                          .arg(texto(firstText));
        else
            resumen = QStringLiteral("De las %1 sentencias confirmadas juntas no se %2 %3 (la primera, \"%4\"): "
                                     "fallaron al ejecutarlas de nuevo. Las demás quedaron guardadas.")
                          .arg(total)
                          .arg(lost == 1 ? QStringLiteral("guardó") : QStringLiteral("guardaron"))
                          .arg(lost)
                          .arg(texto(firstLost));
        replayErrors_.insert(replayErrors_.begin(),
                             makeError(kFail, ado::kGrupoNoGuardado, QStringLiteral("25000"), resumen));
    }
    replaying_ = false;
    deadline_ = deadline;
    timedOut_ = timedOut;
    canceled_ = canceled;
    lastIdentity_ = identity;
    scopeIdentity_ = scope;
    lastRowCount_ = rowCount;
}

void SqliteEngine::setGroupedWrites(bool on)
{
    grouped_ = on;
    if (!on)
        commitGroup();
}

void SqliteEngine::flushGroupedWrites()
{
    commitGroup();
}

} // namespace ado
