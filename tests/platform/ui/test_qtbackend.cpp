// The production backend on the offscreen platform: real Qt boxes, answered
// by key presses and clicks, must give the program's answer codes.
#include "platform/ui/qt/QtBackend.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs `act` on the first modal widget of type T once it shows.
template <typename T>
void WhenShown(std::function<void(T &)> act)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!w || !w->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(*w);
    });
    timer->start();
}

struct BoxCase {
    int style;
    const char *click; // caption to click, or nullptr for a key
    Qt::Key key;
    int answer;
};

TEST(QtBackend, MessageBoxGivesTheProgramsAnswerCodes)
{
    const BoxCase cases[] = {
        {ui::mb::AbortRetryIgnore | ui::mb::Critical, "Reintentar", Qt::Key_unknown, ui::answer::Retry},
        {ui::mb::AbortRetryIgnore, "Omitir", Qt::Key_unknown, ui::answer::Ignore},
        {ui::mb::AbortRetryIgnore, "Anular", Qt::Key_unknown, ui::answer::Abort},
        {ui::mb::YesNo | ui::mb::Question, "No", Qt::Key_unknown, ui::answer::No},
        {ui::mb::YesNoCancel, "Sí", Qt::Key_unknown, ui::answer::Yes},
        {ui::mb::RetryCancel, "Cancelar", Qt::Key_unknown, ui::answer::Cancel},
        // Escape answers Cancel, or OK on a lone OK.
        {ui::mb::OKCancel, nullptr, Qt::Key_Escape, ui::answer::Cancel},
        {ui::mb::OKOnly | ui::mb::Information, nullptr, Qt::Key_Escape, ui::answer::OK},
        // Enter takes the default button the style names.
        {ui::mb::YesNo | ui::mb::DefaultButton2, nullptr, Qt::Key_Return, ui::answer::No},
        {ui::mb::YesNoCancel | ui::mb::DefaultButton3, nullptr, Qt::Key_Return, ui::answer::Cancel},
        {ui::mb::YesNo, nullptr, Qt::Key_Return, ui::answer::Yes},
    };
    ui::qt::QtBackend backend;
    for (const BoxCase &c : cases) {
        QString title;
        QString text;
        WhenShown<ui::qt::VbMessageBox>([&](ui::qt::VbMessageBox &box) {
            title = box.windowTitle();
            text = box.text();
            if (c.click) {
                for (QAbstractButton *b : box.buttons())
                    if (b->text() == QString::fromUtf8(c.click))
                        b->click();
            } else {
                QTest::keyClick(&box, c.key);
            }
        });
        const int got = backend.msgBox(QStringLiteral("Linea 1\rLinea 2"), c.style, QStringLiteral("Atención"));
        EXPECT_EQ(got, c.answer) << "style " << c.style << " " << (c.click ? c.click : "key");
        EXPECT_EQ(title, QStringLiteral("Atención"));
        EXPECT_EQ(text, QStringLiteral("Linea 1\nLinea 2"));
    }
}

TEST(QtBackend, EscapeDoesNothingWithoutCancel)
{
    ui::qt::QtBackend backend;
    WhenShown<ui::qt::VbMessageBox>([](ui::qt::VbMessageBox &box) {
        QTest::keyClick(&box, Qt::Key_Escape);
        box.close();
        ASSERT_TRUE(box.isVisible());
        box.buttonFor(ui::answer::Ignore)->click();
    });
    EXPECT_EQ(backend.msgBox(QStringLiteral("x"), ui::mb::AbortRetryIgnore, QStringLiteral("t")),
              ui::answer::Ignore);
}

TEST(QtBackend, InputBoxGivesTheTextOrEmptyWhenCancelled)
{
    ui::qt::QtBackend backend;
    WhenShown<QInputDialog>([](QInputDialog &dlg) {
        EXPECT_EQ(dlg.textValue(), QStringLiteral("Ingrese el valor"));
        dlg.setTextValue(QStringLiteral("C"));
        dlg.accept();
    });
    EXPECT_EQ(backend.inputBox(QStringLiteral("destino"), QStringLiteral("t"), QStringLiteral("Ingrese el valor")),
              QStringLiteral("C"));
    WhenShown<QInputDialog>([](QInputDialog &dlg) {
        dlg.setTextValue(QStringLiteral("C"));
        dlg.reject();
    });
    EXPECT_EQ(backend.inputBox(QStringLiteral("destino"), QStringLiteral("t"), QString()), QString());
}

TEST(QtBackend, RunModalReturnsWhenTheFormHides)
{
    QWidget form;
    bool wasModal = false;
    QTimer::singleShot(10, &form, [&] {
        wasModal = form.isVisible() && form.isModal();
        form.hide();
    });
    ui::qt::RunModal(form);
    EXPECT_TRUE(wasModal);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.isModal()); // modality restored for a later plain show
}

TEST(QtBackend, StartProgramGivesATaskIdOrZero)
{
    ui::qt::QtBackend backend;
    EXPECT_GT(backend.startProgram(QStringLiteral("/bin/true")), 0);
    EXPECT_EQ(backend.startProgram(QStringLiteral("/no/such/program --x")), 0);
    EXPECT_EQ(backend.startProgram(QString()), 0);
}

} // namespace
