/*
 * A combo box for item texts made of a description, a long run of blanks and more text behind it,
 * of which only the description is shown. Visible makes the cut, the delegate applies it to the
 * list rows and paintEvent to the closed box; the item texts themselves stay whole.
 */
#include "platform/controls/ComboConClave.h"

#include <QAbstractItemView>
#include <QPaintEvent>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include <algorithm>

namespace ctl {

namespace {

// Far more blanks than a description holds, far fewer than the padding.
constexpr int kRelleno = 20;

class DelegadoVisible : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        return ComboConClave::Visible(QStyledItemDelegate::displayText(value, locale));
    }
    // Rows as roomy as the list's own (menu-like) rows.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QSize s = QStyledItemDelegate::sizeHint(option, index);
        return {s.width() + 8, std::max(s.height() + 6, option.fontMetrics.height() + 8)};
    }
};

} // namespace

ComboConClave::ComboConClave(QWidget *parent) : QComboBox(parent)
{
    setItemDelegate(new DelegadoVisible(this));
}

// Cuts at the first run of 20 blanks: "Caja", 30 blanks and "15" give "Caja". Shorter gaps are
// kept.
QString ComboConClave::Visible(const QString &texto)
{
    const qsizetype relleno = texto.indexOf(QString(kRelleno, QLatin1Char(' ')));
    return (relleno < 0 ? texto : texto.left(relleno)).trimmed();
}

void ComboConClave::showPopup()
{
    // Comes first, because the widths below can only be measured once the popup is laid out.
    QComboBox::showPopup();
    QAbstractItemView *lista = view();
    QWidget *marco = lista->window();
    // A list that shares the combo's own window is left alone, or the resize would hit the form.
    if (!marco || marco == window())
        return;
    const int borde = marco->width() - lista->viewport()->width();
    // The delegate measures rows by their visible text. With a combo of 120, rows of 200 and a
    // border of 20, a popup of 600 shrinks to 220; it is never widened here.
    const int ancho = std::max(width(), lista->sizeHintForColumn(0) + borde);
    if (ancho < marco->width())
        marco->resize(ancho, marco->height());
}

void ComboConClave::paintEvent(QPaintEvent *)
{
    // As QComboBox paints itself, with the shown text in place of the item's.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox opcion;
    initStyleOption(&opcion);
    opcion.currentText = Visible(opcion.currentText);
    painter.drawComplexControl(QStyle::CC_ComboBox, opcion);
    // With nothing selected the placeholder is drawn, in its own palette colour.
    if (currentIndex() < 0 && !placeholderText().isEmpty()) {
        opcion.palette.setBrush(QPalette::ButtonText, opcion.palette.placeholderText());
        opcion.currentText = placeholderText();
    }
    painter.drawControl(QStyle::CE_ComboBoxLabel, opcion);
}

} // namespace ctl
