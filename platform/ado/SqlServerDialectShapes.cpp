// Texts of one shape. A script's thousands of INSERTs differ in their
// literals alone; adapting each one whole costs far more than SQLite takes
// to run it. The second text of a shape is adapted whole, and twice more with
// its literals' digits and letters changed (to 9 and z, to 0 and a): when
// the last two forms differ only where those literals stand, each a token of
// its own, and putting that text's literals there gives its own form
// back, the shape's form serves every later text of the shape. A shape whose
// form depends on a literal's value (a date, a number past a column's range,
// an argument of a function) is adapted whole every time. Only plain writes
// with no variables take part: nothing in them outlives the text.
#include "platform/ado/SqlServerDialect.h"

#include "platform/ado/SqlTokenizer.h"

#include <algorithm>

namespace ado {

struct SqlServerDialect::ShapeForm {
    // A statement's text: constant chunks and the places of the literals.
    struct Chunk {
        QString text;
        int slot = -1;  // >= 0: the text's literal of that number
    };
    AdaptedText form;  // every field but the statements' texts
    std::vector<std::vector<Chunk>> sql;
};

namespace dialect_shapes {

using T = SqlToken;

enum class Change { High, Low };

QChar changed(QChar c, Change k, bool letters)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return k == Change::High ? QLatin1Char('9') : QLatin1Char('0');
    if (letters && c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        return k == Change::High ? QLatin1Char('z') : QLatin1Char('a');
    if (letters && c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        return k == Change::High ? QLatin1Char('Z') : QLatin1Char('A');
    return c;
}

// The part of a literal that holds its value: inside the quotes of a text.
std::pair<qsizetype, qsizetype> valueRange(const SqlTokenView &t)
{
    if (t.kind == T::String)
        return {t.text.indexOf(QLatin1Char('\'')) + 1, t.text.size() - 1};
    return {0, t.text.size()};
}

// The literal with the digits (and a text's letters) of its value changed;
// quotes and the N prefix as they are.
void appendChanged(QString &out, const SqlTokenView &t, Change k)
{
    const auto [from, to] = valueRange(t);
    const bool text = t.kind == T::String;
    const qsizetype at = out.size();
    out += t.text;
    QChar *d = out.data() + at;
    for (qsizetype i = from; i < to; ++i)
        d[i] = changed(d[i], k, text);
}

QString changedLiteral(const SqlTokenView &t, Change k)
{
    QString out;
    out.reserve(t.text.size());
    appendChanged(out, t, k);
    return out;
}

// Whether a change gives the literal another text.
bool changeable(const SqlTokenView &t)
{
    const auto [from, to] = valueRange(t);
    for (qsizetype i = from; i < to; ++i)
        if (changed(t.text[i], Change::High, t.kind == T::String) != changed(t.text[i], Change::Low, t.kind == T::String))
            return true;
    return false;
}

// A literal's text as the adapted statement holds it (N'..' loses its N).
QStringView outputForm(QStringView literal, T::Kind kind)
{
    if (kind == T::String) {
        const qsizetype q = literal.indexOf(QLatin1Char('\''));
        return q > 0 ? literal.mid(q) : literal;
    }
    return literal;
}

bool plainLiteral(const SqlTokenView &t)
{
    if (t.kind == T::String) {
        const qsizetype q = t.text.indexOf(QLatin1Char('\''));
        return q >= 0 && t.text.size() - q >= 2 && t.text.endsWith(QLatin1Char('\''));
    }
    // Hexadecimal numbers keep their letters; a change of digits could make
    // another token of them.
    return t.kind == T::Number && !t.text.contains(QLatin1Char('x'), Qt::CaseInsensitive);
}

bool isWordIn(QStringView w, std::initializer_list<const char *> words)
{
    for (const char *x : words)
        if (w.compare(QLatin1StringView(x), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The text split into its literals, in order, and the rest.
struct Shape {
    QString key;
    std::vector<SqlTokenView> literals_;  // the literals that may vary
    std::vector<qsizetype> starts;    // where each starts in the text
};

// False when the text does not take part.
bool shapeOf(const QString &text, Shape &out)
{
    // A long text (a whole script in one batch) comes once.
    if (text.size() > 4096)
        return false;
    const std::vector<SqlTokenView> toks = TokenizeSqlViews(text);
    std::vector<bool> inCall;  // per open parenthesis: inside a function's arguments
    const SqlTokenView *prev = nullptr;
    bool first = true;
    qsizetype at = 0;
    out.key.reserve(text.size() + 8);
    for (const SqlTokenView &t : toks) {
        const qsizetype start = at;
        at += t.text.size();
        if (t.kind == T::Space || t.kind == T::Comment) {
            out.key += t.text;
            continue;
        }
        if (first && (t.kind != T::Word || !isWordIn(t.text, {"INSERT", "UPDATE", "DELETE"})))
            return false;
        first = false;
        if (t.kind == T::Variable)
            return false;
        if (t.kind == T::LParen) {
            // Literals among a function's (or a type's) arguments stay as
            // they are: a rule may read them (a style, a length).
            const bool call = prev && (prev->kind == T::Word || prev->kind == T::Name)
                && !isWordIn(prev->text, {"VALUES", "IN", "AND", "OR", "NOT", "WHERE", "ON"});
            inCall.push_back((!inCall.empty() && inCall.back()) || call);
        } else if (t.kind == T::RParen && !inCall.empty()) {
            inCall.pop_back();
        }
        prev = &t;
        const bool literal = t.kind == T::String || t.kind == T::Number;
        if (!literal) {
            out.key += t.text;
            continue;
        }
        if (!plainLiteral(t) || (!inCall.empty() && inCall.back()) || !changeable(t)) {
            out.key += QChar(2);
            out.key += t.text;
            continue;
        }
        out.key += QChar(1);
        appendChanged(out.key, t, Change::Low);
        out.literals_.push_back(t);
        out.starts.push_back(start);
    }
    return !first && !out.literals_.empty() && !text.contains(QChar(1)) && !text.contains(QChar(2));
}

// The text with each literal of the shape changed.
QString changedText(const QString &text, const Shape &s, Change k, std::vector<QString> &literals)
{
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    literals.clear();
    for (size_t i = 0; i < s.literals_.size(); ++i) {
        out += QStringView(text).mid(at, s.starts[i] - at);
        const QString c = changedLiteral(s.literals_[i], k);
        out += c;
        literals.push_back(outputForm(c, s.literals_[i].kind).toString());
        at = s.starts[i] + s.literals_[i].text.size();
    }
    out += QStringView(text).mid(at);
    return out;
}

// Everything but the text is the same, and nothing the form cannot copy.
bool sameBeside(const DialectStatement &a, const DialectStatement &b)
{
    return (a.kind == DialectStatement::Sql || a.kind == DialectStatement::Noop) && a.kind == b.kind
        && a.thenPart.empty() && b.thenPart.empty() && a.elsePart.empty() && b.elsePart.empty()
        && a.columnTypes.empty() && b.columnTypes.empty() && a.changesSchema == b.changesSchema
        && a.error == b.error && a.identityOn == b.identityOn && a.identityTable == b.identityTable
        && a.selectInto == b.selectInto && a.typeProbe == b.typeProbe && a.variables == b.variables
        && a.line == b.line && a.parts == b.parts && a.cleanup == b.cleanup;
}

using Chunks = std::vector<SqlServerDialect::ShapeForm::Chunk>;

// The places of the literals in a statement's text, from its two changed
// forms; false when they differ anywhere else.
bool chunksOf(const QString &high, const QString &low, const std::vector<QString> &highLits,
              const std::vector<QString> &lowLits, std::vector<bool> &used, size_t &next, Chunks &out)
{
    const std::vector<SqlTokenView> h = TokenizeSqlViews(high), l = TokenizeSqlViews(low);
    if (h.size() != l.size())
        return false;
    QString constant;
    for (size_t i = 0; i < h.size(); ++i) {
        if (h[i].kind != l[i].kind)
            return false;
        if (h[i].text == l[i].text) {
            constant += h[i].text;
            continue;
        }
        if (h[i].kind != T::String && h[i].kind != T::Number)
            return false;
        // The literals keep their order.
        const size_t slot = next++;
        if (slot >= used.size() || highLits[slot] != h[i].text || lowLits[slot] != l[i].text)
            return false;
        used[slot] = true;
        out.push_back({constant, -1});
        constant.clear();
        out.push_back({QString(), int(slot)});
    }
    out.push_back({constant, -1});
    return true;
}

QString filled(const Chunks &chunks, const std::vector<QStringView> &literals)
{
    qsizetype size = 0;
    for (const auto &p : chunks)
        size += p.slot >= 0 ? literals[size_t(p.slot)].size() : p.text.size();
    QString out;
    out.reserve(size);
    for (const auto &p : chunks) {
        if (p.slot >= 0)
            out += literals[size_t(p.slot)];
        else
            out += p.text;
    }
    return out;
}

} // namespace dialect_shapes

bool SqlServerDialect::sharesShapeForm(const QString &text) const
{
    dialect_shapes::Shape s;
    return dialect_shapes::shapeOf(text, s) && shapeForms_.contains(s.key);
}

std::shared_ptr<const AdaptedText> SqlServerDialect::adaptByShape(const QString &text, bool *fromForm)
{
    using namespace dialect_shapes;
    if (fromForm)
        *fromForm = false;
    Shape s;
    if (!shapeOf(text, s))
        return nullptr;
    std::vector<QStringView> literals;  // views into the text
    literals.reserve(s.literals_.size());
    for (size_t i = 0; i < s.literals_.size(); ++i)
        literals.push_back(outputForm(s.literals_[i].text, s.literals_[i].kind));
    if (auto it = shapeForms_.constFind(s.key); it != shapeForms_.constEnd()) {
        const ShapeForm &f = *it.value();
        auto a = std::make_shared<AdaptedText>(f.form);
        for (size_t k = 0; k < f.sql.size(); ++k)
            a->statements[k].sql = filled(f.sql[k], literals);
        if (fromForm)
            *fromForm = true;
        return a;
    }
    if (unshaped_.contains(s.key))
        return nullptr;
    if (!shapesSeen_.contains(s.key)) {
        if (shapesSeen_.size() >= 2000)
            shapesSeen_.clear();
        shapesSeen_.insert(s.key);
        return nullptr;
    }
    shapesSeen_.remove(s.key);

    auto own = std::make_shared<const AdaptedText>(adaptUncached(text));
    std::vector<QString> highLits, lowLits;
    AdaptedText high, low;
    try {
        // The changed copies are never run: whatever they meet only says
        // the shape is not shared.
        high = adaptUncached(changedText(text, s, Change::High, highLits));
        low = adaptUncached(changedText(text, s, Change::Low, lowLits));
    } catch (...) {
        unshaped_.insert(s.key);
        return own;
    }
    auto form = std::make_shared<ShapeForm>();
    bool fits = own->statements.size() == high.statements.size() && own->statements.size() == low.statements.size()
        && own->databases == high.databases && own->databases == low.databases;
    std::vector<bool> used(s.literals_.size(), false);
    size_t next = 0;
    for (size_t k = 0; fits && k < own->statements.size(); ++k) {
        const DialectStatement &o = own->statements[k];
        Chunks p;
        fits = sameBeside(o, high.statements[k]) && sameBeside(o, low.statements[k])
            && chunksOf(high.statements[k].sql, low.statements[k].sql, highLits, lowLits, used, next, p)
            && filled(p, literals) == o.sql;
        form->sql.push_back(std::move(p));
    }
    fits = fits && std::all_of(used.begin(), used.end(), [](bool u) { return u; });
    if (shapeForms_.size() >= 500)
        shapeForms_.clear();
    if (unshaped_.size() >= 2000)
        unshaped_.clear();
    if (!fits) {
        unshaped_.insert(s.key);
        return own;
    }
    form->form = *own;
    for (DialectStatement &st : form->form.statements)
        st.sql.clear();
    shapeForms_.insert(s.key, form);
    return own;
}

} // namespace ado
