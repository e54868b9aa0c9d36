// The tokenizer and the SQL Server -> SQLite rewrite rules, by their output.
#include "platform/engine/rewrite/SqlServerDialect.h"
#include "platform/engine/rewrite/SqlServerDialectInternal.h"
#include "platform/engine/rewrite/rules/Tree.h"
#include "platform/sqltext/SqlTokenizer.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using ado::DialectStatement;
using ado::SqlToken;

// Two views of one token list are checked: joining every token's text proves that no character is
// lost, and the filtered list pins kind and boundaries. The sample puts each delimiter where
// another rule could misread it, such as "with(nolock) -- no" inside a string and a quote inside a
// comment.
TEST(SqlTokenizer, KeepsLiteralsNamesAndCommentsWhole)
{
    const QString text = "SELECT [a]]b], \"x y\", N'it''s', 'with(nolock) -- no' -- tail 'x'\n"
                         "/* outer /* inner */ still */ 1.5e3, @@IDENTITY FROM t";
    const auto toks = ado::TokenizeSql(text);
    QString joined;
    for (const auto &t : toks)
        joined += t.text;
    EXPECT_EQ(joined, text);  // nothing lost or changed

    std::vector<std::pair<SqlToken::Kind, QString>> sig;
    // Blanks are tokens too, so they are dropped here to keep the expected list short; the joined
    // text above still covers them. Comments are let through by kind so that the nested block
    // comment can be seen as one token.
    for (const auto &t : toks)
        if (t.significant() || t.kind == SqlToken::Comment)
            sig.push_back({t.kind, t.text});
    const std::vector<std::pair<SqlToken::Kind, QString>> expected = {
        {SqlToken::Word, "SELECT"},
        {SqlToken::Name, "[a]]b]"},
        {SqlToken::Comma, ","},
        {SqlToken::Name, "\"x y\""},
        {SqlToken::Comma, ","},
        {SqlToken::String, "N'it''s'"},
        {SqlToken::Comma, ","},
        {SqlToken::String, "'with(nolock) -- no'"},
        {SqlToken::Comment, "-- tail 'x'"},
        {SqlToken::Comment, "/* outer /* inner */ still */"},
        {SqlToken::Number, "1.5e3"},
        {SqlToken::Comma, ","},
        {SqlToken::Variable, "@@IDENTITY"},
        {SqlToken::Word, "FROM"},
        {SqlToken::Word, "t"},
    };
    // Must stop the test on a mismatch, since the loop indexes both lists by the same k.
    ASSERT_EQ(sig.size(), expected.size());
    for (size_t k = 0; k < sig.size(); ++k) {
        EXPECT_EQ(sig[k].first, expected[k].first) << k;
        EXPECT_EQ(sig[k].second, expected[k].second) << k;
    }
    EXPECT_EQ(sig[1].second, "[a]]b]");
    // Index 2 counts the blank after SELECT, unlike sig[1] above. The token keeps its raw
    // spelling, and nameText() takes off the brackets and turns "]]" into "]", so [a]]b] gives
    // a]b.
    EXPECT_EQ(toks[2].nameText(), "a]b");
    // The value loses the N prefix and the outer quotes, and the doubled quote becomes one.
    EXPECT_EQ(SqlToken({SqlToken::String, "N'it''s'"}).stringValue(), "it's");
}

TEST(SqlTokenizer, UnterminatedLiteralRunsToTheEnd)
{
    // With no closing quote there is no error and no lost text: the rest of the input becomes the
    // last token, still of kind String.
    const auto toks = ado::TokenizeSql(u"select 'abc");
    ASSERT_EQ(toks.back().kind, SqlToken::String);
    EXPECT_EQ(toks.back().text, "'abc");
    // which tokens lack their closing mark
    const struct {
        QString text;
        bool open;
    } cases[] = {
        {"'abc", true},       {"'it''s'", false},  {"N'", true},          {"'a''", true},
        {"[a]]b", true},      {"[a]]b]", false},   {"\"x\"\"", true},    {"/* a /* b */", true},
        {"/* a /* b */ */", false}, {"-- open", false},
    };
    for (const auto &c : cases) {
        const auto t = ado::TokenizeSql(c.text);
        // Each text has to be exactly one token, or t[0] would not stand for the whole of it.
        ASSERT_EQ(t.size(), 1u) << c.text.toStdString();
        EXPECT_EQ(t[0].unterminated(), c.open) << c.text.toStdString();
    }
}

// The cut a driver of one statement a call gets: only at a ";" outside
// literals, quoted names (with "]]" inside) and nested block comments.
TEST(SqlTokenizer, SplitsStatementsOnlyAtTheirSemicolons)
{
    // The semicolon goes but the blanks around it stay, hence " SELECT 2". A piece with nothing
    // but blanks and comments is dropped, so "; ;" and a trailing comment add no piece, while a
    // comment ahead of real SQL stays with it. An unclosed literal swallows later semicolons.
    const struct {
        QString text;
        QStringList pieces;
    } cases[] = {
        {"SELECT [a]]b;c] FROM t; SELECT 2", {"SELECT [a]]b;c] FROM t", " SELECT 2"}},
        {"/* outer /* inner */ ; still */ SELECT 1;SELECT 2", {"/* outer /* inner */ ; still */ SELECT 1", "SELECT 2"}},
        {"SELECT 'a;b''c'; -- x;y\nSELECT \"q;\"\"r\"", {"SELECT 'a;b''c'", " -- x;y\nSELECT \"q;\"\"r\""}},
        {"UPDATE t SET a = 1;; ;\n -- done; /* x */\n", {"UPDATE t SET a = 1"}},
        {"SELECT 'open; never closed", {"SELECT 'open; never closed"}},
        {" ; ", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ado::SplitSqlStatements(c.text), c.pieces) << c.text.toStdString();
}

// The one SQL statement a text adapts to.
QString adapted(const QString &text, const QString &mainDb = "TIENDA")
{
    // A new dialect for each call, so no case can depend on an earlier one.
    ado::SqlServerDialect d;
    d.setMainDatabase(mainDb);
    const auto a = d.adaptUncached(text);
    // Returning a marker instead of failing here lets the caller's comparison show the count
    // beside the expected SQL, and keeps statements[0] from being read when there is none. A
    // single statement of another kind also ends here, as "<1 statements>".
    if (a.statements.size() != 1 || a.statements[0].kind != DialectStatement::Sql)
        return "<" + QString::number(a.statements.size()) + " statements>";
    return a.statements[0].sql;
}

TEST(SqlServerDialect, RewritesStatementsAsSQLiteNeedsThem)
{
    // Output is compared to the last blank. A removed hint leaves one blank of its own: two
    // before, two after and that one make the five ahead of "where". Each TOP becomes a LIMIT at
    // the end of its own SELECT, so in the paging case 20 closes the inner query and 10 the outer.
    // A "+" stays between numbers, becomes || between two literals, and otherwise QV_ADD, nested
    // from the left after products are bound: x + y * 2 gives QV_ADD(x, y * 2).
    const struct {
        const char *in, *out;
    } cases[] = {
        // table hints in every spacing, never inside a literal
        {"Select * from ta_usuarios  with(nolock)  where Nombre = 'a'", "Select * from ta_usuarios     where Nombre = 'a'"},
        {"SELECT * FROM T WITH ( NOLOCK ) WHERE X = 'with(nolock)'", "SELECT * FROM T    WHERE X = 'with(nolock)'"},
        {"select * from T (nolock), U WITH (ROWLOCK, UPDLOCK)", "select * from T  , U"},
        // TOP at its own level
        {"SELECT TOP 1 * FROM T", "SELECT   * FROM T LIMIT 1"},
        {"select top (5) a from T order by a", "select   a from T order by a LIMIT 5"},
        {"SELECT TOP 100 PERCENT a FROM T ORDER BY a", "SELECT   a FROM T ORDER BY a"},
        {"SELECT a, (SELECT TOP 1 b FROM U ORDER BY b DESC) AS r FROM T",
         "SELECT a, (SELECT   b FROM U ORDER BY b DESC LIMIT 1) AS r FROM T"},
        {"SELECT * FROM (SELECT TOP 10 *  FROM T WHERE ID NOT IN (SELECT TOP 20 ID FROM T  ORDER BY ID)  ORDER BY ID) AS Paginacion",
         "SELECT * FROM (SELECT   *  FROM T WHERE ID NOT IN (SELECT   ID FROM T  ORDER BY ID LIMIT 20)  ORDER BY ID LIMIT 10) AS Paginacion"},
        // functions
        {"SELECT ISNULL(a, 0), LEFT(b, 2), RIGHT(b,1) FROM T LEFT OUTER JOIN U ON 1=1",
         "SELECT IFNULL(a, 0), QV_LEFT(b, 2), QV_RIGHT(b,1) FROM T LEFT OUTER JOIN U ON 1=1"},
        {"SELECT CONVERT(NVARCHAR,[FECHA],103) AS [FECHA], CONVERT(Decimal(14,2),[PRECIO]) AS [PRECIO] FROM T",
         "SELECT QV_CONVERT('NVARCHAR',[FECHA],103) COLLATE SQLSRV AS [FECHA], QV_CONVERT('Decimal(14,2)',[PRECIO]) "
         "COLLATE SQLSRV AS [PRECIO] FROM T"},
        {"SELECT CAST(a AS varchar(10)) FROM T", "SELECT QV_CONVERT('varchar(10)', a) FROM T"},
        {"SELECT DATEADD(day, 1, GETDATE()), DATEDIFF(mm, a, b) FROM T",
         "SELECT DATEADD('day', 1, GETDATE()), DATEDIFF('mm', a, b) FROM T"},
        {"SELECT @@IDENTITY, SCOPE_IDENTITY()", "SELECT QV_IDENTITY(), QV_SCOPE_IDENTITY()"},
        // owners and other databases
        {"SELECT dbo.V_MA_Precios.IdLista FROM dbo.V_MA_Precios", "SELECT V_MA_Precios.IdLista FROM V_MA_Precios"},
        {"SELECT * FROM [TPV_CENTRO].[dbo].[MA_ARTICULOS]", "SELECT * FROM \"TPV_CENTRO\".[MA_ARTICULOS]"},
        {"SELECT * FROM TPV_CENTRO..MA_ARTICULOS a", "SELECT * FROM \"TPV_CENTRO\".MA_ARTICULOS a"},
        {"SELECT * FROM tienda.dbo.T", "SELECT * FROM T"},
        // "+" of text
        {"SELECT  Nombre, Cliente + Codigo + Sucursal AS Id From ma_destinatarios",
         "SELECT  Nombre, QV_ADD(QV_ADD(Cliente, Codigo), Sucursal) COLLATE SQLSRV AS Id From ma_destinatarios"},
        {"SELECT 'a' + 'b', 1 + 2, x + y * 2, -a + f(b) FROM T",
         "SELECT ('a' || 'b'), 1 + 2, QV_ADD(x, y * 2), QV_ADD(-a, f(b)) FROM T"},
        {"SELECT a - 1 + b, (a) + (b) FROM T", "SELECT QV_ADD(a - 1, b), QV_ADD((a), (b)) FROM T"},
        {"SELECT CASE WHEN a = 1 THEN b + 'x' END + c FROM T",
         "SELECT QV_ADD(CASE WHEN a = 1 THEN QV_ADD(b, 'x') END, c) FROM T"},
        {"SELECT * FROM T WHERE a = +1", "SELECT * FROM T WHERE a = +1"},
        // literals
        {"SELECT N'Ñandú', 'x'", "SELECT 'Ñandú', 'x'"},
        // a literal is a date only against a datetime column (tests in test_dates.cpp): unknown columns keep it
        {"SELECT * FROM T WHERE FECHA = '31/12/2023 10:30:00' OR F < '20250101 00:00:00'",
         "SELECT * FROM T WHERE FECHA = '31/12/2023 10:30:00' OR F < '20250101 00:00:00'"},
        // statement forms
        {"delete s_ta_equiv where idarticulo = 'x'", "delete FROM s_ta_equiv where idarticulo = 'x'"},
        {"TRUNCATE TABLE dbo.MA_CUENTAS_SALDOS_HIST", "DELETE FROM MA_CUENTAS_SALDOS_HIST"},
        {"ALTER TABLE dbo.T ADD C varchar(10)  Not Null  CONSTRAINT DF_T_C DEFAULT ('a')",
         "ALTER TABLE T ADD C varchar(10) COLLATE SQLSRV CONSTRAINT \"CK_LEN_C\" CHECK (length(C) <= 10)  Not Null  "
         "CONSTRAINT DF_T_C DEFAULT ('a')"},
        {"SELECT name FROM sys.objects WHERE type = 'U'", "SELECT name FROM QV_SYSOBJECTS WHERE type = 'U'"},
        {"SELECT * FROM INFORMATION_SCHEMA.COLUMNS", "SELECT * FROM QV_INFORMATION_SCHEMA_COLUMNS"},
    };
    // Inputs are decoded as UTF-8 for the sake of accented literals, and both sides are compared
    // as std::string so that a failure prints readable text.
    for (const auto &c : cases)
        EXPECT_EQ(adapted(QString::fromUtf8(c.in)).toStdString(), std::string(c.out)) << c.in;
}

std::vector<DialectStatement> statementsOf(const QString &text)
{
    // No main database is set here, unlike in adapted(), and the whole list is returned so that
    // kinds and nested parts can be examined.
    ado::SqlServerDialect d;
    return d.adaptUncached(text).statements;
}

TEST(SqlServerDialect, SplitsScriptsIntoStatements)
{
    // The save script: statements one per line after BEGIN TRANSACTION, no ";".
    auto s = statementsOf("BEGIN TRANSACTION \r\r\rUPDATE V_MA_ARTICULOS SET DESCRIPCION = 'a', COSTO = 1 WHERE "
                          "IDARTICULO = 'x'\rINSERT INTO V_MA_PRECIOS (A,B) SELECT A, B FROM T\rSELECT 1 UNION "
                          "SELECT 2\r");
    // Only carriage returns separate the statements, so the cut comes from the grammar. The SELECT
    // that feeds the INSERT and the one after UNION continue their statement; counting them as new
    // ones would give six.
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].kind, DialectStatement::BeginTrans);
    EXPECT_TRUE(s[1].sql.startsWith("UPDATE V_MA_ARTICULOS SET DESCRIPCION")) << s[1].sql.toStdString();
    EXPECT_TRUE(s[2].sql.startsWith("INSERT INTO V_MA_PRECIOS (A,B) SELECT")) << s[2].sql.toStdString();
    EXPECT_EQ(s[3].sql, "SELECT 1 UNION SELECT 2");

    s = statementsOf("SET NOCOUNT ON; COMMIT TRANSACTION\nROLLBACK TRAN\nGO\nbegin tran x\nSET TRANSACTION "
                     "ISOLATION LEVEL READ UNCOMMITTED\ncommit");
    // GO leaves no statement behind, while each SET leaves a Noop, so seven lines of script give
    // six entries.
    ASSERT_EQ(s.size(), 6u);
    EXPECT_EQ(s[0].kind, DialectStatement::Noop);
    EXPECT_EQ(s[1].kind, DialectStatement::CommitTrans);
    EXPECT_EQ(s[2].kind, DialectStatement::RollbackTrans);
    EXPECT_EQ(s[3].kind, DialectStatement::BeginTrans);
    EXPECT_EQ(s[4].kind, DialectStatement::Noop);
    EXPECT_EQ(s[5].kind, DialectStatement::CommitTrans);

    // IF NOT EXISTS (...) stmt ELSE BEGIN stmt stmt END
    s = statementsOf("if not exists(select idrubro from v_ta_rubros where idrubro = 'A') \r\n insert into v_ta_rubros "
                     "(idrubro, descripcion) values ('A','x') ELSE BEGIN update t set a = 1 delete t END select 3");
    // The branches hang under the If entry and are not counted here: only the If and the final
    // SELECT are at the top level.
    ASSERT_EQ(s.size(), 2u);
    ASSERT_EQ(s[0].kind, DialectStatement::If);
    // The condition becomes a query that yields 1 or 0, since SQLite has no IF statement; the
    // branches are kept apart in thenPart and elsePart.
    EXPECT_EQ(s[0].sql, "SELECT CASE WHEN not exists(select idrubro from v_ta_rubros where idrubro = 'A') THEN 1 ELSE 0 END");
    ASSERT_EQ(s[0].thenPart.size(), 1u);
    EXPECT_TRUE(s[0].thenPart[0].sql.startsWith("insert into v_ta_rubros"));
    // This BEGIN opens a block, not a transaction, so it adds no entry of its own, and the two
    // statements inside are separated without a semicolon.
    ASSERT_EQ(s[0].elsePart.size(), 2u);
    EXPECT_EQ(s[0].elsePart[1].sql, "delete FROM t");
    EXPECT_EQ(s[1].sql, "select 3");

    // ALTER VIEW becomes a drop and a create; CREATE VIEW keeps its SELECT.
    s = statementsOf("ALTER VIEW dbo.V AS SELECT TOP 100 PERCENT a + 'x' AS b FROM dbo.T");
    // SQLite cannot alter a view, so the order matters: the old one has to go before the create
    // can succeed. IF EXISTS lets the drop pass when there is none.
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].sql, "DROP VIEW IF EXISTS V");
    EXPECT_EQ(s[1].sql, "CREATE VIEW V AS SELECT   QV_ADD(a, 'x') COLLATE SQLSRV AS b FROM T");
    EXPECT_TRUE(s[1].changesSchema);
}

TEST(SqlServerDialect, CachesByTextAndNamesOtherDatabases)
{
    ado::SqlServerDialect d;
    d.setMainDatabase("TIENDA");
    auto a = d.adapt("select * from GRUPO..T, [TPV_NORTE].dbo.U, grupo.dbo.V");
    // GRUPO and grupo differ only in case and are listed once.
    EXPECT_EQ(a->databases, (QStringList{"GRUPO", "TPV_NORTE"}));
    // Comparing addresses, not contents, shows that the second call returned the stored object.
    EXPECT_EQ(d.adapt("select * from GRUPO..T, [TPV_NORTE].dbo.U, grupo.dbo.V").get(), a.get());
    d.setMainDatabase("GRUPO");  // a new main name changes the adaptation
    // The main database is not listed among the others, so naming it leaves the list empty.
    EXPECT_EQ(d.adapt("select * from GRUPO..T")->databases, QStringList{});
}

} // namespace

TEST(SqlServerDialect, CachedFormsFollowTheTextNotItsBuffer)
{
    ado::SqlServerDialect d;
    const QString a = QStringLiteral("SELECT ISNULL(X, 0) FROM T WHERE A = 'uno'");
    QString same = QStringLiteral("SELECT ISNULL(X, 0) FROM T WHERE A = ");
    same += QStringLiteral("'uno'");  // equal text in a buffer of its own
    QString other = a;
    // QString shares its buffer until written to, so this replace gives other a copy and leaves a
    // as it was.
    other.replace(QStringLiteral("uno"), QStringLiteral("dos"));  // same length, other text
    // Holding this pointer keeps the first result alive after clearCache(), so a newly built one
    // cannot land on the same address and the inequality below means something.
    const auto first = d.adapt(a);
    EXPECT_EQ(d.adapt(same), first);
    EXPECT_EQ(d.adapt(a), first);
    const auto second = d.adapt(other);
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->statements[0].sql.contains(QLatin1String("'dos'")));
    EXPECT_EQ(d.adapt(a), first);  // from the cache again after another text
    d.clearCache();
    const auto fresh = d.adapt(a);
    EXPECT_NE(fresh, first);  // adapted anew once the cache is cleared
    EXPECT_EQ(fresh->statements[0].sql, first->statements[0].sql);
    d.setMainDatabase(QStringLiteral("OTRA"));
    // The text names no database, yet the result is still built anew: changing the main name
    // retires every earlier form of this text.
    EXPECT_NE(d.adapt(a), fresh);
}

// A batch is its lines up to a line of GO alone, each line ended by a line
// feed (the last one too); a word holding "go" cuts nothing.
TEST(SqlServerDialect, CutsBatchesAtLinesOfGoAlone)
{
    // The text is split at line feeds and each piece gets one back. "B\r\n" splits into "B\r" and
    // an empty last piece, which gives "B\r\n\n". After a final GO there are no pieces, so the
    // batch is "", whereas "GO\n" leaves one empty piece and gives "\n". "Codigo" holds "go" and
    // so takes this path, gaining a line feed.
    const struct {
        QString text;
        QStringList batches;
    } cases[] = {
        {"SELECT Codigo FROM T", {"SELECT Codigo FROM T\n"}},
        {"SELECT 1 FROM T", {"SELECT 1 FROM T"}},  // no "go" at all: the text as it is
        {"A\nGO\nB", {"A\n", "B\n"}},
        {"A\r\n go \r\nB\r\n", {"A\r\n", "B\r\n\n"}},
        {"A\nGO", {"A\n", ""}},
        {"A\nGO\n", {"A\n", "\n"}},
        {"GO\nGO", {"", "", ""}},
        {"A\ngo\n\nB\nGOTO x\nGO 2", {"A\n", "\nB\nGOTO x\nGO 2\n"}},
        {"SELECT 'x\nGO\ny'", {"SELECT 'x\n", "y'\n"}},  // GO is a line, whatever surrounds it
    };
    for (const auto &c : cases)
        EXPECT_EQ(ado::dialect::adaptation::splitGo(c.text), c.batches) << c.text.toStdString();
}

// The tree a batch is read into, built from tokens kept or given up, is the
// same, and renders the text back: sibling and nested groups, CASE ... END,
// a group left open.
TEST(SqlServerDialect, TreeHoldsEveryTokenInItsGroup)
{
    using ado::dialect::Node;
    using ado::dialect::Seq;
    // Spells out the nesting, which render() hides: a leaf is its text and a dot, a group is
    // {open|children|close}. It is a std::function because the lambda has to call itself by name.
    // The three-argument arg() fills all places at once, so a "%" in the text is not taken for a
    // placeholder.
    std::function<QString(const Seq &)> shape = [&](const Seq &s) {
        QString out;
        for (const Node &n : s)
            out += n.leaf() ? QStringLiteral("%1.").arg(n.tok.text)
                            : QStringLiteral("{%1|%2|%3}").arg(n.tok.text, shape(n.kids), n.close.text);
        return out;
    };
    for (const QString text : {QStringLiteral("INSERT INTO T (a, b) VALUES ((1 + (2)), (3)), (CASE WHEN x THEN (4) END)"),
                               QStringLiteral("SELECT f((a), (b, (c)), ()) FROM (SELECT 1) q"),
                               QStringLiteral("SELECT (1, (2"), QStringLiteral("")}) {
        const std::vector<SqlToken> toks = ado::TokenizeSql(text);
        size_t i = 0;
        const Seq kept = ado::dialect::buildTree(toks, i, 0);
        // buildTree advances i past what it reads; stopping short would mean tokens left out of
        // the tree.
        EXPECT_EQ(i, toks.size());
        // The other overload takes the vector by move, so it is given a copy and both trees start
        // from equal tokens.
        std::vector<SqlToken> given = toks;
        const Seq moved = ado::dialect::buildTree(std::move(given));
        EXPECT_EQ(ado::dialect::render(kept), text);
        // Rendering is checked on the kept tree alone; equal shapes carry that result over to the
        // moved one.
        EXPECT_EQ(shape(moved), shape(kept)) << text.toStdString();
    }
    const std::vector<SqlToken> toks = ado::TokenizeSql(u"INSERT INTO T (a, b) VALUES ((1 + (2)), (3))");
    size_t i = 0;
    const Seq tree = ado::dialect::buildTree(toks, i, 0);
    // A fixed answer, because the loop only compares the two builds with each other and would pass
    // if both grouped wrongly alike. Blanks are leaves too, hence " ." between words, and (2) sits
    // two groups deep, inside (1 + (2)), which is itself inside the VALUES group.
    EXPECT_EQ(shape(tree).toStdString(), "INSERT. .INTO. .T. .{(|a.,. .b.|)} .VALUES. .{(|{(|1. .+. .{(|2.|)}|)},. .{(|3.|)}|)}");
}
