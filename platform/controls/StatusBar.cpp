/*
 * Keeps a row of text panels in a Qt status bar, each a Panel object paired with a QLabel. The
 * bar's vector holds the panels in display order and owns them; the labels are child widgets of
 * the bar. Adding or removing a panel, or setting its AutoSize, ends in relayout, which puts the
 * labels back in that order and numbers the panels again. Bad arguments raise an error before
 * anything changes.
 */
#include "platform/controls/StatusBar.h"

#include "platform/controls/Twips.h"
#include "platform/vb/ErrorVB.h"

#include <QLabel>

namespace ctl {

namespace {
[[noreturn]] void failBar(long n, const char *d)
{
    throw vb::ErrorVB(n, QString::fromLatin1(d), QStringLiteral("StatusBar"));
}
} // namespace

QString Panel::Text() const { return label_->text(); }
void Panel::setText(const QString &text) { label_->setText(text); }
QString Panel::ToolTipText() const { return label_->toolTip(); }
void Panel::setToolTipText(const QString &text) { label_->setToolTip(text); }
int Panel::Width() const { return Tw(label_->width()); }

void Panel::setWidth(int twips)
{
    if (twips < 0)
        failBar(380, "Invalid property value");
    // A panel that sizes itself takes the width as its minimum; a fixed one is pinned to it, so
    // 1440 twips hold it at 96 pixels.
    label_->setMinimumWidth(Px(twips));
    if (autoSize_ == sbrNoAutoSize)
        label_->setFixedWidth(Px(twips));
}

void Panel::setAutoSize(int v)
{
    if (v < sbrNoAutoSize || v > sbrContents)
        failBar(380, "Invalid property value");
    autoSize_ = v;
    if (v == sbrNoAutoSize) {
        label_->setFixedWidth(label_->width());
    } else {
        label_->setMaximumWidth(QWIDGETSIZE_MAX);
        label_->setSizePolicy(v == sbrSpring ? QSizePolicy::Expanding : QSizePolicy::Preferred,
                              QSizePolicy::Preferred);
    }
    // The stretch factor is given when a label is added to the bar, so a new AutoSize needs the
    // labels added again.
    bar_->relayout();
}

bool Panel::Visible() const { return !label_->isHidden(); }
void Panel::setVisible(bool on) { label_->setVisible(on); }

StatusBar::StatusBar(QWidget *parent) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
}

StatusBar::~StatusBar()
{
    // Just the Panel objects are deleted here; Qt deletes the labels as children of the bar.
    for (Panel *p : panels_)
        delete p;
}

Panel &StatusBar::Panels(int index)
{
    if (index < 1 || index > int(panels_.size()))
        failBar(35600, "Index out of bounds");
    return *panels_[size_t(index - 1)];
}

Panel &StatusBar::Panels(const QString &key)
{
    for (Panel *p : panels_)
        if (!p->key_.isEmpty() && p->key_.compare(key, Qt::CaseInsensitive) == 0)
            return *p;
    failBar(35601, "Element not found");
}

Panel &StatusBar::AddPanel(const QString &key, const QString &text, int index)
{
    if (index < 0 || index > int(panels_.size()) + 1)
        failBar(35600, "Index out of bounds");
    if (!key.isEmpty())
        for (Panel *p : panels_)
            if (p->key_.compare(key, Qt::CaseInsensitive) == 0)
                failBar(35602, "Key is not unique in collection");
    auto *label = new QLabel(this);
    label->setTextFormat(Qt::PlainText); // data shown as written, never as markup
    label->setText(text);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setFixedWidth(Px(1440)); // a new panel is an inch wide
    Panel *p = new Panel(this, label, key);
    // With three panels, index 2 goes to position 1, while 0 and 4 both go to the end.
    const size_t at = index == 0 ? panels_.size() : size_t(index - 1);
    panels_.insert(panels_.begin() + ptrdiff_t(at), p);
    relayout();
    return *p;
}

void StatusBar::RemovePanel(int index)
{
    if (index < 1 || index > int(panels_.size()))
        failBar(35600, "Index out of bounds");
    Panel *p = panels_[size_t(index - 1)];
    panels_.erase(panels_.begin() + (index - 1));
    removeWidget(p->label_);
    delete p->label_;
    delete p;
    relayout();
}

void StatusBar::relayout()
{
    for (Panel *p : panels_)
        removeWidget(p->label_);
    int i = 1;
    for (Panel *p : panels_) {
        p->index_ = i++;
        addWidget(p->label_, p->autoSize_ == Panel::sbrSpring ? 1 : 0);
        // removeWidget hides the label, so it has to be shown again.
        p->label_->show();
    }
}

} // namespace ctl
