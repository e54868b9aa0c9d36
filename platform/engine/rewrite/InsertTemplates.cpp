#include "platform/engine/rewrite/InsertTemplates.h"

#include "platform/engine/rewrite/rules/Conversions.h"
#include "platform/engine/rewrite/rules/ExpressionTypes.h"
#include "platform/engine/rewrite/rules/Tree.h"
#include "platform/sqltext/SqlTokenizer.h"


namespace ado::dialect {

namespace {

// Marks around a literal's class in a key: never part of a statement this
// reader takes (it refuses texts holding them).
constexpr char16_t kOpen = 0x01, kClose = 0x02;

bool isWordTok(SqlToken::Kind k, QStringView text, QLatin1StringView w)
{
    return k == SqlToken::Word && text.compare(w, Qt::CaseInsensitive) == 0;
}

bool isNameTok(SqlToken::Kind k) { return k == SqlToken::Word || k == SqlToken::Name; }

// A class's parts, written straight into the key (every statement's
// literals pass here).
void put(QString &key, char c) { key += QLatin1Char(c); }
void put(QString &key, qsizetype n)
{
    char buf[24];
    int k = sizeof buf;
    do {
        buf[--k] = char('0' + n % 10);
        n /= 10;
    } while (n > 0 && k > 0);
    key += QLatin1StringView(buf + k, qsizetype(sizeof buf) - k);
}

// A text literal's class: N, its length and its length without trailing
// blanks. False when it does not close where its token ends, or holds a
// NUL (the NUL rule reads it).
bool textClass(QStringView t, QString &key)
{
    const bool wide = !t.startsWith(u'\'');
    qsizetype i = wide ? 2 : 1;
    if (t.size() < i + 1 || t[i - 1] != u'\'')
        return false;
    qsizetype length = 0, kept = 0;
    bool closed = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u'\'') {
            if (i + 1 < t.size() && t[i + 1] == u'\'') {
                ++i;
            } else {
                closed = i == t.size() - 1;
                break;
            }
        } else if (c.unicode() == 0) {
            return false;
        }
        ++length;
        if (c != u' ')
            kept = length;
    }
    if (!closed)
        return false;
    key += QChar(kOpen);
    put(key, wide ? 'N' : 'S');
    put(key, length);
    put(key, ',');
    put(key, kept);
    key += QChar(kClose);
    return true;
}

// A number's class: how it is written (digits before the point, less
// leading zeros; digits after it; an exponent; digits a double cannot hold),
// which gives its type as a literal, and the smallest integer and money
// types that hold it: what a column of a number type asks of a literal
// before it takes it as written. Only plain decimal numbers have one.
bool numberClass(QStringView t, QString &key)
{
    const auto digit = [](QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; };
    qsizetype i = 0, whole = 0, scale = 0, significant = 0;
    bool started = false, dot = false, exponent = false;
    const auto count = [&](QChar c) {
        started = started || c != u'0';
        significant += started ? 1 : 0;
    };
    for (; i < t.size() && digit(t[i]); ++i) {
        count(t[i]);
        whole += started ? 1 : 0;
    }
    if (i < t.size() && t[i] == u'.') {
        dot = true;
        for (++i; i < t.size() && digit(t[i]); ++i, ++scale)
            count(t[i]);
    }
    if (i == (dot ? 1 : 0))
        return false;  // no digit
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        exponent = true;
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
            ++i;
        const qsizetype from = i;
        while (i < t.size() && digit(t[i]))
            ++i;
        if (i == from)
            return false;
    }
    if (i != t.size())
        return false;
    // As QString's toLongLong and toDouble read it; digits alone decide
    // most numbers without either.
    char integer = 'x';
    if (!dot && !exponent) {
        if (whole <= 18) {
            qint64 v = 0;
            for (const QChar c : t)
                v = v * 10 + (c.unicode() - '0');
            integer = v <= 1 ? 'b' : v <= 255 ? 't' : v <= 32767 ? 's' : v <= 2147483647LL ? 'i' : 'l';
        } else {
            bool ok = false;
            static_cast<void>(t.toLongLong(&ok));
            integer = ok ? 'l' : 'x';
        }
    }
    char money;
    if (!exponent && whole <= 5)
        money = 's';
    else if (!exponent && whole >= 7 && whole <= 14)
        money = 'm';
    else if (!exponent && whole >= 16)
        money = 'L';
    else {
        bool ok = false;
        const double d = t.toDouble(&ok);
        money = !ok ? 'x' : d < 214748.0 ? 's' : d < 922337203685477.0 ? 'm' : 'L';
    }
    key += QChar(kOpen);
    put(key, '#');
    put(key, exponent ? 'e' : '-');
    put(key, dot ? '.' : '-');
    put(key, whole);
    put(key, ',');
    put(key, scale);
    put(key, ',');
    put(key, integer);
    put(key, money);
    put(key, !exponent && significant > 15 ? '1' : '0');
    key += QChar(kClose);
    return true;
}

QStringView viewOf(const SqlTokenView &t) { return t.text; }

// Tokens from a to b (not included) into the key as written; false when
// they hold a mark of the key's own.
bool appendPlain(QString &key, QStringView t)
{
    for (const QChar c : t)
        if (c.unicode() == kOpen || c.unicode() == kClose)
            return false;
    key += t;
    return true;
}
// Views of one text follow each other in it: one stretch.
bool appendPlain(QString &key, const std::vector<SqlTokenView> &toks, size_t a, size_t b)
{
    if (a >= b)
        return true;
    const QChar *from = toks[a].text.data();
    const QChar *to = toks[b - 1].text.data() + toks[b - 1].text.size();
    return appendPlain(key, QStringView(from, to - from));
}

// Column types whose values the rules take by the literal's class alone.
bool plainColumn(const ColumnShape *c)
{
    if (!c || c->isDate)
        return false;
    const QString base = ExpressionTypes::baseOf(c->type);
    for (const char *t : {"int", "integer", "bigint", "smallint", "tinyint", "bit", "money", "smallmoney", "decimal",
                          "numeric", "float", "real", "varchar", "nvarchar", "char", "nchar", "text", "ntext"})
        if (base == QLatin1StringView(t))
            return true;
    return false;
}

// Every value of the INSERT in `text` goes into a plain column of its table,
// as the assignment rule finds them.
bool plainTarget(const QString &text, int values, const TableShapes &shapes)
{
    if (!shapes)
        return false;
    const Seq s = buildTree(TokenizeSql(text));
    int t = nextSig(s, firstSig(s));
    if (isWordAt(s, t, QLatin1StringView("INTO")))
        t = nextSig(s, t);
    QString table;
    const int after = StatementTables::readTableRef(s, t, &table, nullptr);
    if (table.isEmpty() || after < 0)
        return false;
    std::vector<const ColumnShape *> cols;
    if (s[after].group == Node::Paren) {
        for (const Node &c : s[after].kids)
            if (isNamePart(c))
                cols.push_back(StatementTables::columnIn(shapes, table, c.tok.nameText()));
    } else if (const auto *shape = shapes(table)) {
        for (const ColumnShape &c : *shape)
            cols.push_back(&c);
    }
    if (int(cols.size()) != values)
        return false;
    for (const ColumnShape *c : cols)
        if (!plainColumn(c))
            return false;
    return true;
}

// The template's text with a parameter for each literal, or nullptr when a
// literal would not be bound as SQLite reads it (an integer past 64 bits,
// which SQLite reads as a real, or as an integer after a minus sign).
std::shared_ptr<const BoundShape> boundShape(const std::vector<QString> &pieces, const std::vector<QString> &forms)
{
    auto b = std::make_shared<BoundShape>();
    QString sql = pieces.front();
    for (size_t k = 0; k < forms.size(); ++k) {
        const QString &f = forms[k];
        const QString p = QStringLiteral("?%1").arg(k + 1);
        if (f.startsWith(QLatin1Char('\''))) {
            b->kinds.push_back(BoundShape::Text);
            sql += p;
        } else if (!f.contains(QLatin1Char('.')) && !f.contains(QLatin1Char('e')) && !f.contains(QLatin1Char('E'))) {
            bool ok = false;
            f.toLongLong(&ok);
            if (!ok)
                return nullptr;
            b->kinds.push_back(BoundShape::Integer);
            sql += p;
        } else {
            b->kinds.push_back(BoundShape::Real);
            sql += QStringLiteral("CAST(%1 AS REAL)").arg(p);
        }
        sql += pieces[k + 1];
    }
    b->sql = sql.toUtf8();
    return b;
}

} // namespace

InsertRead ReadInsertAt(const std::vector<SqlTokenView> &toks, size_t i, bool whole, InsertReading &r, size_t &next)
{
    using K = SqlToken::Kind;
    const size_t to = toks.size();
    const InsertRead ranOut = whole ? InsertRead::Other : InsertRead::Short;
    // The next significant token from k on (to when none); false at a comment.
    auto skip = [&](size_t k, size_t &at) {
        while (k < to && toks[k].kind == K::Space)
            ++k;
        if (k < to && toks[k].kind == K::Comment)
            return false;
        at = k;
        return true;
    };
    if (!skip(i, i))
        return InsertRead::Other;
    if (i >= to)
        return InsertRead::None;
    const size_t start = i;
    std::vector<size_t> lits;
    lits.reserve(16);
    bool out = false;  // the tokens ended inside the statement
    auto step = [&]() {
        if (!skip(i + 1, i))
            return false;
        out = i >= to;
        return !out;
    };
    const auto fails = [&]() { return out ? ranOut : InsertRead::Other; };
    r = InsertReading{};
    if (!isWordTok(toks[i].kind, viewOf(toks[i]), QLatin1StringView("INSERT")) || !step())
        return fails();
    if (isWordTok(toks[i].kind, viewOf(toks[i]), QLatin1StringView("INTO")) && !step())
        return fails();
    // [db.][owner.]table
    for (int part = 0;; ++part) {
        if (part > 2 || !isNameTok(toks[i].kind) || !step())
            return fails();
        if (toks[i].kind != K::Dot)
            break;
        if (!step())
            return fails();
    }
    if (toks[i].kind == K::LParen) {
        for (;;) {
            if (!step() || !isNameTok(toks[i].kind) || !step())
                return fails();
            if (toks[i].kind == K::RParen)
                break;
            if (toks[i].kind != K::Comma)
                return InsertRead::Other;
        }
        if (!step())
            return fails();
    }
    if (!isWordTok(toks[i].kind, viewOf(toks[i]), QLatin1StringView("VALUES")) || !step())
        return fails();
    if (toks[i].kind != K::LParen)
        return InsertRead::Other;
    for (;;) {
        if (!step())
            return fails();
        const K k = toks[i].kind;
        if (k == K::Op && (viewOf(toks[i]) == u"-" || viewOf(toks[i]) == u"+")) {
            if (!step())
                return fails();
            if (toks[i].kind != K::Number)
                return InsertRead::Other;
            lits.push_back(i);
        } else if (k == K::String || k == K::Number) {
            lits.push_back(i);
        } else if (!isWordTok(k, viewOf(toks[i]), QLatin1StringView("NULL"))) {
            return InsertRead::Other;
        }
        ++r.values;
        if (!step())
            return fails();
        if (toks[i].kind == K::RParen)
            break;
        if (toks[i].kind != K::Comma)
            return InsertRead::Other;
    }
    size_t end = i;
    size_t after = i;
    // A comment right after it ends it (no ";" of its own).
    if (skip(i + 1, after)) {
        if (after < to && toks[after].kind == K::Semicolon)
            end = after;
        else if (after >= to && !whole)
            return InsertRead::Short;  // a ";" may follow, or the last token was cut
    }
    // the key: the statement as written, its literals by class
    qsizetype length = 0;
    for (size_t k = start; k <= end; ++k)
        length += viewOf(toks[k]).size();
    r.key.reserve(length + 24 * qsizetype(lits.size()));
    r.literals.reserve(lits.size());
    size_t plain = start;
    for (const size_t k : lits) {
        const QStringView t = viewOf(toks[k]);
        if (!appendPlain(r.key, toks, plain, k)
            || !(toks[k].kind == K::String ? textClass(t, r.key) : numberClass(t, r.key)))
            return k + 1 == to ? ranOut : InsertRead::Other;  // a literal cut by the tokens' end
        r.literals.push_back({t, toks[k].kind == K::String && !t.startsWith(u'\'')});
        plain = k + 1;
    }
    if (!appendPlain(r.key, toks, plain, end + 1))
        return InsertRead::Other;
    const QChar *from = toks[start].text.data();
    r.text = QStringView(from, toks[end].text.data() + toks[end].text.size() - from);
    next = end + 1;
    return InsertRead::Insert;
}

bool StartsWithInsert(const QString &text)
{
    qsizetype k = 0;
    while (k < text.size() && text[k].isSpace())
        ++k;
    return text.size() - k >= 6 && QStringView(text).mid(k, 6).compare(QLatin1StringView("INSERT"), Qt::CaseInsensitive) == 0;
}

bool ReadOneInsert(const QString &text, InsertReading &r)
{
    // Most texts are told apart by their first word, before any tokenizing;
    // a long text is a batch of its own.
    if (text.size() > 8192 || !StartsWithInsert(text))
        return false;
    const std::vector<SqlTokenView> toks = TokenizeSqlViews(text);
    size_t next = 0;
    InsertReading rest;
    size_t after = 0;
    return ReadInsertAt(toks, 0, true, r, next) == InsertRead::Insert
           && ReadInsertAt(toks, next, true, rest, after) == InsertRead::None;
}

InsertTemplates::Found InsertTemplates::find(const InsertReading &r, DialectStatement &out) const
{
    const auto it = shapes_.constFind(r.key);
    if (it == shapes_.constEnd())
        return Found::Unknown;
    const Template &t = **it;
    if (!t.usable)
        return Found::Refused;
    out = t.statement;
    qsizetype size = t.fixed;
    for (const auto &l : r.literals)
        size += l.text.size();
    out.sql.reserve(size);
    if (t.bound)
        out.literals.reserve(r.literals.size());
    for (size_t k = 0; k < r.literals.size(); ++k) {
        out.sql += t.pieces[k];
        const auto &l = r.literals[k];
        const QStringView written = l.wide ? l.text.mid(1) : l.text;
        if (t.bound)
            out.literals.push_back({int(out.sql.size()), int(written.size())});
        out.sql += written;
    }
    out.sql += t.pieces.back();
    out.bound = t.bound;
    ++used_;
    return Found::Adapted;
}

quint64 InsertTemplates::learn(const InsertReading &r, const QString &text, const AdaptedText &adapted,
                            const TableShapes &shapes)
{
    auto t = std::make_shared<Template>();
    const auto build = [&]() {
        if (adapted.statements.size() != 1 || !adapted.databases.isEmpty())
            return false;
        const DialectStatement &d = adapted.statements.front();
        if (d.kind != DialectStatement::Sql || d.error != 0 || !d.thenPart.empty() || !d.elsePart.empty()
            || !d.selectInto.isEmpty() || !d.intoIdentity.isEmpty() || !d.columnTypes.empty()
            || !d.typeProbe.isEmpty() || !d.variables.isEmpty() || !d.parts.isEmpty() || !d.cleanup.isEmpty())
            return false;
        if (!plainTarget(text, r.values, shapes))
            return false;
        // Each literal as the adapted text writes it, found there as many
        // times as the statement holds it, and in its order.
        std::vector<QString> forms;
        QHash<QString, int> wanted;
        for (const auto &l : r.literals) {
            forms.push_back((l.wide ? l.text.mid(1) : l.text).toString());
            ++wanted[forms.back()];
        }
        const std::vector<SqlToken> out = TokenizeSql(d.sql);
        for (const SqlToken &o : out)
            if (o.kind == SqlToken::String || o.kind == SqlToken::Number) {
                auto w = wanted.find(o.text);
                if (w != wanted.end())
                    --*w;
            }
        for (int left : std::as_const(wanted))
            if (left != 0)
                return false;
        QString piece;
        size_t j = 0;
        for (const SqlToken &o : out) {
            if (j < forms.size() && (o.kind == SqlToken::String || o.kind == SqlToken::Number) && o.text == forms[j]) {
                t->fixed += piece.size();
                t->pieces.push_back(std::move(piece));
                piece.clear();
                ++j;
            } else {
                piece += o.text;
            }
        }
        if (j != forms.size())
            return false;
        t->fixed += piece.size();
        t->pieces.push_back(std::move(piece));
        t->statement = d;
        t->statement.sql.clear();
        t->bound = boundShape(t->pieces, forms);
        t->number = t->statement.shape = ++numbered_;
        return true;
    };
    t->usable = build();
    if (!t->usable) {
        t->pieces.clear();
        t->statement = DialectStatement{};
    }
    // Scripts have few shapes; a text of many distinct ones starts afresh.
    if (shapes_.size() >= 1000)
        shapes_.clear();
    const quint64 number = t->number;
    shapes_.insert(r.key, std::move(t));
    return number;
}

} // namespace ado::dialect
