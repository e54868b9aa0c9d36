#pragma once
// The production backend of the interaction service: Qt dialogs with the
// program's message-box buttons, icons and answers.
#include "platform/ui/Interaction.h"

#include <QMessageBox>

#include <map>

class QWidget;

namespace ui::qt {

// A message box built from a message-box style: buttons, icon and default
// button as the style asks, Spanish captions, the answer as the program's
// answer code. Escape and the close box act only where the style has a
// Cancel button (or a lone OK).
class VbMessageBox : public QMessageBox {
    Q_OBJECT
public:
    VbMessageBox(const QString &prompt, int style, const QString &title, QWidget *parent = nullptr);
    // The answer for the button that closed the box.
    int answer() const;
    QAbstractButton *buttonFor(int answerCode) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FitHeightToScreen();
    std::map<QAbstractButton *, int> answers_;
    bool widthForTitle_ = false;
    int escapeAnswer_ = 0; // 0: escape does nothing
};

class QtBackend : public Backend {
public:
    int msgBox(const QString &prompt, int style, const QString &title) override;
    QString inputBox(const QString &prompt, const QString &title, const QString &defaultText) override;
    void showModal(ModalDialog &dialog) override;
    QString fileDialog(const FileDialogRequest &request) override;
    bool openDocument(const QString &address) override;
    qint64 startProgram(const QString &commandLine) override;
    void pushBusyCursor() override;
    void popBusyCursor() override;
    [[noreturn]] void endProgram(int exitCode) override;
    void beep() override;

private:
    int busy_ = 0;
};

// Installs one program-wide QtBackend (call once, after the QApplication).
void InstallBackend();

// Shows a top-level widget modally and returns when it is hidden, closed or
// destroyed: the form half of a ModalDialog.
void RunModal(QWidget &window);

} // namespace ui::qt
