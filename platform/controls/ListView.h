#pragma once
// The report-style list view: column headers, rows with sub-items, check
// boxes and sorting by a column's text, reached as the program reaches them.
// Headers and rows count from 1; SubItems(k) is the row's column k + 1;
// SortKey counts columns from 0. Widths and places are in twips. A bad index
// raises 35600. Rows are never edited in place.
//
// Sorted sorts the rows at once and whenever SortKey or SortOrder changes;
// rows added later go to the end until the list is sorted again.
#include "platform/controls/ColorVB.h"

#include <QTreeWidget>

namespace ctl {

class ListView;

// A handle to one row; it stays valid while the row is in the list.
class ListItem {
public:
    ListItem() = default;
    bool IsNothing() const { return item_ == nullptr; }
    int Index() const;
    QString Text() const;
    void setText(const QString &text);
    QString SubItems(int k) const;
    void setSubItems(int k, const QString &text);
    QString Key() const;
    QString Tag() const;
    void setTag(const QString &tag);
    bool Checked() const;
    void setChecked(bool on);
    bool Selected() const;
    void setSelected(bool on);
    OLE_COLOR ForeColor() const;
    void setForeColor(OLE_COLOR c);
    bool Bold() const;
    void setBold(bool on);
    void EnsureVisible();
    bool operator==(const ListItem &o) const { return item_ == o.item_; }

private:
    friend class ListView;
    ListItem(ListView *lv, QTreeWidgetItem *item) : lv_(lv), item_(item) {}
    void needItem() const;
    ListView *lv_ = nullptr;
    QTreeWidgetItem *item_ = nullptr;
};

class ListView : public QTreeWidget {
    Q_OBJECT
public:
    enum ListSortOrder { lvwAscending = 0, lvwDescending = 1 };
    enum ColumnAlignment { lvwColumnLeft = 0, lvwColumnRight = 1, lvwColumnCenter = 2 };

    explicit ListView(QWidget *parent = nullptr);

    // Column headers.
    int ColumnHeaderCount() const { return columnCount_; }
    void AddColumnHeader(const QString &text, int widthTwips = 1440, int alignment = lvwColumnLeft);
    void ClearColumnHeaders();
    QString ColumnHeaderText(int index) const;
    int ColumnHeaderWidth(int index) const;
    void setColumnHeaderWidth(int index, int twips);
    int ColumnHeaderLeft(int index) const;
    // The 1-based column whose header is the name (blanks around and letter
    // case ignored), 0 when none.
    int ColumnIndex(const QString &name) const;
    // A row's text in the named column (the row's own text in column 1);
    // fallback when no column has that name.
    static QString ValueIn(const ListItem &row, int column, const QString &fallback);

    // Rows.
    int ListItemCount() const { return topLevelItemCount(); }
    ListItem ListItems(int index);
    ListItem AddListItem(const QString &text, const QString &key = QString());
    void RemoveListItem(int index);
    void ClearListItems();
    ListItem SelectedItem();
    void setSelectedItem(const ListItem &item);

    bool CheckBoxes() const { return checkBoxes_; }
    void setCheckBoxes(bool on);
    bool Sorted() const { return sorted_; }
    void setSorted(bool on);
    int SortKey() const { return sortKey_; }
    void setSortKey(int column);
    int SortOrder() const { return sortOrder_; }
    void setSortOrder(int order);

signals:
    void Click();
    void DblClick();
    void KeyDown(short &KeyCode, short &Shift);
    void KeyPress(short &KeyAscii);
    void KeyUp(short &KeyCode, short &Shift);
    void ColumnClick(int ColumnIndex); // 1-based
    void ItemCheck(ListItem Item);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;

private:
    friend class ListItem;
    void sortNow();
    void checkColumn(int index) const;
    int columnCount_ = 0;
    bool checkBoxes_ = false;
    bool sorted_ = false;
    int sortKey_ = 0;
    int sortOrder_ = lvwAscending;
};

} // namespace ctl
