#pragma once
// What the operator queues while a form saves (a second F2, F2 held so it
// repeats, a close), with the COMMIT failing or not: the cases every save
// road's test takes, and how each is posted so the save's first event
// pump delivers it.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace testenv {

struct EnGrabacion {
    enum Cola { F2, F2Twice, Close };
    const char *caso;
    Cola queued;
    bool commitFails;
};

inline constexpr EnGrabacion kEnGrabacion[] = {
    {"a second F2", EnGrabacion::F2, false},
    {"F2 held so it repeats", EnGrabacion::F2Twice, false},
    {"a close", EnGrabacion::Close, false},
    {"a second F2, the COMMIT failing", EnGrabacion::F2, true},
    {"a close, the COMMIT failing", EnGrabacion::Close, true},
};

// The close to the form, or the F2s to the box that has them.
inline void Encola(const EnGrabacion &c, QWidget *forma, QWidget *caja)
{
    if (c.queued == EnGrabacion::Close) {
        QCoreApplication::postEvent(forma, new QCloseEvent);
        return;
    }
    for (int i = 0; i < (c.queued == EnGrabacion::F2Twice ? 2 : 1); ++i)
        QCoreApplication::postEvent(caja, new QKeyEvent(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier));
}

} // namespace testenv
