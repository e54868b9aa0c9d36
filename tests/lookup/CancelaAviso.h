#pragma once
// The operator pressing the loading notice's Cancelar a while after a long
// read began: whether the notice and its button were on view then, and
// when (on Reloj()) it was pressed. The timer goes with the object, so a
// test that ends first leaves nothing to fire into the next one.
#include "startup/forms/Dll_Display.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

class CancelaAviso {
public:
    explicit CancelaAviso(int ms)
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            Lbf_CtrlDisplay *v = gCartel.Ventana();
            if (!v) {
                ADD_FAILURE() << "no notice on view";
                return;
            }
            avisoVisible = v->isVisible() && v->CmdDisplayCancelar->isVisible();
            pulsadoEn = reloj_.elapsed();
            QTest::mouseClick(v->CmdDisplayCancelar, Qt::LeftButton);
        });
        timer_.start(ms);
        reloj_.start();
    }
    const QElapsedTimer &Reloj() const { return reloj_; }

    bool avisoVisible = false;
    qint64 pulsadoEn = -1;

private:
    QTimer timer_;
    QElapsedTimer reloj_;
};
