#pragma once
// The progress bar as the program drives it: Min, Max and Value; a Value
// outside Min..Max raises run-time error 380.
#include <QProgressBar>

namespace ctl {

class ProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget *parent = nullptr);

    int Min() const { return minimum(); }
    void setMin(int v);
    int Max() const { return maximum(); }
    void setMax(int v);
    int Value() const { return value(); }
    void setValue(int v);
};

} // namespace ctl
