#pragma once
// The test backend of the interaction service: a script of the boxes a test
// expects, each with its answer, in order. It records what every box showed,
// fails on a box it did not expect (and raises InteractionFailure so the code
// under test goes no further), fails at its end when an expected box never
// came, and turns ending the program into ui::ProgramEnded.
//
// Failures go to the failure hook (ui::SetFailureHook) when one is set;
// otherwise the missing-box failure is raised from the destructor.
#include "platform/ui/Interaction.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

class Script {
public:
    enum class Kind { MsgBox, InputBox, Modal, FileDialog, OpenDocument, StartProgram, EndProgram };

    // One interaction as it happened.
    struct Shown {
        Kind kind = Kind::MsgBox;
        QString prompt;      // box prompt; dialog name; document address; command line
        QString title;
        int style = 0;       // the whole message-box style
        int buttons = 0;     // style & vb::vbButtonsMask
        int icon = 0;        // style & vb::vbIconMask
        int defaultButton = 0; // style & vb::vbDefaultButtonMask
        QString defaultText; // input box
        FileDialogRequest file;
        int answer = 0;      // message-box answer; exit code of EndProgram
        QString text;        // input-box text or chosen path
    };

    Script();
    ~Script() noexcept(false);
    Script(const Script &) = delete;
    Script &operator=(const Script &) = delete;

    // Expectations, answered in the order given. An empty match text matches
    // any prompt; otherwise the prompt must contain it.
    Script &expectMsgBox(int answer, const QString &promptContains = QString(),
                         std::optional<int> buttons = std::nullopt);
    // An empty answer is what a cancelled input box gives.
    Script &expectInputBox(const QString &answer, const QString &promptContains = QString());
    // act plays the operator on the dialog; without it the dialog just returns.
    Script &expectModal(const QString &name, std::function<void(ModalDialog &)> act = {});
    // An empty path is a cancelled dialog.
    Script &expectFileDialog(const QString &path, const QString &titleContains = QString());
    Script &expectOpenDocument(const QString &addressContains = QString(), bool opened = true);
    Script &expectStartProgram(qint64 taskId, const QString &commandContains = QString());

    const std::vector<Shown> &shown() const { return shown_; }
    // The message boxes among shown(), in order.
    std::vector<Shown> msgBoxes() const;
    int pending() const { return int(expected_.size()); }
    int busyDepth() const { return busy_; }
    // Reports every expectation still pending as a failure now, and clears
    // them. Returns the failure texts (also those reported before).
    QStringList verify();
    QStringList failures() const { return failures_; }

private:
    // What the service calls: the script answers through these.
    int msgBox(const QString &prompt, int style, const QString &title);
    QString inputBox(const QString &prompt, const QString &title, const QString &defaultText);
    void showModal(ModalDialog &dialog);
    QString fileDialog(const FileDialogRequest &request);
    bool openDocument(const QString &address);
    qint64 startProgram(const QString &commandLine);
    void pushBusyCursor();
    void popBusyCursor();
    [[noreturn]] void endProgram(int exitCode);

    class Player;
    friend class Player;

    struct Expected {
        Kind kind = Kind::MsgBox;
        QString match;
        std::optional<int> buttons;
        int answer = 0;
        qint64 taskId = 0;
        bool opened = true;
        QString text;
        std::function<void(ModalDialog &)> act;
    };

    // Queues an expected interaction and gives it for its answer to be set.
    Expected &expect(Kind kind, const QString &match);
    Expected take(Kind kind, const Shown &shown);
    [[noreturn]] void unexpected(const QString &message);
    QString describe(const Expected &e) const;

    std::unique_ptr<Backend> player_;
    Backend *previous_ = nullptr;
    int uncaught_ = 0;
    std::deque<Expected> expected_;
    std::vector<Shown> shown_;
    QStringList failures_;
    QStringList unreported_; // raised with no hook to report them
    int busy_ = 0;
};

} // namespace ui
