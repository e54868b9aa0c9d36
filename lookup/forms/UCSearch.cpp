#include "lookup/forms/UCSearch.h"

#include "platform/controls/Twips.h"
#include "platform/controls/VbKeys.h"
#include "platform/vb/Conversion.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>

const QString UCSearch::kAviso = QStringLiteral("Ingrese el texto a buscar...");

namespace {

// The prompt shows in the grey of the program's other search boxes.
const QString kColorAviso = QStringLiteral("color: gray;");
const QString kColorTexto = QStringLiteral("color: black;");

// A magnifying glass.
QPixmap Lupa(const QSize &s)
{
    QPixmap p(s);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const int d = std::min(s.width(), s.height()) * 3 / 5;
    g.setPen(QPen(QColor(60, 60, 60), 2));
    g.setBrush(QColor(200, 225, 255));
    g.drawEllipse(QRect(3, 2, d, d));
    g.setPen(QPen(QColor(90, 60, 30), 4, Qt::SolidLine, Qt::RoundCap));
    g.drawLine(QPoint(3 + d * 85 / 100, 2 + d * 85 / 100), QPoint(s.width() - 4, s.height() - 3));
    return p;
}

} // namespace

UCSearch::UCSearch(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UCSearch"));
    resize(ctl::Px(4095), ctl::Px(405));
    auto *t = new QLineEdit(this);
    t->setObjectName(QStringLiteral("TxtFields(0)"));
    t->setGeometry(ctl::Twips(600, 0, 3375, 390));
    t->setMaxLength(50);
    t->setText(kAviso);
    t->setStyleSheet(kColorAviso);
    t->installEventFilter(this);
    connect(t, &QLineEdit::textChanged, this, [this] { TxtFields_Change(0); });
    TxtFields.push_back(t);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(ctl::Twips(0, 0, 675, 379));
    Image1->setScaledContents(true);
    Image1->setPixmap(Lupa(Image1->size()));
    Image1->installEventFilter(this);
    Image1->lower();
}

bool UCSearch::ListaUsable() const
{
    return Lvw && Lvw->ColumnHeaderCount() >= 5;
}

int UCSearch::ColumnaMarca() const
{
    return Lvw->ColumnHeaderCount() - 1;
}

double UCSearch::Marca(int fila) const
{
    return vb::Val(Lvw->ListItems(fila).SubItems(ColumnaMarca()));
}

void UCSearch::Selecciona(int fila)
{
    ctl::ListItem f = Lvw->ListItems(fila);
    Lvw->setSelectedItem(f);
    f.EnsureVisible();
}

QVariant UCSearch::Buscar()
{
    TextoBuscar = TxtFields[0]->text();
    if (!ListaUsable())
        return QVariant();
    const int marca = ColumnaMarca();
    const int filas = Lvw->ListItemCount();
    for (int i = 1; i <= filas; ++i)
        Lvw->ListItems(i).setSubItems(marca, QString());
    bool primera = true;
    for (int i = 1; i <= filas; ++i) {
        ctl::ListItem f = Lvw->ListItems(i);
        bool coincide = false;
        for (int k = 1; k <= 4 && !coincide; ++k) {
            const QString v = f.SubItems(k);
            coincide = !v.isEmpty() && v.contains(TextoBuscar, Qt::CaseInsensitive);
        }
        if (!coincide)
            continue;
        if (primera) {
            // The selection keeps showing while the list has no focus.
            QPalette p = Lvw->palette();
            p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
            p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
            Lvw->setPalette(p);
            Selecciona(i);
            f.setSubItems(marca, QStringLiteral("1"));
            primera = false;
        } else {
            f.setSubItems(marca, QString::number(i));
        }
    }
    return QVariant();
}

void UCSearch::TxtFields_Change(int Index)
{
    QLineEdit *t = TxtFields[size_t(Index)];
    TextoBuscar = t->text();
    Buscar();
    const bool aviso = t->text().isEmpty() || t->text().compare(kAviso, Qt::CaseInsensitive) == 0;
    t->setStyleSheet(aviso ? kColorAviso : kColorTexto);
}

void UCSearch::TxtFields_GotFocus(int Index)
{
    QLineEdit *t = TxtFields[size_t(Index)];
    if (t->text().compare(kAviso, Qt::CaseInsensitive) == 0)
        t->clear();
}

void UCSearch::TxtFields_KeyDown(int Index, short &KeyCode, short)
{
    if (KeyCode == ctl::vbKey::Return) {
        if (!Lvw)
            return;
        Lvw->setFocus();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(Lvw, &enter);
        return;
    }
    if (KeyCode != ctl::vbKey::Down && KeyCode != ctl::vbKey::Up)
        return;
    if (!ListaUsable())
        return;
    const ctl::ListItem sel = Lvw->SelectedItem();
    if (sel.IsNothing())
        return;
    const double c = Marca(sel.Index());
    const int filas = Lvw->ListItemCount();
    if (KeyCode == ctl::vbKey::Down) {
        for (int i = 1; i <= filas; ++i)
            if (Marca(i) > c) {
                Selecciona(i);
                return;
            }
        return;
    }
    int candidato = 0;
    for (int i = 1; i <= filas; ++i) {
        const double m = Marca(i);
        const bool conMarca = !Lvw->ListItems(i).SubItems(ColumnaMarca()).isEmpty();
        if (conMarca && m < c) {
            candidato = i;
            Selecciona(candidato);
        } else if (m > c) {
            if (candidato) {
                Selecciona(candidato);
                QLineEdit *t = TxtFields[size_t(Index)];
                t->setCursorPosition(int(t->text().size()));
            }
            return;
        }
    }
}

void UCSearch::Image1_Click()
{
    Buscar();
}

bool UCSearch::eventFilter(QObject *o, QEvent *e)
{
    if (o == Image1 && e->type() == QEvent::MouseButtonPress) {
        Image1_Click();
        return true;
    }
    if (!TxtFields.empty() && o == TxtFields[0]) {
        if (e->type() == QEvent::FocusIn) {
            TxtFields_GotFocus(0);
        } else if (e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            short code = ctl::vbKeyCode(*k);
            TxtFields_KeyDown(0, code, ctl::vbShift(k->modifiers()));
        }
    }
    return QWidget::eventFilter(o, e);
}
