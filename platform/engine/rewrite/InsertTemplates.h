#pragma once
// Scripts load rows as one INSERT ... VALUES of literals after another, each
// statement differing from the last only in its literals. Such a statement
// is adapted in full once for each shape: its words, names and blanks as
// written, and of each literal only what the rules read of it (its class,
// below). Later statements of that shape take the adapted text with their
// own literals put in the places the first one's took.
//
// A shape is kept only when its adapted form shows each literal whole and
// unchanged (N'..' written '..'), once, in the order written, and nothing
// else of the statement holds it; when every value goes into a column of
// its table whose type is a number or a text (a date's literal is read for
// its date, which no class tells); and only while the dialect keeps its
// cache (the tables' columns as they were).
//
// What the rules read of a literal in such a statement, and so its class:
// a text's N prefix, its length and its length without trailing blanks
// (the type a literal has, a literal longer than its column by blanks
// alone); a number's type as a literal, the smallest integer type and money
// type that hold it and whether it has more digits than a double holds
// (whether it fits its column exactly as written). A rule that comes to read
// more of a literal in an INSERT ... VALUES must add it to the class
// (literalClass in InsertTemplates.cpp).
#include "platform/engine/rewrite/SqlServerDialect.h"
#include "platform/engine/rewrite/rules/Columns.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <memory>
#include <vector>

namespace ado::dialect {

// One INSERT ... VALUES of literals read from its tokens: the key of its
// shape and where its literals are.
struct InsertReading {
    QString key;
    struct Literal {
        QStringView text;  // as written, N prefix included
        bool wide = false;  // N'..'
    };
    std::vector<Literal> literals;
    int values = 0;  // the VALUES list's length
    QStringView text;  // the statement, its first word to its ")" or ";"
};

// One such INSERT read from toks at i (an optional ";" after it): r filled
// and `next` past it. None: only blanks from i on. Short: the tokens end
// inside it or right after it, and whole is false (a piece of a longer
// text: it may go on, or a ";" follow). Other: something else.
enum class InsertRead { Insert, None, Short, Other };
InsertRead ReadInsertAt(const std::vector<SqlTokenView> &toks, size_t i, bool whole, InsertReading &r, size_t &next);
// The text's first word is INSERT: told before any tokenizing.
bool StartsWithInsert(const QString &text);

class InsertTemplates {
public:
    enum class Found { Adapted, Unknown, Refused };
    // The adapted form of the statement read as r, from its shape's template.
    Found find(const InsertReading &r, DialectStatement &out) const;
    // Keeps the shape of r as adapted into `adapted` (the statement's own
    // text adapted alone), or that it has no template; the shape's number
    // (0 for none).
    quint64 learn(const InsertReading &r, const QString &text, const AdaptedText &adapted, const TableShapes &shapes);
    void clear() { shapes_.clear(); }
    size_t size() const { return size_t(shapes_.size()); }
    size_t used() const { return used_; }  // statements answered from a template

private:
    struct Template {
        bool usable = false;
        DialectStatement statement;  // sql left empty
        // The text around the literals, one more than they are; each
        // literal goes in its order, an N'..' one without its N.
        std::vector<QString> pieces;
        qsizetype fixed = 0;         // the pieces' length
        quint64 number = 0;
        std::shared_ptr<const BoundShape> bound;  // nullptr: a literal no parameter takes alike
    };
    QHash<QString, std::shared_ptr<const Template>> shapes_;
    quint64 numbered_ = 0;  // never reused, across clears too
    mutable size_t used_ = 0;
};

// The whole text when it is one INSERT ... VALUES of literals (r filled),
// read from a copy-free tokenization; false at once for most other texts.
bool ReadOneInsert(const QString &text, InsertReading &r);

} // namespace ado::dialect
