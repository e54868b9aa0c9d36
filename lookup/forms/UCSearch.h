#pragma once
// A search box over a host's report list: the typed text selects the first
// row holding it in its second to fifth columns, marks every matching row in
// the list's last column (the first "1", every later one its row number)
// and the arrow keys step from match to match. The host attaches its list
// (Lvw) before the box can change; a list missing, with fewer than five
// columns or without a selected row is left alone.
#include "platform/controls/ListView.h"

#include <QVariant>
#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;

class UCSearch : public QWidget {
    Q_OBJECT
public:
    static const QString kAviso; // the prompt the box starts with

    explicit UCSearch(QWidget *parent = nullptr);

    // ---- public variables
    ctl::ListView *Lvw = nullptr;
    QString TextoBuscar;

    // Searches Lvw for the box's text; the result is always empty.
    QVariant Buscar();

    // ---- children
    std::vector<QLineEdit *> TxtFields;
    QLabel *Image1 = nullptr;

    // ---- event handlers
    void TxtFields_Change(int Index);
    void TxtFields_GotFocus(int Index);
    void TxtFields_KeyDown(int Index, short &KeyCode, short Shift);
    void Image1_Click();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    bool ListaUsable() const;
    int ColumnaMarca() const; // the mark column as a sub-item number
    double Marca(int fila) const;
    void Selecciona(int fila);
};
