// LIKE as SQL Server matches: case-insensitive, accent-sensitive, trailing
// blanks of the text ignored, [ ] sets, _ and %, ESCAPE, NULL. A [ that no
// ] closes matches nothing, as SQL Server answers such a pattern.
#include "platform/engine/functions/SqliteFolding.h"

#include <QString>
#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

namespace ado {

namespace {

struct LikeToken {
    enum Kind { Lit, One, Many, Set, Never } kind;
    char32_t ch = 0;
    bool negate = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;

    LikeToken(Kind k, char32_t c = 0) : kind(k), ch(c) {}
};

std::vector<LikeToken> compileLike(const std::u32string &p, char32_t esc, bool hasEsc)
{
    std::vector<LikeToken> out;
    for (size_t k = 0; k < p.size(); ++k) {
        char32_t c = p[k];
        if (hasEsc && c == esc && k + 1 < p.size()) {
            out.emplace_back(LikeToken::Lit, p[++k]);
        } else if (c == U'%') {
            if (out.empty() || out.back().kind != LikeToken::Many)
                out.emplace_back(LikeToken::Many);
        } else if (c == U'_') {
            out.emplace_back(LikeToken::One);
        } else if (c == U'[') {
            size_t close = p.find(U']', k + 2);  // "[]...]" holds a literal ']'
            if (close == std::u32string::npos) {
                out.emplace_back(LikeToken::Never);
                continue;
            }
            LikeToken t(LikeToken::Set);
            size_t q = k + 1;
            if (p[q] == U'^' && q + 1 < close) {
                t.negate = true;
                ++q;
            }
            for (; q < close; ++q) {
                if (q + 2 < close && p[q + 1] == U'-')
                    t.ranges.push_back({p[q], p[q + 2]}), q += 2;
                else
                    t.ranges.push_back({p[q], p[q]});
            }
            out.push_back(std::move(t));
            k = close;
        } else {
            out.emplace_back(LikeToken::Lit, c);
        }
    }
    return out;
}

inline bool tokenMatches(const LikeToken &t, char32_t c)
{
    switch (t.kind) {
    case LikeToken::Lit: return t.ch == c;
    case LikeToken::One: return true;
    case LikeToken::Set: {
        bool in = false;
        for (auto [lo, hi] : t.ranges)
            if (c >= lo && c <= hi) {
                in = true;
                break;
            }
        return in != t.negate;
    }
    case LikeToken::Many:
    case LikeToken::Never: break;
    }
    return false;
}

// `at(i)` is the folded character i of the matched text.
template <class At>
bool likeMatch(const std::vector<LikeToken> &pat, At at, size_t n)
{
    size_t pi = 0, si = 0;
    size_t starP = size_t(-1), starS = 0;
    while (si < n) {
        if (pi < pat.size() && pat[pi].kind == LikeToken::Many) {
            starP = pi++;
            starS = si;
        } else if (pi < pat.size() && tokenMatches(pat[pi], at(si))) {
            ++pi;
            ++si;
        } else if (starP != size_t(-1)) {
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    while (pi < pat.size() && pat[pi].kind == LikeToken::Many)
        ++pi;
    return pi == pat.size();
}

// The match, also without the text's trailing blanks (they do not count).
template <class At>
bool likeMatchTrimmed(const std::vector<LikeToken> &pat, At at, size_t n)
{
    size_t trimmed = n;
    while (trimmed > 0 && at(trimmed - 1) == U' ')
        --trimmed;
    return likeMatch(pat, at, n) || (trimmed != n && likeMatch(pat, at, trimmed));
}

} // namespace

void SqlLike(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    for (int k = 0; k < argc; ++k)
        if (sqlite3_value_type(argv[k]) == SQLITE_NULL)
            return sqlite3_result_null(ctx);
    const auto *pp = sqlite3_value_text(argv[0]);
    int pn = sqlite3_value_bytes(argv[0]);
    const auto *sp = sqlite3_value_text(argv[1]);
    int sn = sqlite3_value_bytes(argv[1]);
    char32_t esc = 0;
    bool hasEsc = false;
    if (argc > 2 && sqlite3_value_bytes(argv[2]) == 1 && sqlite3_value_text(argv[2])[0] < 0x80) {
        esc = FoldCase(sqlite3_value_text(argv[2])[0]);
        hasEsc = true;
    } else if (argc > 2) {
        const QString given = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[2])),
                                                sqlite3_value_bytes(argv[2]));
        const std::u32string e = given.toStdU32String();
        if (e.size() != 1) {
            const QByteArray msg =
                QStringLiteral("The invalid escape character \"%1\" was specified in a LIKE predicate.").arg(given).toUtf8();
            return sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
        }
        esc = FoldCase(e[0]);
        hasEsc = true;
    }
    struct Compiled {
        std::vector<LikeToken> tokens;
        char32_t esc = 0;
        bool hasEsc = false;
        // '%text%' with plain ASCII letters only, as the grid's search
        // writes it: a search for the bytes, folded
        std::string infix;
        bool isInfix = false;
    };
    auto compile = [&] {
        Compiled k{compileLike(FoldedOf(pp, pn), esc, hasEsc), esc, hasEsc, {}, false};
        const auto &t = k.tokens;
        k.isInfix = t.size() >= 3 && t.front().kind == LikeToken::Many && t.back().kind == LikeToken::Many;
        for (size_t i = 1; k.isInfix && i + 1 < t.size(); ++i) {
            k.isInfix = t[i].kind == LikeToken::Lit && t[i].ch < 0x80;
            k.infix.push_back(char(t[i].ch));
        }
        return k;
    };
    // the pattern is compiled once per statement, kept beside the argument
    Compiled local;
    const Compiled *c = static_cast<Compiled *>(sqlite3_get_auxdata(ctx, 0));
    if (!c) {
        local = compile();
        sqlite3_set_auxdata(ctx, 0, new Compiled(local), [](void *p) { delete static_cast<Compiled *>(p); });
        c = &local;
    }
    if (c->esc != esc || c->hasEsc != hasEsc) {
        local = compile();
        c = &local;
    }
    const auto &pat = c->tokens;
    bool m;
    if (!HasNonAscii(sp, sn)) {
        auto lower = [](unsigned char b) { return char(b >= 'A' && b <= 'Z' ? b + 32 : b); };
        if (c->isInfix) {
            // (trailing blanks cannot hide a text that is there)
            const std::string &x = c->infix;
            const size_t nx = x.size();
            m = false;
            for (size_t i = 0; !m && i + nx <= size_t(sn); ++i) {
                if (lower(sp[i]) != x[0])
                    continue;
                size_t k = 1;
                while (k < nx && lower(sp[i + k]) == x[k])
                    ++k;
                m = k == nx;
            }
        } else {
            // Plain ASCII folds byte by byte: no copy of the text for each row.
            m = likeMatchTrimmed(pat, [sp, lower](size_t i) { return char32_t(static_cast<unsigned char>(lower(sp[i]))); },
                                 size_t(sn));
        }
    } else {
        // accented names: folded on the stack, not through a QString
        char32_t latin[256];
        const int n = FoldLatin(sp, sn, latin, 256);
        if (n >= 0) {
            m = likeMatchTrimmed(pat, [&latin](size_t i) { return latin[i]; }, size_t(n));
        } else {
            const std::u32string s = FoldedOf(sp, sn);
            m = likeMatchTrimmed(pat, [&s](size_t i) { return s[i]; }, s.size());
        }
    }
    sqlite3_result_int(ctx, m ? 1 : 0);
}

namespace {

// The text as the LIKE compares it, as UTF-8.
std::string LikeTextOf(const unsigned char *s, int n)
{
    if (!HasNonAscii(s, n)) {
        std::string out(reinterpret_cast<const char *>(s), size_t(n));
        for (char &c : out)
            if (c >= 'A' && c <= 'Z')
                c = char(c + 32);
        return out;
    }
    const std::u32string f = FoldedOf(s, n);
    return QString::fromUcs4(f.data(), qsizetype(f.size())).toUtf8().toStdString();
}

} // namespace

void SqlLikeText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const std::string t = LikeTextOf(sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0]));
    sqlite3_result_text(ctx, t.data(), int(t.size()), SQLITE_TRANSIENT);
}

// What the trigram tables hold, so that a piece the LIKE finds is a piece
// of their text. Their tokenizer ends a text at its first U+0000, and no
// piece of a pattern holds a control character (each ends one), so every
// control is a blank there: the rest of the text is still indexed and no
// piece is lost.
void SqlSearchText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    std::string t = LikeTextOf(sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0]));
    // (bytes below 0x80 are whole characters in UTF-8)
    for (char &c : t)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    sqlite3_result_text(ctx, t.data(), int(t.size()), SQLITE_TRANSIENT);
}

// PATINDEX(pattern, text): where the pattern's first match starts (1-based),
// 0 for none; a pattern that does not start with % must match from the start.
void SqlPatindex(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    std::vector<LikeToken> pat =
        compileLike(FoldedOf(sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0])), 0, false);
    const std::u32string s = FoldedOf(sqlite3_value_text(argv[1]), sqlite3_value_bytes(argv[1]));
    if (pat.empty() || pat.front().kind != LikeToken::Many) {
        const bool m = likeMatchTrimmed(pat, [&s](size_t i) { return s[i]; }, s.size());
        return sqlite3_result_int(ctx, m && !s.empty() ? 1 : 0);
    }
    while (!pat.empty() && pat.front().kind == LikeToken::Many)
        pat.erase(pat.begin());
    if (pat.empty())
        return sqlite3_result_int(ctx, s.empty() ? 0 : 1);
    for (size_t from = 0; from < s.size(); ++from) {
        if (likeMatchTrimmed(pat, [&s, from](size_t i) { return s[from + i]; }, s.size() - from))
            return sqlite3_result_int64(ctx, qint64(from) + 1);
    }
    sqlite3_result_int(ctx, 0);
}

} // namespace ado
