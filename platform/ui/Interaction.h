#pragma once
// Every modal interaction of the program goes through this one service:
// message and input boxes, modal dialogs, file dialogs, opening documents,
// starting programs, the hourglass pointer and ending the program. The
// production backend (platform/ui/qt) shows Qt dialogs; tests install a
// ui::Script that answers each box in order.
#include "platform/vb/Constants.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <stdexcept>

namespace ui {

// Mouse pointers the program sets.
namespace pointer {
constexpr int Default = 0;
constexpr int Hourglass = 11;
} // namespace pointer

// A dialog the program shows modally. Forms implement it; showModal()
// returns when the dialog is hidden or closed.
class ModalDialog {
public:
    virtual ~ModalDialog() = default;
    // The form's name (e.g. "frmConexion"), for scripts and logs.
    virtual QString modalName() const = 0;
    virtual void showModal() = 0;
};

struct FileDialogRequest {
    bool save = false;
    QString title;
    QString filter;      // "description|pattern[;pattern]|description|pattern..."
    int filterIndex = 1; // 1-based, as the common dialog counts
    QString initialDir;
    QString fileName;    // initial file name
    int flags = 0;
};

// Raised in tests by EndProgram: it unwinds to the test. Not a run-time
// error (error tails must not handle it) and not a std::exception (generic
// handlers must not swallow it).
struct ProgramEnded {
    int exitCode = 0;
};

// Raised on a misuse of the service itself: an interaction nobody scripted,
// or no backend installed.
class InteractionFailure : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class Backend {
public:
    virtual ~Backend() = default;
    // title is already resolved (never empty unless the caller forced it).
    virtual int msgBox(const QString &prompt, int style, const QString &title) = 0;
    // Empty text when cancelled.
    virtual QString inputBox(const QString &prompt, const QString &title,
                             const QString &defaultText) = 0;
    virtual void showModal(ModalDialog &dialog) = 0;
    // The chosen path, empty when cancelled.
    virtual QString fileDialog(const FileDialogRequest &request) = 0;
    // A local path or a web address; false when nothing could open it.
    virtual bool openDocument(const QString &address) = 0;
    // Task id of the started program, 0 when none started.
    virtual qint64 startProgram(const QString &commandLine) = 0;
    virtual void pushBusyCursor() = 0;
    virtual void popBusyCursor() = 0;
    [[noreturn]] virtual void endProgram(int exitCode) = 0;
    // The system beep (input the program could not take). Silent unless
    // the backend has a sound.
    virtual void beep() {}
};

// Installs a backend (not owned) and returns the previous one; nullptr
// uninstalls. With no backend every interaction raises InteractionFailure.
Backend *SetBackend(Backend *backend);
Backend *CurrentBackend();

// Failures of scripted interactions go here when set (the test support
// points it at the test framework); otherwise they are raised. Returns the
// hook it replaces.
using FailureHook = std::function<void(const QString &message)>;
FailureHook SetFailureHook(FailureHook hook);
// Reports a failure through the hook; returns false when no hook is set.
bool ReportFailure(const QString &message);

// Title of boxes shown without one: set by the program, else the
// application name.
void SetApplicationTitle(const QString &title);
QString ApplicationTitle();

int MsgBox(const QString &prompt, int style = vb::vbOKOnly, const QString &title = QString());
QString InputBox(const QString &prompt, const QString &title = QString(),
                 const QString &defaultText = QString());
void ShowModal(ModalDialog &dialog);
// A modal dialog given as a function, for callers without a form class.
void ShowModal(const QString &name, const std::function<void()> &show);
QString OpenFileDialog(const FileDialogRequest &request);
QString SaveFileDialog(const FileDialogRequest &request);
bool OpenDocument(const QString &address);
qint64 StartProgram(const QString &commandLine);
[[noreturn]] void EndProgram(int exitCode = 0);

// While a transaction holds a database's write lock no box may wait for
// the operator: every other program's save would wait its whole time-out
// for it. While one of these lives (nested ones count as the outermost), a
// message box is kept instead of shown, and answered at once: OK, and an
// error report (Abort, Retry, Ignore or Retry, Cancel) with the answer that
// gives the step up (Abort, Cancel). Other questions and input boxes are
// still shown: they belong before the transaction. Suelta, once the
// transaction has ended, shows what was kept, in order and with its own
// buttons.
class CajasRetenidas {
public:
    CajasRetenidas();
    // Shows what is still kept.
    ~CajasRetenidas();
    CajasRetenidas(const CajasRetenidas &) = delete;
    CajasRetenidas &operator=(const CajasRetenidas &) = delete;

    // Shows the boxes kept (none while an outer one still holds them). True
    // when a kept error report was answered Retry now: the caller runs its
    // whole change again, and the boxes after that report (which came of
    // giving its step up) are not shown.
    bool Suelta();
    // True while some CajasRetenidas keeps the boxes.
    static bool Activas();

private:
    bool suelta_ = false;
};

// Work that must be undone if the program ends at once (EndProgram) while
// it is in progress, such as files written ahead of a database change that
// is not stored: while the object lives, EndProgram runs its action first
// (the most recent object's first).
class AlTerminar {
public:
    explicit AlTerminar(std::function<void()> accion);
    ~AlTerminar();
    AlTerminar(const AlTerminar &) = delete;
    AlTerminar &operator=(const AlTerminar &) = delete;

private:
    std::function<void()> accion_;
    friend void EndProgram(int);
};

// The hourglass, nested: every push needs its pop.
void PushBusyCursor();
void PopBusyCursor();
// Screen.MousePointer style: Hourglass shows it once, Default removes
// whatever this setter showed.
void SetMousePointer(int vbPointer);
int MousePointer();

class BusyCursor {
public:
    BusyCursor() { PushBusyCursor(); }
    ~BusyCursor() { PopBusyCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

// The file-dialog filter of the common dialog ("Text|*.txt;*.csv|All|*.*")
// in Qt's form ("Text (*.txt *.csv);;All (*.*)").
QString QtFilter(const QString &vbFilter);

} // namespace ui
