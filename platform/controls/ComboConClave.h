#pragma once
// A drop-down list whose item texts carry a key after a run of blanks
// ("PESOS" + 100 blanks + "1"): the program reads the key off the text, the
// operator sees only what comes before it, in the closed box and in the
// open list alike.
#include <QComboBox>
#include <QString>

namespace ctl {

class ComboConClave : public QComboBox {
public:
    explicit ComboConClave(QWidget *parent = nullptr);

    // What an item shows: its text up to the padding, trimmed (the whole
    // text, trimmed, when it has none).
    static QString Visible(const QString &texto);

    // The open list as wide as what it shows (Qt measures the whole texts).
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent *e) override;
};

} // namespace ctl
