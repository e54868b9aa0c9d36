/*
 * Wraps a Qt tree so that nodes can be reached by key or by the order they were added. The tree
 * items hold the text, key and index; orden_ lists them in order of adding and claves_ maps each
 * non-empty key to its item, so whatever adds or clears nodes must keep both in step with the
 * tree. Node is a light handle that checks it has an item, then works on that item directly. Code
 * that sets check boxes blocks the tree's signals, since NodeCheck is raised from itemChanged.
 */
#include "platform/controls/TreeView.h"

#include "platform/controls/VbKeys.h"
#include "platform/vb/ErrorVB.h"

#include <QKeyEvent>

#include <unordered_map>

namespace ctl {

namespace {
constexpr int kNodeKeyRole = Qt::UserRole + 1;
constexpr int kNodeIndexRole = Qt::UserRole + 2;

[[noreturn]] void failTree(long n, const char *d)
{
    throw vb::ErrorVB(n, QString::fromLatin1(d), QStringLiteral("TreeView"));
}
} // namespace

// ---- nodes ---------------------------------------------------------------------

void Node::needItem() const
{
    // Catches just the empty handle; one kept from before ClearNodes points at a deleted item and
    // must not be used.
    if (!item_)
        failTree(91, "Object variable or With block variable not set");
}

int Node::Index() const
{
    needItem();
    return item_->data(0, kNodeIndexRole).toInt();
}

QString Node::Key() const
{
    needItem();
    return item_->data(0, kNodeKeyRole).toString();
}

QString Node::Text() const
{
    needItem();
    return item_->text(0);
}

void Node::setText(const QString &text)
{
    needItem();
    item_->setText(0, text);
}

Node Node::Parent() const
{
    needItem();
    return Node(tv_, item_->parent());
}

Node Node::Child() const
{
    needItem();
    return Node(tv_, item_->childCount() > 0 ? item_->child(0) : nullptr);
}

Node Node::Next() const
{
    needItem();
    QTreeWidgetItem *p = item_->parent();
    const int i = p ? p->indexOfChild(item_) : tv_->indexOfTopLevelItem(item_);
    const int n = p ? p->childCount() : tv_->topLevelItemCount();
    if (i + 1 >= n)
        return Node();
    return Node(tv_, p ? p->child(i + 1) : tv_->topLevelItem(i + 1));
}

int Node::Children() const
{
    needItem();
    return item_->childCount();
}

bool Node::Checked() const
{
    needItem();
    return item_->checkState(0) == Qt::Checked;
}

void Node::setChecked(bool on)
{
    needItem();
    // Blocks the tree widget's own signals; the model still tells the view to repaint. The earlier
    // state is put back afterwards, so a call made while signals are blocked leaves them blocked.
    const bool was = tv_->blockSignals(true);
    item_->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    tv_->blockSignals(was);
}

bool Node::Selected() const
{
    needItem();
    return item_->isSelected();
}

void Node::setSelected(bool on)
{
    needItem();
    // Selecting also moves the current item; deselecting leaves it where it is.
    if (on)
        tv_->setCurrentItem(item_);
    item_->setSelected(on);
}

bool Node::Expanded() const
{
    needItem();
    return item_->isExpanded();
}

void Node::setExpanded(bool on)
{
    needItem();
    item_->setExpanded(on);
}

void Node::EnsureVisible()
{
    needItem();
    for (QTreeWidgetItem *p = item_->parent(); p; p = p->parent())
        p->setExpanded(true);
    tv_->scrollToItem(item_);
}

// ---- the tree ------------------------------------------------------------------

TreeView::TreeView(QWidget *parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    setExpandsOnDoubleClick(false);
    aplicaEstilo();
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this] { emit DblClick(); });
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *it) { emit NodeClick(Node(this, it)); });
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *it, int col) {
        if (col == 0 && checkBoxes_)
            emit NodeCheck(Node(this, it));
    });
}

QTreeWidgetItem *TreeView::porClave(const QString &key) const
{
    // An empty key finds nothing, so AddChildNodes fails on an empty relative, while AddNode tests
    // for it first and adds at the top level.
    return key.isEmpty() ? nullptr : claves_.value(key, nullptr);
}

Node TreeView::Nodes(int index)
{
    if (index < 1 || index > NodeCount())
        failTree(35600, "Index out of bounds");
    return Node(this, orden_[size_t(index - 1)]);
}

Node TreeView::Nodes(const QString &key)
{
    QTreeWidgetItem *it = porClave(key);
    if (!it)
        failTree(35601, "Element not found");
    return Node(this, it);
}

Node TreeView::AddNode(const QString &relativeKey, int relationship, const QString &key, const QString &text)
{
    QTreeWidgetItem *rel = nullptr;
    if (!relativeKey.isEmpty()) {
        rel = porClave(relativeKey);
        if (!rel)
            failTree(35601, "Element not found");
    }
    if (relationship < tvwFirst || relationship > tvwChild)
        failTree(380, "Invalid property value");
    if (!key.isEmpty() && claves_.contains(key))
        failTree(35602, "Key is not unique in collection");

    auto *it = new QTreeWidgetItem();
    it->setText(0, text);
    it->setData(0, kNodeKeyRole, key);
    // Nodes leave the tree all together, in ClearNodes, so the count plus one is free and matches
    // the place in orden_, wherever the node lands among its siblings.
    it->setData(0, kNodeIndexRole, NodeCount() + 1);
    it->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    aplicaCasilla(it);

    const bool was = blockSignals(true); // not a check made by the user
    if (!rel) {
        addTopLevelItem(it);
    } else if (relationship == tvwChild) {
        rel->addChild(it);
    } else {
        QTreeWidgetItem *p = rel->parent();
        const int i = p ? p->indexOfChild(rel) : indexOfTopLevelItem(rel);
        const int n = p ? p->childCount() : topLevelItemCount();
        // Beside a relative at place 2, counted from 0, among 5 siblings: first gives 0, last 5,
        // next 3 and previous 2.
        const int at = relationship == tvwFirst ? 0 : relationship == tvwLast ? n : relationship == tvwNext ? i + 1 : i;
        if (p)
            p->insertChild(at, it);
        else
            insertTopLevelItem(at, it);
    }
    blockSignals(was);
    orden_.push_back(it);
    if (!key.isEmpty())
        claves_.insert(key, it);
    return Node(this, it);
}

bool TreeView::AddChildNodes(const std::vector<NewChildNode> &nodes, const std::function<bool()> &keepGoing)
{
    // Built apart from the view: a child added to a node the view shows is
    // told to it, and to every index, one at a time. Keys go into the index
    // at once (one search each) and come out again if nothing is added.
    struct Apartados {
        TreeView &tv;
        std::vector<QTreeWidgetItem *> items;   // in the order added
        std::vector<QTreeWidgetItem *> sueltos; // children of nodes in the view, owned here until added
        bool hecho = false;
        // Runs on every way out of the call. Unless hecho is set it undoes the work: it takes this
        // call's keys back out of claves_, then frees the new nodes. The keys are read from the
        // items, so that has to come before the deleting.
        ~Apartados()
        {
            if (hecho)
                return;
            for (QTreeWidgetItem *it : items) {
                const QString key = it->data(0, kNodeKeyRole).toString();
                if (!key.isEmpty())
                    tv.claves_.remove(key);
            }
            for (QTreeWidgetItem *it : sueltos)
                delete it; // and the nodes under it
        }
    } nuevos{*this, {}, {}};
    nuevos.items.reserve(nodes.size());
    claves_.reserve(claves_.size() + qsizetype(nodes.size()));
    // Children for the nodes already in the view, each list in order.
    std::unordered_map<QTreeWidgetItem *, QList<QTreeWidgetItem *>> paraLaVista;
    // Runs of nodes under one relative are the common case: it is searched once.
    const QString *ultimaClave = nullptr;
    QTreeWidgetItem *ultimo = nullptr;
    QList<QTreeWidgetItem *> *ultimaLista = nullptr;
    std::vector<QTreeWidgetItem *> padresEnLaVista;
    const int primero = NodeCount() + 1;
    const Qt::ItemFlags banderas = checkBoxes_ ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable
                                               : Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    for (size_t i = 0; i < nodes.size(); ++i) {
        // Asked at nodes 0, 16, 32 and so on, so once before the first is built; on false, nuevos
        // undoes what was done.
        if (keepGoing && (i & 15) == 0 && !keepGoing())
            return false;
        const NewChildNode &n = nodes[i];
        const bool mismo = ultimaClave && *ultimaClave == n.relative;
        // Looked up before the node's own key is stored, so a node cannot name itself as its
        // relative.
        QTreeWidgetItem *rel = mismo ? ultimo : porClave(n.relative);
        if (!rel)
            failTree(35601, "Element not found");
        if (!mismo) {
            ultimaClave = &n.relative;
            ultimo = rel;
            ultimaLista = nullptr;
        }
        auto *it = new QTreeWidgetItem();
        if (!n.key.isEmpty()) {
            // One search does both jobs: a new key gives a null slot to fill, a taken one shows
            // its item.
            QTreeWidgetItem *&sitio = claves_[n.key];
            if (sitio) {
                // Not yet in nuevos, so it has to be freed here; staying out of items also keeps
                // the earlier node's key in claves_.
                delete it;
                failTree(35602, "Key is not unique in collection");
            }
            sitio = it;
        }
        nuevos.items.push_back(it);
        it->setText(0, n.text);
        it->setData(0, kNodeKeyRole, n.key);
        // With 10 nodes in the tree, primero is 11 and the third new node gets 13, its place in
        // orden_ after the insert below.
        it->setData(0, kNodeIndexRole, primero + int(i));
        it->setFlags(banderas);
        if (checkBoxes_)
            it->setCheckState(0, Qt::Unchecked);
        // Items built here have no tree widget yet. Children of a relative in the view must wait;
        // a new relative can take its own now.
        if (rel->treeWidget()) {
            nuevos.sueltos.push_back(it);
            if (!ultimaLista) {
                ultimaLista = &paraLaVista[rel]; // a node's element never moves
                // For relatives A, B, A the third node finds A's list filled, so A is not listed
                // twice.
                if (ultimaLista->isEmpty())
                    padresEnLaVista.push_back(rel);
            }
            ultimaLista->append(it);
        } else {
            rel->addChild(it); // a node of this list: not in the view yet
        }
    }
    const bool was = blockSignals(true); // not a check made by the user
    for (QTreeWidgetItem *p : padresEnLaVista)
        p->addChildren(paraLaVista[p]);
    blockSignals(was);
    // The view owns the nodes now, so nuevos must not delete them.
    nuevos.hecho = true;
    orden_.insert(orden_.end(), nuevos.items.begin(), nuevos.items.end());
    return true;
}

void TreeView::ClearNodes()
{
    // Emptied together with the tree, as both hold pointers to items that clear deletes.
    orden_.clear();
    claves_.clear();
    clear();
}

Node TreeView::SelectedItem()
{
    const QList<QTreeWidgetItem *> sel = selectedItems();
    return sel.isEmpty() ? Node() : Node(this, sel.first());
}

void TreeView::setSelectedItem(const Node &node)
{
    if (node.IsNothing()) {
        clearSelection();
        return;
    }
    setCurrentItem(node.item_);
    node.item_->setSelected(true);
}

void TreeView::aplicaCasilla(QTreeWidgetItem *it)
{
    if (checkBoxes_) {
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        // A state already there is kept, so switching the boxes on twice loses no checks.
        it->setCheckState(0, it->data(0, Qt::CheckStateRole).isValid() ? it->checkState(0) : Qt::Unchecked);
    } else {
        it->setFlags(it->flags() & ~Qt::ItemIsUserCheckable);
        // The box is drawn while check state data exists, so dropping the flag alone would leave
        // it showing. The value goes too: boxes switched on again start unchecked.
        it->setData(0, Qt::CheckStateRole, QVariant());
    }
}

void TreeView::setCheckBoxes(bool on)
{
    checkBoxes_ = on;
    const bool was = blockSignals(true);
    for (QTreeWidgetItem *it : orden_)
        aplicaCasilla(it);
    blockSignals(was);
}

void TreeView::setLineStyle(int style)
{
    if (style != tvwTreeLines && style != tvwRootLines)
        failTree(380, "Invalid property value");
    lineStyle_ = style;
    aplicaEstilo();
}

void TreeView::setStyle(int style)
{
    if (style < tvwTextOnly || style > tvwTreelinesPlusMinusPictureText)
        failTree(380, "Invalid property value");
    style_ = style;
    aplicaEstilo();
}

void TreeView::aplicaEstilo()
{
    // Plus and minus boxes come with the styles 2, 3, 6 and 7; lines at the
    // root need them there too.
    const bool masMenos = style_ == tvwPlusMinusText || style_ == tvwPlusPictureText ||
                          style_ == tvwTreelinesPlusMinusText || style_ == tvwTreelinesPlusMinusPictureText;
    // Stops the user, not setExpanded, from opening nodes.
    setItemsExpandable(masMenos);
    // With the starting values, style 7 and tvwTreeLines, deeper nodes get boxes and top-level
    // ones none.
    setRootIsDecorated(masMenos && lineStyle_ == tvwRootLines);
}

void TreeView::keyPressEvent(QKeyEvent *e)
{
    // The handler gets both values by reference: setting keyCode to 0 swallows the key. Another
    // non-zero value has no effect, because the tree handles the original event.
    short keyCode = vbKeyCode(*e);
    short shift = vbShift(e->modifiers());
    emit KeyDown(keyCode, shift);
    if (keyCode != 0)
        QTreeWidget::keyPressEvent(e);
    else
        e->accept();
}

} // namespace ctl
