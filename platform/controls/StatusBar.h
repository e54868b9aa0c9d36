#pragma once
// The status bar with its panels, reached as the program reaches them:
// StatusBar1.Panels(1).Text, sbStatusBar.Panels("MENSAJE").ToolTipText.
// Panels count from 1; a bad index raises 35600, an unknown key 35601, a
// repeated key 35602 (the common controls' errors). Widths are in twips.
#include <QStatusBar>
#include <vector>

class QLabel;

namespace ctl {

class Panel {
public:
    enum AutoSizeSettings { sbrNoAutoSize = 0, sbrSpring = 1, sbrContents = 2 };

    QString Key() const { return key_; }
    QString Text() const;
    void setText(const QString &text);
    QString ToolTipText() const;
    void setToolTipText(const QString &text);
    int Width() const;
    void setWidth(int twips);
    int AutoSize() const { return autoSize_; }
    void setAutoSize(int v);
    bool Visible() const;
    void setVisible(bool on);
    int Index() const { return index_; }

private:
    friend class StatusBar;
    Panel(class StatusBar *bar, QLabel *label, const QString &key) : bar_(bar), label_(label), key_(key) {}
    class StatusBar *bar_;
    QLabel *label_;
    QString key_;
    int autoSize_ = sbrNoAutoSize;
    int index_ = 0;
};

class StatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusBar(QWidget *parent = nullptr);
    ~StatusBar() override;

    int PanelCount() const { return int(panels_.size()); }
    Panel &Panels(int index);
    Panel &Panels(const QString &key);
    // Adds a panel before `index` (0: at the end) and returns it.
    Panel &AddPanel(const QString &key = QString(), const QString &text = QString(), int index = 0);
    void RemovePanel(int index);

private:
    friend class Panel;
    // Panels run from the left, in order; a spring panel takes the room left.
    void relayout();
    std::vector<Panel *> panels_;
};

} // namespace ctl
