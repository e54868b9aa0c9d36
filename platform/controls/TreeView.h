#pragma once
// The tree view: nodes added under a relative node by key, reached by key or
// by their position in the order they were added (from 1), with check boxes,
// expansion and the node-check event, as the program reaches them.
//
// Keys are unique and compared exactly; an empty key is allowed and never
// found. Adding under a key that is not in the tree raises 35601, adding a
// key already there raises 35602, a bad index 35600. Nodes are never
// edited in place and the tree does not sort.
#include <QHash>
#include <QTreeWidget>

#include <functional>
#include <vector>

namespace ctl {

class TreeView;

// A handle to one node; it stays valid while the node is in the tree.
class Node {
public:
    Node() = default;
    bool IsNothing() const { return item_ == nullptr; }
    int Index() const;
    QString Key() const;
    QString Text() const;
    void setText(const QString &text);
    Node Parent() const;   // nothing for a node at the top level
    Node Child() const;    // first child
    Node Next() const;     // next sibling
    int Children() const;
    bool Checked() const;
    void setChecked(bool on); // raises no NodeCheck
    bool Selected() const;
    void setSelected(bool on);
    bool Expanded() const;
    void setExpanded(bool on);
    void EnsureVisible();
    bool operator==(const Node &o) const { return item_ == o.item_; }

private:
    friend class TreeView;
    Node(TreeView *tv, QTreeWidgetItem *item) : tv_(tv), item_(item) {}
    void needItem() const;
    TreeView *tv_ = nullptr;
    QTreeWidgetItem *item_ = nullptr;
};

// A node for AddChildNodes: added as a child of the node keyed relative.
struct NewChildNode {
    QString relative, key, text;
};

class TreeView : public QTreeWidget {
    Q_OBJECT
public:
    enum TreeRelationship { tvwFirst = 0, tvwLast = 1, tvwNext = 2, tvwPrevious = 3, tvwChild = 4 };
    enum TreeLineStyle { tvwTreeLines = 0, tvwRootLines = 1 };
    enum TreeStyle {
        tvwTextOnly = 0,
        tvwPictureText = 1,
        tvwPlusMinusText = 2,
        tvwPlusPictureText = 3,
        tvwTreelinesText = 4,
        tvwTreelinesPictureText = 5,
        tvwTreelinesPlusMinusText = 6,
        tvwTreelinesPlusMinusPictureText = 7
    };

    explicit TreeView(QWidget *parent = nullptr);

    int NodeCount() const { return int(orden_.size()); }
    Node Nodes(int index);
    Node Nodes(const QString &key);
    bool ExisteClave(const QString &key) const { return !key.isEmpty() && claves_.contains(key); }
    // Relative empty: a node at the top level (relationship ignored).
    Node AddNode(const QString &relativeKey, int relationship, const QString &key, const QString &text);
    // Many nodes at once, as AddNode(relative, tvwChild, key, text) would
    // add them one by one, each relative a node in the tree or one earlier
    // in the list; the view learns of them once, at the end. keepGoing is
    // asked every few nodes: false stops, adds nothing and returns false.
    // A fault raises as AddNode's would, adding nothing.
    bool AddChildNodes(const std::vector<NewChildNode> &nodes, const std::function<bool()> &keepGoing = {});
    void ClearNodes();

    Node SelectedItem();
    void setSelectedItem(const Node &node);

    bool CheckBoxes() const { return checkBoxes_; }
    void setCheckBoxes(bool on);
    int LineStyle() const { return lineStyle_; }
    void setLineStyle(int style);
    int Style() const { return style_; }
    void setStyle(int style);

signals:
    void NodeCheck(ctl::Node node); // the user changed the node's check box
    void NodeClick(ctl::Node node);
    void DblClick();
    void KeyDown(short &KeyCode, short &Shift);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    friend class Node;
    QTreeWidgetItem *porClave(const QString &key) const;
    void aplicaEstilo();
    void aplicaCasilla(QTreeWidgetItem *it);
    std::vector<QTreeWidgetItem *> orden_;
    QHash<QString, QTreeWidgetItem *> claves_;
    bool checkBoxes_ = false;
    int lineStyle_ = tvwTreeLines;
    int style_ = tvwTreelinesPlusMinusPictureText;
};

} // namespace ctl
