#include "platform/ui/Script.h"

#include <exception>

namespace ui {

namespace {

QString KindName(Script::Kind k)
{
    switch (k) {
    case Script::Kind::MsgBox: return QStringLiteral("message box");
    case Script::Kind::InputBox: return QStringLiteral("input box");
    case Script::Kind::Modal: return QStringLiteral("modal dialog");
    case Script::Kind::FileDialog: return QStringLiteral("file dialog");
    case Script::Kind::OpenDocument: return QStringLiteral("document opening");
    case Script::Kind::StartProgram: return QStringLiteral("program start");
    case Script::Kind::EndProgram: return QStringLiteral("program end");
    }
    return QString();
}

} // namespace

class Script::Player final : public Backend {
public:
    explicit Player(Script &s) : s_(s) {}
    int msgBox(const QString &p, int style, const QString &t) override { return s_.msgBox(p, style, t); }
    QString inputBox(const QString &p, const QString &t, const QString &d) override
    {
        return s_.inputBox(p, t, d);
    }
    void showModal(ModalDialog &d) override { s_.showModal(d); }
    QString fileDialog(const FileDialogRequest &r) override { return s_.fileDialog(r); }
    bool openDocument(const QString &a) override { return s_.openDocument(a); }
    qint64 startProgram(const QString &c) override { return s_.startProgram(c); }
    void pushBusyCursor() override { s_.pushBusyCursor(); }
    void popBusyCursor() override { s_.popBusyCursor(); }
    [[noreturn]] void endProgram(int code) override { s_.endProgram(code); }

private:
    Script &s_;
};

Script::Script()
    : player_(std::make_unique<Player>(*this)), previous_(SetBackend(player_.get())),
      uncaught_(std::uncaught_exceptions())
{
}

Script::~Script() noexcept(false)
{
    SetBackend(previous_);
    // While an exception unwinds the test has failed or ended early on
    // purpose; pending boxes are no news then.
    if (std::uncaught_exceptions() > uncaught_)
        return;
    QStringList missing;
    for (const Expected &e : expected_)
        missing << describe(e);
    expected_.clear();
    QString msg;
    if (!missing.isEmpty()) {
        msg = QStringLiteral("Expected interaction(s) never came: ") + missing.join(QStringLiteral("; "));
        failures_ << msg;
        if (ReportFailure(msg))
            return;
    } else if (!unreported_.isEmpty()) {
        // An unexpected box raised InteractionFailure and the code under
        // test swallowed it: the test must still fail.
        msg = unreported_.join(QStringLiteral("; "));
    }
    if (!msg.isEmpty())
        throw InteractionFailure(msg.toStdString());
}

Script::Expected &Script::expect(Kind kind, const QString &match)
{
    Expected e;
    e.kind = kind;
    e.match = match;
    expected_.push_back(std::move(e));
    return expected_.back();
}

Script &Script::expectMsgBox(int answer, const QString &promptContains, std::optional<int> buttons)
{
    Expected &e = expect(Kind::MsgBox, promptContains);
    e.buttons = buttons;
    e.answer = answer;
    return *this;
}

Script &Script::expectInputBox(const QString &answer, const QString &promptContains)
{
    Expected &e = expect(Kind::InputBox, promptContains);
    e.text = answer;
    return *this;
}

Script &Script::expectModal(const QString &name, std::function<void(ModalDialog &)> act)
{
    Expected &e = expect(Kind::Modal, name);
    e.act = std::move(act);
    return *this;
}

Script &Script::expectFileDialog(const QString &path, const QString &titleContains)
{
    Expected &e = expect(Kind::FileDialog, titleContains);
    e.text = path;
    return *this;
}

Script &Script::expectOpenDocument(const QString &addressContains, bool opened)
{
    Expected &e = expect(Kind::OpenDocument, addressContains);
    e.opened = opened;
    return *this;
}

Script &Script::expectStartProgram(qint64 taskId, const QString &commandContains)
{
    Expected &e = expect(Kind::StartProgram, commandContains);
    e.taskId = taskId;
    return *this;
}

std::vector<Script::Shown> Script::msgBoxes() const
{
    std::vector<Shown> out;
    for (const Shown &s : shown_)
        if (s.kind == Kind::MsgBox)
            out.push_back(s);
    return out;
}

QStringList Script::verify()
{
    if (!expected_.empty()) {
        QStringList missing;
        for (const Expected &e : expected_)
            missing << describe(e);
        expected_.clear();
        const QString msg = QStringLiteral("Expected interaction(s) never came: ") + missing.join(QStringLiteral("; "));
        failures_ << msg;
        ReportFailure(msg);
    }
    return failures_;
}

QString Script::describe(const Expected &e) const
{
    QString d = KindName(e.kind);
    if (!e.match.isEmpty())
        d += QStringLiteral(" \"%1\"").arg(e.match);
    if (e.buttons)
        d += QStringLiteral(" with buttons %1").arg(*e.buttons);
    return d;
}

void Script::unexpected(const QString &message)
{
    failures_ << message;
    if (!ReportFailure(message))
        unreported_ << message;
    throw InteractionFailure(message.toStdString());
}

Script::Expected Script::take(Kind kind, const Shown &shown)
{
    shown_.push_back(shown);
    const QString what = QStringLiteral("%1 \"%2\"").arg(KindName(kind), shown.prompt);
    if (expected_.empty())
        unexpected(QStringLiteral("Unexpected %1 (title \"%2\")").arg(what, shown.title));
    Expected e = expected_.front();
    // A mismatch uses up the expectation: one failure, not two.
    expected_.pop_front();
    if (e.kind != kind)
        unexpected(QStringLiteral("Unexpected %1 where the script expects %2").arg(what, describe(e)));
    if (!e.match.isEmpty() && !shown.prompt.contains(e.match))
        unexpected(QStringLiteral("%1 does not match the expected %2").arg(what, describe(e)));
    if (e.buttons && *e.buttons != shown.buttons)
        unexpected(QStringLiteral("%1 shows buttons %2, the script expects %3")
                       .arg(what).arg(shown.buttons).arg(*e.buttons));
    return e;
}

int Script::msgBox(const QString &prompt, int style, const QString &title)
{
    Shown s;
    s.kind = Kind::MsgBox;
    s.prompt = prompt;
    s.title = title;
    s.style = style;
    s.buttons = style & vb::vbButtonsMask;
    s.icon = style & vb::vbIconMask;
    s.defaultButton = style & vb::vbDefaultButtonMask;
    const Expected e = take(Kind::MsgBox, s);
    shown_.back().answer = e.answer;
    return e.answer;
}

QString Script::inputBox(const QString &prompt, const QString &title, const QString &defaultText)
{
    Shown s;
    s.kind = Kind::InputBox;
    s.prompt = prompt;
    s.title = title;
    s.defaultText = defaultText;
    const Expected e = take(Kind::InputBox, s);
    shown_.back().text = e.text;
    return e.text;
}

void Script::showModal(ModalDialog &dialog)
{
    Shown s;
    s.kind = Kind::Modal;
    s.prompt = dialog.modalName();
    s.title = dialog.modalName();
    const Expected e = take(Kind::Modal, s);
    if (e.act)
        e.act(dialog);
}

QString Script::fileDialog(const FileDialogRequest &request)
{
    Shown s;
    s.kind = Kind::FileDialog;
    s.prompt = request.title;
    s.title = request.title;
    s.file = request;
    const Expected e = take(Kind::FileDialog, s);
    shown_.back().text = e.text;
    return e.text;
}

bool Script::openDocument(const QString &address)
{
    Shown s;
    s.kind = Kind::OpenDocument;
    s.prompt = address;
    const Expected e = take(Kind::OpenDocument, s);
    return e.opened;
}

qint64 Script::startProgram(const QString &commandLine)
{
    Shown s;
    s.kind = Kind::StartProgram;
    s.prompt = commandLine;
    const Expected e = take(Kind::StartProgram, s);
    shown_.back().answer = int(e.taskId);
    return e.taskId;
}

void Script::pushBusyCursor()
{
    ++busy_;
}

void Script::popBusyCursor()
{
    if (busy_ == 0) {
        failures_ << QStringLiteral("Hourglass removed more often than shown");
        if (!ReportFailure(failures_.back()))
            unreported_ << failures_.back();
        return;
    }
    --busy_;
}

void Script::endProgram(int exitCode)
{
    Shown s;
    s.kind = Kind::EndProgram;
    s.answer = exitCode;
    shown_.push_back(s);
    throw ProgramEnded{exitCode};
}

} // namespace ui
