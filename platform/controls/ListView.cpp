/*
 * Presents a QTreeWidget as a flat list with numbered rows and columns, sizes in twips and
 * numbered errors. ListItem is a light handle, a list pointer plus a tree item, whose calls read
 * and write the item directly. Rows and headers count from 1, while SubItems and the sort key
 * count from 0 with the row's text as column 0. Headers should be added before sub-items are used,
 * since columnCount_ bounds them.
 */
#include "platform/controls/ListView.h"

#include "platform/controls/Twips.h"
#include "platform/controls/VbKeys.h"
#include "platform/vb/ErrorVB.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace ctl {

namespace {
// These values live in the tree item itself, so they travel with the row when it is sorted and go
// away with it.
constexpr int kKeyRole = Qt::UserRole + 1;
constexpr int kTagRole = Qt::UserRole + 2;
constexpr int kForeRole = Qt::UserRole + 3;

[[noreturn]] void failList(long n, const char *d)
{
    throw vb::ErrorVB(n, QString::fromLatin1(d), QStringLiteral("ListView"));
}
} // namespace

// ---- rows ----------------------------------------------------------------------

void ListItem::needItem() const
{
    // A handle may hold no item, as SelectedItem returns when nothing is selected, and using it
    // raises error 91.
    if (!item_)
        failList(91, "Object variable or With block variable not set");
}

int ListItem::Index() const
{
    needItem();
    // A tree item not at the top level of this list gives -1 in Qt, hence 0 here.
    return lv_->indexOfTopLevelItem(item_) + 1;
}

QString ListItem::Text() const
{
    needItem();
    return item_->text(0);
}

void ListItem::setText(const QString &text)
{
    needItem();
    item_->setText(0, text);
}

QString ListItem::SubItems(int k) const
{
    needItem();
    // Column 0 is the row's Text, so with three columns only 1 and 2 are valid.
    if (k < 1 || k >= lv_->columnCount_)
        failList(35600, "Index out of bounds");
    return item_->text(k);
}

void ListItem::setSubItems(int k, const QString &text)
{
    needItem();
    if (k < 1 || k >= lv_->columnCount_)
        failList(35600, "Index out of bounds");
    item_->setText(k, text);
}

QString ListItem::Key() const
{
    needItem();
    return item_->data(0, kKeyRole).toString();
}

QString ListItem::Tag() const
{
    needItem();
    return item_->data(0, kTagRole).toString();
}

void ListItem::setTag(const QString &tag)
{
    needItem();
    item_->setData(0, kTagRole, tag);
}

bool ListItem::Checked() const
{
    needItem();
    return item_->checkState(0) == Qt::Checked;
}

void ListItem::setChecked(bool on)
{
    needItem();
    item_->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

bool ListItem::Selected() const
{
    needItem();
    return item_->isSelected();
}

void ListItem::setSelected(bool on)
{
    needItem();
    if (on)
        lv_->setCurrentItem(item_);
    item_->setSelected(on);
}

OLE_COLOR ListItem::ForeColor() const
{
    needItem();
    // A row that was never coloured has nothing under this role and reads as 0.
    return OLE_COLOR(item_->data(0, kForeRole).toUInt());
}

void ListItem::setForeColor(OLE_COLOR c)
{
    needItem();
    // The number is stored as given so that the getter returns it unchanged; the brushes hold the
    // converted colour. Only columns present now are painted.
    item_->setData(0, kForeRole, uint(c));
    for (int i = 0; i < lv_->columnCount(); ++i)
        item_->setForeground(i, ColorFromVB(c));
}

bool ListItem::Bold() const
{
    needItem();
    return item_->font(0).bold();
}

void ListItem::setBold(bool on)
{
    needItem();
    for (int i = 0; i < lv_->columnCount(); ++i) {
        QFont f = item_->font(i);
        f.setBold(on);
        item_->setFont(i, f);
    }
}

void ListItem::EnsureVisible()
{
    needItem();
    lv_->scrollToItem(item_);
}

// ---- the list --------------------------------------------------------------------

ListView::ListView(QWidget *parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // QTreeWidget starts with one column; dropping it lets the first AddColumnHeader create column
    // 0.
    setColumnCount(0);
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
    // Qt numbers sections from 0, so a click on the first header emits 1.
    connect(header(), &QHeaderView::sectionClicked, this, [this](int i) { emit ColumnClick(i + 1); });
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this] { emit DblClick(); });
    connect(this, &QTreeWidget::itemClicked, this, [this] { emit Click(); });
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *it, int col) {
        if (col == 0 && checkBoxes_)
            emit ItemCheck(ListItem(this, it));
    });
}

void ListView::checkColumn(int index) const
{
    if (index < 1 || index > columnCount_)
        failList(35600, "Index out of bounds");
}

void ListView::AddColumnHeader(const QString &text, int widthTwips, int alignment)
{
    ++columnCount_;
    setColumnCount(columnCount_);
    QTreeWidgetItem *h = headerItem();
    h->setText(columnCount_ - 1, text);
    const Qt::Alignment a = alignment == lvwColumnRight    ? Qt::AlignRight
                            : alignment == lvwColumnCenter ? Qt::AlignHCenter
                                                           : Qt::AlignLeft;
    h->setTextAlignment(columnCount_ - 1, a | Qt::AlignVCenter);
    // The new column is the last one: the third header is section 2. A negative width is taken as
    // 0.
    header()->resizeSection(columnCount_ - 1, std::max(0, Px(widthTwips)));
}

void ListView::ClearColumnHeaders()
{
    // Only the columns go; the rows stay in the list.
    columnCount_ = 0;
    setColumnCount(0);
}

QString ListView::ColumnHeaderText(int index) const
{
    checkColumn(index);
    return headerItem()->text(index - 1);
}

int ListView::ColumnIndex(const QString &name) const
{
    // Spaces around the names and case are ignored, the first of several equal headers wins, and 0
    // means none, which ValueIn answers with its fallback.
    for (int i = 1; i <= ColumnHeaderCount(); ++i)
        if (ColumnHeaderText(i).trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    return 0;
}

QString ListView::ValueIn(const ListItem &row, int column, const QString &fallback)
{
    if (column == 0)
        return fallback;
    // Header numbers start at 1, so column 1 is Text and column 3 is SubItems(2).
    return column == 1 ? row.Text() : row.SubItems(column - 1);
}

int ListView::ColumnHeaderWidth(int index) const
{
    checkColumn(index);
    return Tw(header()->sectionSize(index - 1));
}

void ListView::setColumnHeaderWidth(int index, int twips)
{
    checkColumn(index);
    header()->resizeSection(index - 1, std::max(0, Px(twips)));
}

int ListView::ColumnHeaderLeft(int index) const
{
    checkColumn(index);
    return Tw(header()->sectionPosition(index - 1));
}

ListItem ListView::ListItems(int index)
{
    if (index < 1 || index > topLevelItemCount())
        failList(35600, "Index out of bounds");
    return ListItem(this, topLevelItem(index - 1));
}

ListItem ListView::AddListItem(const QString &text, const QString &key)
{
    // The item is filled before it joins the tree, so these writes raise no itemChanged.
    auto *it = new QTreeWidgetItem();
    it->setText(0, text);
    if (!key.isEmpty())
        it->setData(0, kKeyRole, key);
    it->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren |
                 (checkBoxes_ ? Qt::ItemIsUserCheckable : Qt::NoItemFlags));
    // Qt draws a check box only for an item that has a check state, so the flag alone would not
    // show one.
    if (checkBoxes_)
        it->setCheckState(0, Qt::Unchecked);
    const bool was = blockSignals(true); // not a check made by the user
    addTopLevelItem(it);
    blockSignals(was);
    return ListItem(this, it);
}

void ListView::RemoveListItem(int index)
{
    if (index < 1 || index > topLevelItemCount())
        failList(35600, "Index out of bounds");
    // takeTopLevelItem hands the item over to the caller, so it must be deleted here. Handles
    // still pointing to this row must not be used afterwards.
    delete takeTopLevelItem(index - 1);
}

void ListView::ClearListItems()
{
    clear();
}

ListItem ListView::SelectedItem()
{
    const QList<QTreeWidgetItem *> sel = selectedItems();
    // The list allows a single selection, so the first entry is the only one.
    return sel.isEmpty() ? ListItem() : ListItem(this, sel.first());
}

void ListView::setSelectedItem(const ListItem &item)
{
    if (item.IsNothing()) {
        clearSelection();
        return;
    }
    setCurrentItem(item.item_);
    item.item_->setSelected(true);
}

void ListView::setCheckBoxes(bool on)
{
    checkBoxes_ = on;
    // Changing flags and check states would otherwise emit ItemCheck for the rows.
    const bool was = blockSignals(true);
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *it = topLevelItem(i);
        it->setFlags(on ? it->flags() | Qt::ItemIsUserCheckable : it->flags() & ~Qt::ItemIsUserCheckable);
        // Turning the boxes on again keeps existing checks, and rows without a state start
        // unchecked. Turning them off removes the state, so earlier checks are lost.
        if (on)
            it->setCheckState(0, it->data(0, Qt::CheckStateRole).isValid() ? it->checkState(0) : Qt::Unchecked);
        else
            it->setData(0, Qt::CheckStateRole, QVariant());
    }
    blockSignals(was);
}

void ListView::sortNow()
{
    if (!sorted_)
        return;
    const Qt::SortOrder o = sortOrder_ == lvwDescending ? Qt::DescendingOrder : Qt::AscendingOrder;
    // This sorts once; rows added later stay at the end until a sort setter runs again. Cells hold
    // text, so "10" comes before "9".
    sortItems(sortKey_, o);
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(sortKey_, o);
}

void ListView::setSorted(bool on)
{
    sorted_ = on;
    // Switching sorting off hides the arrow and leaves the rows in their present order.
    if (!on)
        header()->setSortIndicatorShown(false);
    sortNow();
}

void ListView::setSortKey(int column)
{
    // The key counts from 0 while ColumnClick counts from 1, so a click on header 3 matches key 2.
    // Before any header exists, every non-negative key is accepted, so it can be set first.
    if (column < 0 || (columnCount_ > 0 && column >= columnCount_))
        failList(380, "Invalid property value");
    sortKey_ = column;
    sortNow();
}

void ListView::setSortOrder(int order)
{
    if (order != lvwAscending && order != lvwDescending)
        failList(380, "Invalid property value");
    sortOrder_ = order;
    sortNow();
}

void ListView::keyPressEvent(QKeyEvent *e)
{
    short keyCode = vbKeyCode(*e);
    short shift = vbShift(e->modifiers());
    emit KeyDown(keyCode, shift);
    // The tree handles the key between the two signals, so a KeyPress handler finds the selection
    // already moved. A zero code skips the tree and marks the event as handled.
    if (keyCode != 0)
        QTreeWidget::keyPressEvent(e);
    else
        e->accept();
    short ascii = vbKeyAscii(*e);
    if (ascii != 0)
        emit KeyPress(ascii);
}

void ListView::keyReleaseEvent(QKeyEvent *e)
{
    short keyCode = vbKeyCode(*e);
    short shift = vbShift(e->modifiers());
    // Repeats of a held key emit no KeyUp, but the tree still receives them.
    if (!e->isAutoRepeat())
        emit KeyUp(keyCode, shift);
    QTreeWidget::keyReleaseEvent(e);
}

} // namespace ctl
