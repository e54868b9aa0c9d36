#pragma once
// The token tree the SQL Server rewriter works on: a token, or a group (a
// parenthesis with its contents, or CASE ... END), with the small helpers
// every rule family shares.
#include "platform/sqltext/SqlTokenizer.h"

#include <QString>
#include <vector>

namespace ado::dialect {

using T = SqlToken;

struct Node {
    enum Group { Leaf, Paren, Case };
    Group group = Leaf;
    SqlToken tok;    // the leaf, or the opening token
    SqlToken close;  // ")" or END
    std::vector<Node> kids;

    bool leaf() const { return group == Leaf; }
    bool isWord(QLatin1StringView w) const { return group == Leaf && tok.isWord(w); }
    bool isOp(QLatin1StringView o) const { return group == Leaf && tok.isOp(o); }
    bool significant() const { return group != Leaf || tok.significant(); }
    bool is(T::Kind k) const { return group == Leaf && tok.kind == k; }
};
using Seq = std::vector<Node>;

Node leafOf(T::Kind k, const QString &text);
// closeKind: 0 the whole text, 1 up to ")", 2 up to END.
Seq buildTree(const std::vector<SqlToken> &toks, size_t &i, int closeKind);
// The whole text's tree, its tokens moved into it.
Seq buildTree(std::vector<SqlToken> &&toks);

void renderTo(const Seq &s, QString &out);
QString render(const Seq &s, size_t from = 0, size_t to = size_t(-1));

int nextSig(const Seq &s, int i);
int prevSig(const Seq &s, int i);
inline int firstSig(const Seq &s) { return nextSig(s, -1); }
bool isWordAt(const Seq &s, int i, QLatin1StringView w);

// SQL keywords that end an operand or a name.
bool isKeyword(const Node &n);
// The keyword's place in the list (one lookup for several tests), or -1.
int keywordIndex(const Node &n);
bool isNamePart(const Node &n);
Seq trimmedSeq(const Seq &s, size_t from, size_t to);

// =, <>, !=, <, >, <=, >=, !<, !>
bool isComparison(const Node &n);
// The operand of an operator around i, scanning back (start) or forward
// (end) to a comma, a comparison or a keyword; "x COLLATE name" is whole.
int operandStart(const Seq &s, int i);
int operandEnd(const Seq &s, int i);

} // namespace ado::dialect
