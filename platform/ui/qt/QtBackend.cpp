#include "platform/ui/qt/QtBackend.h"

#include "platform/ui/Ocupado.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QKeyEvent>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QUrl>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace ui::qt {

namespace {

struct ButtonSpec {
    QMessageBox::StandardButton button;
    int answer;
    const char *caption;
};

const ButtonSpec kOk{QMessageBox::Ok, vb::vbOK, "Aceptar"};
const ButtonSpec kCancel{QMessageBox::Cancel, vb::vbCancel, "Cancelar"};
const ButtonSpec kAbort{QMessageBox::Abort, vb::vbAbort, "Anular"};
const ButtonSpec kRetry{QMessageBox::Retry, vb::vbRetry, "Reintentar"};
const ButtonSpec kIgnore{QMessageBox::Ignore, vb::vbIgnore, "Omitir"};
const ButtonSpec kYes{QMessageBox::Yes, vb::vbYes, "Sí"};
const ButtonSpec kNo{QMessageBox::No, vb::vbNo, "No"};

// Buttons left to right, as the style lists them.
std::vector<ButtonSpec> ButtonsOf(int style)
{
    switch (style & vb::vbButtonsMask) {
    case vb::vbOKCancel: return {kOk, kCancel};
    case vb::vbAbortRetryIgnore: return {kAbort, kRetry, kIgnore};
    case vb::vbYesNoCancel: return {kYes, kNo, kCancel};
    case vb::vbYesNo: return {kYes, kNo};
    case vb::vbRetryCancel: return {kRetry, kCancel};
    default: return {kOk};
    }
}

QMessageBox::Icon IconOf(int style)
{
    switch (style & vb::vbIconMask) {
    case vb::vbCritical: return QMessageBox::Critical;
    case vb::vbQuestion: return QMessageBox::Question;
    case vb::vbExclamation: return QMessageBox::Warning;
    case vb::vbInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// Shown after each comma and semicolon: a break point that draws nothing.
const QChar kBreak(0x200B);

// The program breaks lines with CR LF or a lone CR. A list of codes joined
// by commas has no blank to wrap at and would run past the box's edge, so
// the text shown may also break after its commas and semicolons.
QString DisplayText(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QString shown;
    shown.reserve(text.size() + text.size() / 8);
    for (QChar c : text) {
        shown += c;
        if (c == QLatin1Char(',') || c == QLatin1Char(';'))
            shown += kBreak;
    }
    return shown;
}

QWidget *DialogParent()
{
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}

QString Unquoted(QString s)
{
    s = s.trimmed();
    if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
        s = s.mid(1, s.size() - 2);
    return s;
}

} // namespace

VbMessageBox::VbMessageBox(const QString &prompt, int style, const QString &title, QWidget *parent)
    : QMessageBox(parent)
{
    setWindowTitle(title);
    setTextFormat(Qt::PlainText); // prompts are plain text, never markup
    setText(DisplayText(prompt));
    setIcon(IconOf(style));
    const std::vector<ButtonSpec> specs = ButtonsOf(style);
    std::vector<QAbstractButton *> made;
    for (const ButtonSpec &b : specs) {
        QAbstractButton *btn = addButton(b.button);
        btn->setText(QString::fromUtf8(b.caption));
        answers_[btn] = b.answer;
        made.push_back(btn);
        if (b.answer == vb::vbCancel)
            escapeAnswer_ = vb::vbCancel;
    }
    if (specs.size() == 1)
        escapeAnswer_ = specs.front().answer;
    const int def = (style & vb::vbDefaultButtonMask) / vb::vbDefaultButton2;
    setDefaultButton(qobject_cast<QPushButton *>(made[size_t(def) < made.size() ? size_t(def) : 0]));
    setEscapeButton(escapeAnswer_ ? buttonFor(escapeAnswer_) : nullptr);
}

int VbMessageBox::answer() const
{
    auto it = answers_.find(clickedButton());
    if (it != answers_.end())
        return it->second;
    return escapeAnswer_ ? escapeAnswer_ : vb::vbCancel;
}

QAbstractButton *VbMessageBox::buttonFor(int answerCode) const
{
    for (const auto &[btn, code] : answers_)
        if (code == answerCode)
            return btn;
    return nullptr;
}

void VbMessageBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && !escapeAnswer_) {
        event->accept();
        return;
    }
    QMessageBox::keyPressEvent(event);
}

void VbMessageBox::showEvent(QShowEvent *event)
{
    // A box is as wide as its text needs, and the window's title is cut
    // short beyond that: the program's titles name the routine and say who
    // is warned, so the box is made wide enough to show them (within the
    // screen).
    if (!widthForTitle_) {
        widthForTitle_ = true;
        auto *grid = qobject_cast<QGridLayout *>(layout());
        // The window manager draws the title in its own font, commonly a
        // bold one somewhat larger than the box's: measured so, with room
        // for the window's icon and buttons beside it.
        QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
        titleFont.setBold(true);
        int needed = QFontMetrics(titleFont).horizontalAdvance(windowTitle()) * 5 / 4 + 140;
        if (const QScreen *s = screen())
            needed = std::min(needed, s->availableGeometry().width() * 9 / 10);
        if (grid && needed > 0)
            grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                          grid->columnCount());
    }
    QMessageBox::showEvent(event);
    FitHeightToScreen();
}

void VbMessageBox::FitHeightToScreen()
{
    // A text taller than the screen (a failed script's list of errors)
    // would put the buttons out of reach: the box shows as much of it as
    // fits, and says that it goes on.
    const QScreen *s = screen();
    if (!s)
        return;
    const int room = s->availableGeometry().height() * 9 / 10;
    // The box sizes itself to its text on every change while it shows.
    if (height() <= room)
        return;
    const QString full = text();
    const QString more = QStringLiteral("\n...");
    qsizetype keep = 0, over = full.size();
    while (over - keep > 1) {
        const qsizetype mid = (keep + over) / 2;
        setText(full.left(mid) + more);
        if (height() <= room)
            keep = mid;
        else
            over = mid;
    }
    setText(full.left(keep) + more);
    const QRect area = s->availableGeometry();
    move(x(), std::max(area.top(), area.top() + (area.height() - height()) / 2));
}

void VbMessageBox::closeEvent(QCloseEvent *event)
{
    if (!escapeAnswer_) {
        event->ignore();
        return;
    }
    QMessageBox::closeEvent(event);
}

int QtBackend::msgBox(const QString &prompt, int style, const QString &title)
{
    VbMessageBox box(prompt, style, title, DialogParent());
    box.exec();
    return box.answer();
}

QString QtBackend::inputBox(const QString &prompt, const QString &title, const QString &defaultText)
{
    QInputDialog dlg(DialogParent());
    dlg.setInputMode(QInputDialog::TextInput);
    dlg.setWindowTitle(title);
    dlg.setLabelText(DisplayText(prompt));
    // Prompts are plain text, never markup, as in the message box.
    for (QLabel *l : dlg.findChildren<QLabel *>())
        l->setTextFormat(Qt::PlainText);
    dlg.setTextValue(defaultText);
    dlg.setOkButtonText(QStringLiteral("Aceptar"));
    dlg.setCancelButtonText(QStringLiteral("Cancelar"));
    if (dlg.exec() != QDialog::Accepted)
        return QString();
    return dlg.textValue();
}

void QtBackend::showModal(ModalDialog &dialog)
{
    dialog.showModal();
}

QString QtBackend::fileDialog(const FileDialogRequest &request)
{
    QFileDialog dlg(DialogParent(), request.title, request.initialDir);
    dlg.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QString filter = QtFilter(request.filter);
    if (!filter.isEmpty()) {
        const QStringList filters = filter.split(QStringLiteral(";;"));
        dlg.setNameFilters(filters);
        const int index = request.filterIndex - 1;
        if (index >= 0 && index < filters.size())
            dlg.selectNameFilter(filters[index]);
    }
    if (!request.fileName.isEmpty())
        dlg.selectFile(request.fileName);
    if (dlg.exec() != QDialog::Accepted)
        return QString();
    return dlg.selectedFiles().value(0);
}

bool QtBackend::openDocument(const QString &address)
{
    const QString a = Unquoted(address);
    if (a.isEmpty())
        return false;
    QUrl url;
    if (a.contains(QStringLiteral("://")) || a.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive))
        url = QUrl(a, QUrl::TolerantMode);
    else if (QFileInfo::exists(a))
        url = QUrl::fromLocalFile(QFileInfo(a).absoluteFilePath());
    else
        url = QUrl::fromUserInput(a);
    return url.isValid() && QDesktopServices::openUrl(url);
}

qint64 QtBackend::startProgram(const QString &commandLine)
{
    QStringList parts = QProcess::splitCommand(commandLine);
    if (parts.isEmpty())
        return 0;
    QString program = parts.takeFirst();
    // Command lines built the suite's way separate folders with backslashes.
    if (program.contains(QLatin1Char('\\')) && !QFileInfo::exists(program))
        program.replace(QLatin1Char('\\'), QLatin1Char('/'));
    qint64 pid = 0;
    if (!QProcess::startDetached(program, parts, QString(), &pid))
        return 0;
    return pid;
}

void QtBackend::beep()
{
    QApplication::beep();
}

void QtBackend::pushBusyCursor()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ++busy_;
}

void QtBackend::popBusyCursor()
{
    if (busy_ == 0)
        return;
    --busy_;
    QGuiApplication::restoreOverrideCursor();
}

void QtBackend::endProgram(int exitCode)
{
    // At once, as the program asks: no further events, no teardown of
    // windows that may still be inside their handlers.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

void InstallBackend()
{
    static QtBackend backend;
    SetBackend(&backend);
}

void RunModal(QWidget &window)
{
    CajaAbierta caja;
    if (auto *dialog = qobject_cast<QDialog *>(&window)) {
        dialog->exec();
        return;
    }
    class HideWatcher : public QObject {
    public:
        explicit HideWatcher(QEventLoop &loop) : loop_(loop) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Hide)
                loop_.quit();
            return false;
        }

    private:
        QEventLoop &loop_;
    };
    QEventLoop loop;
    HideWatcher watcher(loop);
    QPointer<QWidget> guard(&window);
    QObject::connect(&window, &QObject::destroyed, &loop, &QEventLoop::quit);
    const Qt::WindowModality before = window.windowModality();
    if (window.isVisible())
        window.hide();
    window.setWindowModality(Qt::ApplicationModal);
    window.installEventFilter(&watcher);
    window.show();
    if (window.isVisible())
        loop.exec();
    if (guard) {
        guard->removeEventFilter(&watcher);
        if (!guard->isVisible())
            guard->setWindowModality(before);
    }
}

} // namespace ui::qt
