#pragma once
// A backend put in front of the installed one for its own life: every
// interaction is passed on to the one it replaced; a subclass overrides the
// ones it watches or prepares. With no backend installed it installs nothing.
#include "platform/ui/Interaction.h"

#include <cstdlib>

namespace ui {

class BackendDelante : public Backend {
public:
    BackendDelante() : previo_(CurrentBackend())
    {
        if (previo_)
            SetBackend(this);
    }
    ~BackendDelante() override
    {
        if (previo_ && CurrentBackend() == this)
            SetBackend(previo_);
    }
    BackendDelante(const BackendDelante &) = delete;
    BackendDelante &operator=(const BackendDelante &) = delete;

    int msgBox(const QString &p, int style, const QString &t) override { return previo_->msgBox(p, style, t); }
    QString inputBox(const QString &p, const QString &t, const QString &d) override { return previo_->inputBox(p, t, d); }
    void showModal(ModalDialog &d) override { previo_->showModal(d); }
    QString fileDialog(const FileDialogRequest &r) override { return previo_->fileDialog(r); }
    bool openDocument(const QString &a) override { return previo_->openDocument(a); }
    qint64 startProgram(const QString &c) override { return previo_->startProgram(c); }
    void pushBusyCursor() override { previo_->pushBusyCursor(); }
    void popBusyCursor() override { previo_->popBusyCursor(); }
    void beep() override { previo_->beep(); }
    [[noreturn]] void endProgram(int e) override
    {
        previo_->endProgram(e);
        std::abort(); // the call through the base never comes back
    }

private:
    Backend *previo_;
};

} // namespace ui
