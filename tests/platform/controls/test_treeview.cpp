#include "platform/controls/TreeView.h"
#include "platform/vb/ErrorVB.h"

#include <gtest/gtest.h>

using ctl::TreeView;

namespace {

long Numero(const std::function<void()> &f)
{
    try {
        f();
    } catch (const vb::ErrorVB &e) {
        return e.Number();
    }
    return 0;
}

} // namespace

TEST(Arbol, NodosPorClaveYOrdenConSusParientes)
{
    TreeView tv;
    tv.AddNode(QString(), TreeView::tvwFirst, QStringLiteral("A"), QStringLiteral("raiz"));
    tv.AddNode(QStringLiteral("A"), TreeView::tvwChild, QStringLiteral("A1"), QStringLiteral("uno"));
    tv.AddNode(QStringLiteral("A"), TreeView::tvwChild, QStringLiteral("A2"), QStringLiteral("dos"));
    tv.AddNode(QStringLiteral("A1"), TreeView::tvwChild, QStringLiteral("A11"), QStringLiteral("once"));
    tv.AddNode(QStringLiteral("A1"), TreeView::tvwPrevious, QStringLiteral("A0"), QStringLiteral("cero"));
    EXPECT_EQ(tv.NodeCount(), 5);
    // Positions follow the order of adding; siblings the order in the tree.
    EXPECT_EQ(tv.Nodes(4).Key(), QStringLiteral("A11"));
    EXPECT_EQ(tv.Nodes(QStringLiteral("A11")).Parent().Key(), QStringLiteral("A1"));
    EXPECT_TRUE(tv.Nodes(1).Parent().IsNothing());
    QStringList hijos;
    for (ctl::Node n = tv.Nodes(QStringLiteral("A")).Child(); !n.IsNothing(); n = n.Next())
        hijos << n.Key();
    EXPECT_EQ(hijos, (QStringList{"A0", "A1", "A2"}));
    EXPECT_EQ(tv.Nodes(QStringLiteral("A0")).Index(), 5);
    // Keys are compared exactly.
    EXPECT_FALSE(tv.ExisteClave(QStringLiteral("a1")));

    EXPECT_EQ(Numero([&] { tv.AddNode(QStringLiteral("A9"), TreeView::tvwChild, QStringLiteral("A91"), QString()); }), 35601);
    EXPECT_EQ(Numero([&] { tv.AddNode(QStringLiteral("A"), TreeView::tvwChild, QStringLiteral("A2"), QString()); }), 35602);
    EXPECT_EQ(Numero([&] { tv.Nodes(6); }), 35600);
    EXPECT_EQ(Numero([&] { tv.Nodes(QStringLiteral("B")); }), 35601);
    EXPECT_EQ(tv.NodeCount(), 5);

    tv.ClearNodes();
    EXPECT_EQ(tv.NodeCount(), 0);
    EXPECT_FALSE(tv.ExisteClave(QStringLiteral("A")));
}

TEST(Arbol, SoloElUsuarioLevantaElAvisoDeMarca)
{
    TreeView tv;
    tv.setCheckBoxes(true);
    tv.AddNode(QString(), TreeView::tvwFirst, QStringLiteral("A"), QStringLiteral("raiz"));
    ctl::Node hijo = tv.AddNode(QStringLiteral("A"), TreeView::tvwChild, QStringLiteral("A1"), QStringLiteral("uno"));
    QStringList avisos;
    QObject::connect(&tv, &TreeView::NodeCheck, &tv, [&](ctl::Node n) { avisos << n.Key(); });
    hijo.setChecked(true);
    EXPECT_TRUE(hijo.Checked());
    EXPECT_TRUE(avisos.isEmpty());
    tv.topLevelItem(0)->setCheckState(0, Qt::Checked); // the user's click
    EXPECT_EQ(avisos, QStringList{"A"});
    tv.setCheckBoxes(false);
    EXPECT_FALSE(tv.Nodes(1).Checked());
}

namespace {

// Every node from the top: depth, key, text, position, check box.
void Forma(const QTreeWidgetItem *it, int nivel, QStringList &out)
{
    out << QString(nivel, QLatin1Char(' ')) + it->data(0, Qt::UserRole + 1).toString() + QLatin1Char('|') + it->text(0) +
               QLatin1Char('|') + QString::number(it->data(0, Qt::UserRole + 2).toInt()) + QLatin1Char('|') +
               ((it->flags() & Qt::ItemIsUserCheckable) ? QString::number(it->checkState(0)) : QStringLiteral("-"));
    for (int i = 0; i < it->childCount(); ++i)
        Forma(it->child(i), nivel + 1, out);
}

QStringList Forma(TreeView &tv)
{
    QStringList out;
    for (int i = 0; i < tv.topLevelItemCount(); ++i)
        Forma(tv.topLevelItem(i), 0, out);
    for (int i = 1; i <= tv.NodeCount(); ++i)
        out << tv.Nodes(i).Key() + QLatin1Char('@') + QString::number(tv.Nodes(i).Index());
    return out;
}

} // namespace

// Many children at once make the same tree as adding them one by one; a
// fault or a stop adds none of them.
TEST(Arbol, VariosHijosDeUnaVezComoUnoAUno)
{
    const std::vector<ctl::NewChildNode> nuevos = {
        {QStringLiteral("A"), QStringLiteral("A2"), QStringLiteral("dos")},
        {QStringLiteral("A1"), QStringLiteral("A12"), QStringLiteral("doce")},
        {QStringLiteral("A2"), QStringLiteral("A21"), QStringLiteral("veintiuno")},
        {QStringLiteral("A21"), QStringLiteral("A211"), QStringLiteral("hondo")},
        {QStringLiteral("A"), QStringLiteral(""), QStringLiteral("sin clave")},
        {QStringLiteral("A1"), QStringLiteral("A13"), QStringLiteral("trece")},
    };
    for (const bool casillas : {false, true}) {
        SCOPED_TRACE(casillas);
        auto base = [&](TreeView &tv) {
            tv.setCheckBoxes(casillas);
            tv.AddNode(QString(), TreeView::tvwFirst, QStringLiteral("A"), QStringLiteral("raiz")).setExpanded(true);
            tv.AddNode(QStringLiteral("A"), TreeView::tvwChild, QStringLiteral("A1"), QStringLiteral("uno"));
            tv.AddNode(QStringLiteral("A1"), TreeView::tvwChild, QStringLiteral("A11"), QStringLiteral("once"));
        };
        TreeView uno, todos;
        base(uno);
        base(todos);
        for (const ctl::NewChildNode &n : nuevos)
            uno.AddNode(n.relative, TreeView::tvwChild, n.key, n.text);
        int preguntas = 0;
        EXPECT_TRUE(todos.AddChildNodes(nuevos, [&] { return ++preguntas > 0; }));
        EXPECT_GE(preguntas, 1);
        EXPECT_EQ(Forma(todos), Forma(uno));
        EXPECT_EQ(todos.Nodes(QStringLiteral("A211")).Parent().Key(), QStringLiteral("A21"));

        struct Caso {
            const char *nombre;
            std::vector<ctl::NewChildNode> nodos;
            long error;
        } const casos[] = {
            {"pariente que no esta", {{"A", "A3", "tres"}, {"A9", "A91", "x"}}, 35601},
            {"pariente posterior", {{"A4", "A41", "x"}, {"A", "A4", "cuatro"}}, 35601},
            {"clave del arbol", {{"A", "A5", "cinco"}, {"A", "A12", "otra"}}, 35602},
            {"clave repetida en la lista", {{"A", "A6", "seis"}, {"A6", "A6", "otra"}}, 35602},
        };
        const QStringList antes = Forma(todos);
        for (const Caso &c : casos) {
            SCOPED_TRACE(c.nombre);
            EXPECT_EQ(Numero([&] { todos.AddChildNodes(c.nodos); }), c.error);
            EXPECT_EQ(Forma(todos), antes);
        }
        // Stopped after its first look: nothing added, the tree as it was.
        std::vector<ctl::NewChildNode> muchos;
        for (int i = 0; i < 5000; ++i)
            muchos.push_back({QStringLiteral("A"), QStringLiteral("M%1").arg(i), QStringLiteral("m")});
        int vistas = 0;
        EXPECT_FALSE(todos.AddChildNodes(muchos, [&] { return ++vistas < 2; }));
        EXPECT_EQ(vistas, 2);
        EXPECT_EQ(Forma(todos), antes);
    }
}
