#pragma once
// An operator who answers every box by one rule, for runs where which boxes
// come depends on where a fault was injected: Yes to a lost connection and
// to questions, Cancel to an error report, OK elsewhere; input boxes get the
// queued texts in order (then an empty, cancelled one). Every box is kept.
#include "platform/ui/Interaction.h"
#include "platform/vb/Constants.h"

#include <QStringList>
#include <deque>
#include <functional>

namespace testenv {

class Respondedor : public ui::Backend {
public:
    struct Caja {
        QString titulo;
        QString texto;
    };

    Respondedor() : anterior_(ui::SetBackend(this)) {}
    ~Respondedor() override { ui::SetBackend(anterior_); }
    Respondedor(const Respondedor &) = delete;
    Respondedor &operator=(const Respondedor &) = delete;

    std::deque<QString> entradas;
    std::vector<Caja> cajas;
    // Called with each box's title while it is open (before its answer).
    std::function<void(const QString &titulo)> alMostrar;

    // The titles of the boxes shown, joined with " | ".
    QString Titulos() const
    {
        QStringList t;
        for (const Caja &c : cajas)
            t << c.titulo.trimmed();
        return t.join(QStringLiteral(" | "));
    }

    int msgBox(const QString &prompt, int style, const QString &title) override
    {
        cajas.push_back({title, prompt});
        if (alMostrar)
            alMostrar(title);
        const int botones = style & vb::vbButtonsMask;
        if (botones == vb::vbAbortRetryIgnore || botones == vb::vbRetryCancel || botones == vb::vbOKCancel)
            return vb::vbCancel;
        if (botones == vb::vbYesNo || botones == vb::vbYesNoCancel)
            return vb::vbYes;
        return vb::vbOK;
    }
    QString inputBox(const QString &prompt, const QString &title, const QString &) override
    {
        cajas.push_back({title, prompt});
        if (alMostrar)
            alMostrar(title);
        if (entradas.empty())
            return QString();
        QString t = entradas.front();
        entradas.pop_front();
        return t;
    }
    void showModal(ui::ModalDialog &) override {}
    QString fileDialog(const ui::FileDialogRequest &) override { return QString(); }
    bool openDocument(const QString &) override { return true; }
    qint64 startProgram(const QString &) override { return 0; }
    void pushBusyCursor() override {}
    void popBusyCursor() override {}
    [[noreturn]] void endProgram(int exitCode) override { throw ui::ProgramEnded{exitCode}; }

private:
    ui::Backend *anterior_ = nullptr;
};

// An operator who passes over every error report (Ignore) and answers the
// other boxes as Respondedor does.
class RespondedorQueOmite : public Respondedor {
public:
    int msgBox(const QString &prompt, int style, const QString &title) override
    {
        const int r = Respondedor::msgBox(prompt, style, title);
        return (style & vb::vbButtonsMask) == vb::vbAbortRetryIgnore ? int(vb::vbIgnore) : r;
    }
};

// No to the lost connection (the program ends), Ignore to error reports;
// otherwise as Respondedor.
class RespondedorQueTermina : public Respondedor {
public:
    int msgBox(const QString &prompt, int style, const QString &title) override
    {
        const int r = Respondedor::msgBox(prompt, style, title);
        const int botones = style & vb::vbButtonsMask;
        if (botones == vb::vbYesNo || botones == vb::vbYesNoCancel)
            return vb::vbNo;
        return botones == vb::vbAbortRetryIgnore ? int(vb::vbIgnore) : r;
    }
};

} // namespace testenv
