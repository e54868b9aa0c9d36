// The lenient JSON reader and the string builder it gathers strings in.
#include "platform/net/JSON.h"
#include "platform/net/cStringBuilder.h"
#include "platform/vb/ErrorVB.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

static void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

long errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const vb::ErrorVB &e) {
        return e.Number();
    }
    return 0;
}

// A compact rendering of a value tree, to compare whole results in a table.
QString dump(const ValorJSON &v)
{
    switch (v.tipo()) {
    case ValorJSON::Tipo::Nada:
        return QStringLiteral("<none>");
    case ValorJSON::Tipo::Vacio:
        return QStringLiteral("<empty>");
    case ValorJSON::Tipo::Nulo:
        return QStringLiteral("null");
    case ValorJSON::Tipo::Booleano:
        return v.booleano() ? QStringLiteral("true") : QStringLiteral("false");
    case ValorJSON::Tipo::Numero:
        return v.numero().ToText();
    case ValorJSON::Tipo::Texto:
        return QLatin1Char('\'') + v.texto() + QLatin1Char('\'');
    case ValorJSON::Tipo::Objeto: {
        QStringList parts;
        for (const QString &k : v.objeto()->Keys())
            parts << k + QLatin1Char('=') + dump(v.objeto()->Item(k));
        return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    case ValorJSON::Tipo::Arreglo: {
        QStringList parts;
        for (qsizetype i = 1; i <= v.arreglo()->Count(); ++i)
            parts << dump(v.arreglo()->Item(i));
        return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    }
    return QString();
}

struct Caso {
    const char *texto;
    const char *arbol;
    const char *errores;
};

TEST(JsonReader, ValuesAndErrorTexts)
{
    const Caso casos[] = {
        {"  {\"a\": 1}", "{a=1}", ""},
        {"5", "<none>", "Invalid JSON"},
        {"", "<none>", "Invalid JSON"},
        {"   ", "<none>", "Invalid JSON"},
        {"{'a':'x' 'b':2}", "{a='x',b=2}", ""},
        {"{a:1}", "{a=1}", ""},
        {"{\"a\":1,\"a\":2}", "{a=1}",
         "This key is already associated with an element of this collection: a\r\n"},
        {"{\"two words\":1}", "{twowords=1}", ""},
        {"{\"a\":1", "{a=<empty>}", "Missing '}': {\"a\":1\r\n"},
        {"[1, 2.5, -3e2]", "[1,2.5,-300]", ""},
        {"[\"\\u00e9\\n\"]", "['\xc3\xa9\n']", ""},
        {"[\"\\q\"]", "['q']", ""},
        {"{\"a\":tru}", "{a=false,tru}=<empty>}",
         "Invalid Boolean at position 6 : tru}\r\nMissing '}': {\"a\":tru}\r\n"},
        {"[tru]", "[false]", "Invalid Boolean at position 2 : tru]\r\n"},
        {"/* lead */ ({\"a\":(1)}) // tail", "{a=1}", ""},
        {"{\"a\":1},{\"b\":2}", "{a=1}", ""},
        // Standard forms the service answers with.
        {"{\"d\":\"GASEOSA 1,5L\",\"n\":null,\"t\":true,\"o\":{\"x\":[]}}", "{d='GASEOSA 1,5L',n=null,t=true,o={x=[]}}",
         ""},
        {"[{\"a\":\"[x]\"}]", "[{a='[x]'}]", ""},
        {"{\"s\":\"a\\\"b\\\\c\\/d\\te\"}", "{s='a\"b\\c/d\te'}", ""},
        // Broken texts end with what was read.
        {"{\"a\":x}", "{}", "Type mismatch: a\r\n"},
        {"[1,x]", "[1]", "Type mismatch: x]\r\n"},
        {"[1", "[<empty>]", "Missing ']': [1\r\n"},
        {"{\"a\" 1}", "{a=1}", "Invalid Key at position 6 : a\r\n"},
        {"{\"a\":nul}", "{a=<empty>,nul}=<empty>}",
         "Invalid null value at position 6 : nul}\r\nMissing '}': {\"a\":nul}\r\n"},
        {"{\"a\":\"unclosed", "{a='unclosed'}", "Missing '}': {\"a\":\"unclosed\r\n"},
        {"{\"a\":1e99}", "{}", "Overflow: a\r\n"},
        {"[-]", "[]", "Type mismatch: ]\r\n"},
        // Keys and strings read whole or character by character agree.
        {"{\"a:b\":1, \"c\" : \"x\\\\y\", 'd':'e\\tf'}", "{a:b=1,c='x\\y',d='e\tf'}", ""},
        {"{\"k\"}", "{}", "Invalid Key at position 5 : k\r\nType mismatch: k\r\n"},
        {"[1-2]", "[]", "Type mismatch: ]\r\n"},
    };
    for (const Caso &c : casos) {
        const QString texto = QString::fromUtf8(c.texto);
        const ValorJSON v = json::LeerJSON(texto);
        EXPECT_EQ(dump(v), QString::fromUtf8(c.arbol)) << c.texto;
        EXPECT_EQ(json::gErroresJSON, QString::fromUtf8(c.errores)) << c.texto;
    }
}

TEST(JsonReader, NumbersAreExactDecimals)
{
    const ValorJSON v = json::LeerJSON(QStringLiteral("[0.1, 12345678901234567890.5, 1E-3, 0.000, -0, 7.50]"));
    ASSERT_TRUE(v.EsArreglo());
    const QStringList esperados = {QStringLiteral("0.1"), QStringLiteral("12345678901234567890.5"),
                                   QStringLiteral("0.001"), QStringLiteral("0"), QStringLiteral("0"),
                                   QStringLiteral("7.5")};
    ASSERT_EQ(v.arreglo()->Count(), esperados.size());
    for (int i = 0; i < esperados.size(); ++i)
        EXPECT_EQ(v.arreglo()->Item(i + 1).numero().ToText(), esperados[i]);
}

TEST(JsonReader, DeepAndHugeInputsTerminate)
{
    // Nesting far past any real answer ends the whole parse at the limit:
    // no value, one entry, not one rebuilt nesting per bracket.
    for (const QString &profundo :
         {QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']')), QString(200000, QLatin1Char('[')),
          QStringLiteral("{\"a\":") + QString(600, QLatin1Char('[')) + QStringLiteral("1}"),
          QString(300, QLatin1Char('[')) + QStringLiteral("{'a':") + QString(300, QLatin1Char('[')) + QStringLiteral("]")}) {
        const ValorJSON v = json::LeerJSON(profundo);
        EXPECT_TRUE(v.EsNada()) << profundo.size();
        EXPECT_EQ(json::gErroresJSON, QStringLiteral("JSON anidado a más de 512 niveles de objetos o listas\r\n"));
    }
    // At the limit itself the text reads.
    const ValorJSON hondo = json::LeerJSON(QString(512, QLatin1Char('[')) + QString(512, QLatin1Char(']')));
    EXPECT_TRUE(hondo.EsArreglo());
    EXPECT_EQ(json::gErroresJSON, QString());

    // A long string and many members.
    QString grande = QStringLiteral("{\"s\":\"") + QString(300000, QLatin1Char('x')) + QStringLiteral("\"");
    for (int i = 0; i < 5000; ++i)
        grande += QStringLiteral(",\"k%1\":%1").arg(i);
    grande += QLatin1Char('}');
    const ValorJSON g = json::LeerJSON(grande);
    ASSERT_TRUE(g.EsObjeto());
    EXPECT_EQ(g.objeto()->Count(), 5001);
    EXPECT_EQ(g.objeto()->Item(QStringLiteral("s")).texto().size(), 300000);
    EXPECT_EQ(json::gErroresJSON, QString());

    // Every prefix of a valid answer ends without looping.
    const QString texto = QStringLiteral("{'a': [1, {\"b\": \"x\\u0041\"}, true, null], c: -2.5e1 /*z*/}");
    for (qsizetype n = 0; n <= texto.size(); ++n)
        json::LeerJSON(texto.left(n));
}

TEST(JsonReader, CommentsAndOddSkips)
{
    // "**/" does not close a block comment; a lone "/" is passed over.
    EXPECT_EQ(dump(json::LeerJSON(QStringLiteral("/* a **/ [1]"))), QStringLiteral("<none>"));
    EXPECT_EQ(dump(json::LeerJSON(QStringLiteral("/* a */ [1 / 2]"))), QStringLiteral("[1,2]"));
    EXPECT_EQ(dump(json::LeerJSON(QStringLiteral("// line\n[3]"))), QStringLiteral("[3]"));
}

TEST(StringBuilder, GrowsByChunksAndEdits)
{
    cStringBuilder sb;
    EXPECT_EQ(sb.Length(), 0);
    EXPECT_EQ(sb.Capacity(), 0);
    EXPECT_EQ(sb.ChunkSize(), 8192);
    EXPECT_EQ(sb.toString(), QString());
    sb.Append(QStringLiteral("a"));
    EXPECT_EQ(sb.Capacity(), 8192);
    EXPECT_EQ(sb.Length(), 1);

    cStringBuilder c;
    c.ChunkSize(4);
    c.Append(QStringLiteral("0123456789"));
    EXPECT_EQ(c.Capacity(), 12);

    cStringBuilder e;
    e.Append(QStringLiteral("cd"));
    e.Insert(0, QStringLiteral("ab"));
    EXPECT_EQ(e.toString(), QStringLiteral("abcd"));
    e.Insert(2, QStringLiteral("x"));
    EXPECT_EQ(e.toString(), QStringLiteral("abxcd"));
    EXPECT_EQ(errorOf([&] { e.Insert(6, QStringLiteral("y")); }), 9);
    EXPECT_EQ(errorOf([&] { e.Insert(-1, QStringLiteral("y")); }), 9);
    EXPECT_EQ(e.toString(), QStringLiteral("abxcd"));

    cStringBuilder big;
    big.ChunkSize(4);
    big.Append(QStringLiteral("ab"));
    big.Insert(1, QString(13, QLatin1Char('z'))); // needs 15: four chunks
    EXPECT_EQ(big.Capacity(), 16);
    EXPECT_EQ(big.toString(), QLatin1Char('a') + QString(13, QLatin1Char('z')) + QLatin1Char('b'));

    cStringBuilder r;
    r.Append(QStringLiteral("abcd"));
    const int cap = r.Capacity();
    r.Remove(1, 2);
    EXPECT_EQ(r.toString(), QStringLiteral("ad"));
    EXPECT_EQ(r.Capacity(), cap);
    cStringBuilder r2;
    r2.Append(QStringLiteral("abcd"));
    EXPECT_EQ(errorOf([&] { r2.Remove(3, 2); }), 9);
    EXPECT_EQ(r2.toString(), QStringLiteral("abcd"));

    r2.AppendNL(QStringLiteral("e"));
    EXPECT_EQ(r2.toString(), QStringLiteral("abcde\r\n"));
    EXPECT_EQ(errorOf([&] { r2.ChunkSize(0); }), 5);
}

TEST(StringBuilder, FindAndHeapMinimize)
{
    cStringBuilder f;
    f.Append(QStringLiteral("abcd"));
    EXPECT_EQ(f.Find(QStringLiteral("d"), 1, 0), 4);
    EXPECT_EQ(f.Find(QStringLiteral("cd"), 0, 0), 3);
    EXPECT_EQ(f.Find(QStringLiteral("D"), 1, 0), 0);
    EXPECT_EQ(f.Find(QStringLiteral("D"), 1, 1), 4);
    EXPECT_EQ(f.Find(QStringLiteral("b"), 3, 0), 0);
    f.Remove(2, 2);
    EXPECT_EQ(f.Find(QStringLiteral("c"), 0, 0), 0); // still in the buffer, past the text

    struct {
        int length;
        int capacity;
    } casos[] = {{1, 4}, {5, 8}, {9, 12}};
    for (const auto &c : casos) {
        cStringBuilder h;
        h.ChunkSize(4);
        h.Append(QString(12, QLatin1Char('x')));
        h.Remove(c.length, 12 - c.length);
        h.HeapMinimize();
        EXPECT_EQ(h.Capacity(), c.capacity) << c.length;
        EXPECT_EQ(h.Length(), c.length);
    }

    cStringBuilder t;
    t.ChunkSize(8);
    t.Append(QStringLiteral("12345678"));
    t.TheString(QStringLiteral("z"));
    EXPECT_EQ(t.Capacity(), 8);
    EXPECT_EQ(t.Length(), 1);
    t.TheString(QString());
    EXPECT_EQ(t.Capacity(), 0);
    t.Append(QStringLiteral("q"));
    t.Clear();
    EXPECT_EQ(t.ChunkSize(), 8);
    EXPECT_EQ(t.Length(), 0);
}

} // namespace
