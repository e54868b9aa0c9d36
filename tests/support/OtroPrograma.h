#pragma once
// Another program saving on the same database file: it holds the write lock
// from the start and commits after a while. A moment before, the notice of
// the waiting save is looked at (and its Cancelar pressed when asked). With
// "BEGIN EXCLUSIVE" as its start, even a read of the file waits. The
// timers belong to the object, so a test that fails half-way leaves none
// behind to fire on a gone frame.
#include "startup/forms/Dll_Display.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

class OtroPrograma {
public:
    OtroPrograma(const QString &archivo, bool cancela, int mira = 900, int suelta = 1500,
                 const char *inicio = "BEGIN IMMEDIATE")
        : suelta_(suelta)
    {
        abierto = sqlite3_open(archivo.toUtf8().constData(), &db_) == SQLITE_OK &&
                  sqlite3_exec(db_, inicio, nullptr, nullptr, nullptr) == SQLITE_OK;
        mira_.setSingleShot(true);
        QObject::connect(&mira_, &QTimer::timeout, [this, cancela] {
            Lbf_CtrlDisplay *v = gCartel.Ventana();
            if (!v || !v->isVisible())
                return;
            avisoVisto = true;
            titulo = v->windowTitle();
            cancelarVisto = v->CmdDisplayCancelar->isVisible();
            if (cancela)
                QTest::mouseClick(v->CmdDisplayCancelar, Qt::LeftButton);
        });
        suelta_t_.setSingleShot(true);
        QObject::connect(&suelta_t_, &QTimer::timeout, [this] {
            sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
            liberado = true;
        });
        reloj_.start();
        mira_.start(mira);
        suelta_t_.start(suelta);
    }
    ~OtroPrograma() { sqlite3_close(db_); }
    OtroPrograma(const OtroPrograma &) = delete;
    OtroPrograma &operator=(const OtroPrograma &) = delete;

    // Lets the other program end its save before the checks that follow.
    void Espera()
    {
        while (reloj_.elapsed() < suelta_ + 200)
            QApplication::processEvents();
    }

    bool abierto = false;
    bool avisoVisto = false, cancelarVisto = false, liberado = false;
    QString titulo;

private:
    sqlite3 *db_ = nullptr;
    int suelta_;
    QTimer mira_, suelta_t_;
    QElapsedTimer reloj_;
};
