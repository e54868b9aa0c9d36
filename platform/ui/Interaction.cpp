#include "platform/ui/Interaction.h"

#include "platform/ui/Ocupado.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace ui {

namespace {

struct CajaRetenida {
    QString prompt, title;
    int style = 0;
};

struct ServiceState {
    Backend *backend = nullptr;
    int retenidas = 0;                // live CajasRetenidas
    std::vector<CajaRetenida> cajas; // kept by them, in order
    FailureHook hook;
    QString title;
    bool pointerBusy = false; // SetMousePointer's own hourglass
};

ServiceState &State()
{
    static ServiceState s;
    return s;
}

bool TestMode()
{
    return qEnvironmentVariable("QV_TEST_MODE") == QLatin1String("1");
}

// No backend: never block, never guess an answer.
[[noreturn]] void NoBackend(const QString &what)
{
    const QString msg = QStringLiteral("%1 with no interaction backend installed%2")
                            .arg(what, TestMode() ? QStringLiteral(" (install a ui::Script)")
                                                  : QString());
    ReportFailure(msg);
    std::fprintf(stderr, "%s\n", qPrintable(msg));
    throw InteractionFailure(msg.toStdString());
}

Backend &Require(const QString &what)
{
    Backend *b = State().backend;
    if (!b)
        NoBackend(what);
    return *b;
}

class FunctionDialog : public ModalDialog {
public:
    FunctionDialog(const QString &name, const std::function<void()> &show)
        : name_(name), show_(show) {}
    QString modalName() const override { return name_; }
    void showModal() override
    {
        if (show_)
            show_();
    }

private:
    QString name_;
    const std::function<void()> &show_;
};

} // namespace

Backend *SetBackend(Backend *backend)
{
    Backend *old = State().backend;
    State().backend = backend;
    return old;
}

Backend *CurrentBackend()
{
    return State().backend;
}

FailureHook SetFailureHook(FailureHook hook)
{
    FailureHook old = std::move(State().hook);
    State().hook = std::move(hook);
    return old;
}

bool ReportFailure(const QString &message)
{
    if (!State().hook)
        return false;
    State().hook(message);
    return true;
}

void SetApplicationTitle(const QString &title)
{
    State().title = title;
}

QString ApplicationTitle()
{
    if (!State().title.isEmpty())
        return State().title;
    return QCoreApplication::applicationName();
}

namespace {

// The answer that gives a kept box's step up, or 0 for a box that cannot be kept.
int RespuestaRetenida(int style)
{
    switch (style & vb::vbButtonsMask) {
    case vb::vbOKOnly:
        return vb::vbOK;
    case vb::vbAbortRetryIgnore:
        return vb::vbAbort;
    case vb::vbRetryCancel:
        return vb::vbCancel;
    default:
        return 0;
    }
}

} // namespace

int MsgBox(const QString &prompt, int style, const QString &title)
{
    Backend &b = Require(QStringLiteral("Message box \"%1\"").arg(prompt));
    const QString t = title.isNull() ? ApplicationTitle() : title;
    if (State().retenidas > 0) {
        if (const int r = RespuestaRetenida(style)) {
            State().cajas.push_back({prompt, t, style});
            return r;
        }
    }
    CajaAbierta caja;
    return b.msgBox(prompt, style, t);
}

CajasRetenidas::CajasRetenidas() { ++State().retenidas; }

CajasRetenidas::~CajasRetenidas() { Suelta(); }

bool CajasRetenidas::Suelta()
{
    ServiceState &s = State();
    if (suelta_)
        return false;
    suelta_ = true;
    if (--s.retenidas > 0)
        return false;
    std::vector<CajaRetenida> cajas;
    cajas.swap(s.cajas);
    for (const CajaRetenida &c : cajas) {
        CajaAbierta caja;
        const int r = Require(QStringLiteral("Message box \"%1\"").arg(c.prompt)).msgBox(c.prompt, c.style, c.title);
        if (r == vb::vbRetry)
            return true;
    }
    return false;
}

bool CajasRetenidas::Activas() { return State().retenidas > 0; }

QString InputBox(const QString &prompt, const QString &title, const QString &defaultText)
{
    Backend &b = Require(QStringLiteral("Input box \"%1\"").arg(prompt));
    CajaAbierta caja;
    return b.inputBox(prompt, title.isNull() ? ApplicationTitle() : title, defaultText);
}

void ShowModal(ModalDialog &dialog)
{
    CajaAbierta caja;
    Require(QStringLiteral("Modal dialog %1").arg(dialog.modalName())).showModal(dialog);
}

void ShowModal(const QString &name, const std::function<void()> &show)
{
    FunctionDialog d(name, show);
    ShowModal(d);
}

QString OpenFileDialog(const FileDialogRequest &request)
{
    FileDialogRequest r = request;
    r.save = false;
    CajaAbierta caja;
    return Require(QStringLiteral("Open-file dialog \"%1\"").arg(r.title)).fileDialog(r);
}

QString SaveFileDialog(const FileDialogRequest &request)
{
    FileDialogRequest r = request;
    r.save = true;
    CajaAbierta caja;
    return Require(QStringLiteral("Save-file dialog \"%1\"").arg(r.title)).fileDialog(r);
}

bool OpenDocument(const QString &address)
{
    return Require(QStringLiteral("Opening \"%1\"").arg(address)).openDocument(address);
}

qint64 StartProgram(const QString &commandLine)
{
    return Require(QStringLiteral("Starting \"%1\"").arg(commandLine)).startProgram(commandLine);
}

namespace {
std::vector<AlTerminar *> &alTerminar()
{
    static std::vector<AlTerminar *> v;
    return v;
}
} // namespace

AlTerminar::AlTerminar(std::function<void()> accion) : accion_(std::move(accion)) { alTerminar().push_back(this); }

AlTerminar::~AlTerminar() { std::erase(alTerminar(), this); }

void EndProgram(int exitCode)
{
    // Each action taken off before it runs: one that ends the program
    // again does not run twice.
    while (!alTerminar().empty()) {
        AlTerminar *a = alTerminar().back();
        alTerminar().pop_back();
        if (a->accion_)
            a->accion_();
    }
    if (Backend *b = State().backend)
        b->endProgram(exitCode);
    // Without a backend a test still must not lose its process.
    if (TestMode())
        throw ProgramEnded{exitCode};
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

void PushBusyCursor()
{
    if (Backend *b = State().backend)
        b->pushBusyCursor();
}

void PopBusyCursor()
{
    if (Backend *b = State().backend)
        b->popBusyCursor();
}

void SetMousePointer(int vbPointer)
{
    ServiceState &s = State();
    const bool busy = vbPointer == pointer::Hourglass;
    if (busy == s.pointerBusy)
        return;
    s.pointerBusy = busy;
    if (busy)
        PushBusyCursor();
    else
        PopBusyCursor();
}

int MousePointer()
{
    return State().pointerBusy ? pointer::Hourglass : pointer::Default;
}

QString QtFilter(const QString &vbFilter)
{
    const QStringList parts = vbFilter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString desc = parts[i].trimmed();
        QStringList patterns;
        for (const QString &p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString t = p.trimmed();
            if (!t.isEmpty())
                patterns << t;
        }
        if (patterns.isEmpty())
            continue;
        out << QStringLiteral("%1 (%2)").arg(desc.isEmpty() ? patterns.join(QLatin1Char(' ')) : desc,
                                             patterns.join(QLatin1Char(' ')));
    }
    // A lone pattern with no description.
    if (out.isEmpty() && parts.size() == 1 && !vbFilter.trimmed().isEmpty())
        out << vbFilter.trimmed().replace(QLatin1Char(';'), QLatin1Char(' '));
    return out.join(QStringLiteral(";;"));
}

} // namespace ui
