// The production backend on the offscreen platform: real Qt boxes, answered
// by key presses and clicks, must give the program's answer codes.
#include "platform/ui/qt/QtBackend.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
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
        {vb::vbAbortRetryIgnore | vb::vbCritical, "Reintentar", Qt::Key_unknown, vb::vbRetry},
        {vb::vbAbortRetryIgnore, "Omitir", Qt::Key_unknown, vb::vbIgnore},
        {vb::vbAbortRetryIgnore, "Anular", Qt::Key_unknown, vb::vbAbort},
        {vb::vbYesNo | vb::vbQuestion, "No", Qt::Key_unknown, vb::vbNo},
        {vb::vbYesNoCancel, "Sí", Qt::Key_unknown, vb::vbYes},
        {vb::vbRetryCancel, "Cancelar", Qt::Key_unknown, vb::vbCancel},
        // Escape answers Cancel, or OK on a lone OK.
        {vb::vbOKCancel, nullptr, Qt::Key_Escape, vb::vbCancel},
        {vb::vbOKOnly | vb::vbInformation, nullptr, Qt::Key_Escape, vb::vbOK},
        // Enter takes the default button the style names.
        {vb::vbYesNo | vb::vbDefaultButton2, nullptr, Qt::Key_Return, vb::vbNo},
        {vb::vbYesNoCancel | vb::vbDefaultButton3, nullptr, Qt::Key_Return, vb::vbCancel},
        {vb::vbYesNo, nullptr, Qt::Key_Return, vb::vbYes},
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

TEST(QtBackend, MessageBoxIsWideEnoughForItsTitle)
{
    // A short text under the long title the error routine gives.
    const QString title = QStringLiteral("Servicio de articulos - ObtenerDescMaestra Aviso al operador!!! - 2 ");
    ui::qt::QtBackend backend;
    int width = 0;
    int needed = 0;
    WhenShown<ui::qt::VbMessageBox>([&](ui::qt::VbMessageBox &box) {
        width = box.width();
        // Window managers draw titles in bold.
        QFont bold = QApplication::font("QMdiSubWindowTitleBar");
        bold.setBold(true);
        needed = QFontMetrics(bold).horizontalAdvance(box.windowTitle());
        box.buttonFor(vb::vbOK)->click();
    });
    backend.msgBox(QStringLiteral("Sin conexion"), vb::vbOKOnly, title);
    EXPECT_GT(needed, 0);
    EXPECT_GE(width, needed);
}

// A prompt taller than the screen (a failed script's errors, one per line,
// or one endless line) shows its beginning and says it goes on: the box
// and its buttons stay on the screen.
TEST(QtBackend, MessageBoxNoTallerThanTheScreen)
{
    QString lines;
    for (int i = 0; i < 150; ++i)
        lines += QStringLiteral("2627 : Violation of PRIMARY KEY constraint 'PK_MA_ARTICULOS' (%1)\r\n").arg(i);
    const QString prompts[] = {lines, QString(20000, QLatin1Char('x')), lines + QString(5000, QLatin1Char('y'))};
    ui::qt::QtBackend backend;
    for (const QString &prompt : prompts) {
        QRect box, area, button;
        QString shown;
        WhenShown<ui::qt::VbMessageBox>([&](ui::qt::VbMessageBox &b) {
            box = b.frameGeometry();
            area = b.screen()->availableGeometry();
            shown = b.text();
            QAbstractButton *ok = b.buttonFor(vb::vbOK);
            button = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
            ok->click();
        });
        EXPECT_EQ(backend.msgBox(prompt, vb::vbOKOnly | vb::vbCritical, QStringLiteral("Aviso al Operador!")), vb::vbOK);
        EXPECT_LE(box.height(), area.height()) << prompt.size();
        EXPECT_TRUE(area.contains(button)) << prompt.size();
        EXPECT_TRUE(shown.endsWith(QLatin1String("\n..."))) << prompt.size();
        EXPECT_GT(shown.size(), 100);
        const QString start = shown.left(shown.size() - 4);
        EXPECT_TRUE(QString(prompt).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).startsWith(start));
    }
}

// A line of codes joined by commas has no blank to break at: it wraps at
// its commas and semicolons inside the box, and a long one ends in "...".
// The break points are only shown: the text is the program's.
TEST(QtBackend, MessageBoxWrapsALineOfCodesInsideTheBox)
{
    QStringList codigos;
    for (int i = 0; i < 2000; ++i)
        codigos << QStringLiteral("%1").arg(7790000000000LL + i);
    const QString prompts[] = {
        QStringLiteral("Esta seguro de poner la marca 'S' a los articulos ") + codigos.mid(0, 40).join(QLatin1Char(',')) + QLatin1Char('?'),
        QStringLiteral("Esta seguro de poner la marca 'S' a los articulos ") + codigos.join(QLatin1Char(',')) + QLatin1Char('?'),
        codigos.mid(0, 60).join(QLatin1Char(';')),
    };
    ui::qt::QtBackend backend;
    for (const QString &prompt : prompts) {
        int ancho = 0, necesario = 0;
        QString shown;
        WhenShown<ui::qt::VbMessageBox>([&](ui::qt::VbMessageBox &b) {
            auto *label = b.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            ASSERT_NE(label, nullptr);
            ancho = label->contentsRect().width();
            necesario = QFontMetrics(label->font())
                            .boundingRect(QRect(0, 0, ancho, 1 << 20), Qt::TextWordWrap, label->text())
                            .width();
            shown = b.text();
            b.buttonFor(vb::vbOK)->click();
        });
        backend.msgBox(prompt, vb::vbOKOnly, QStringLiteral("Aviso al Operador"));
        EXPECT_GT(ancho, 0);
        EXPECT_LE(necesario, ancho) << "a line runs past the box's edge: " << prompt.size();
        if (prompt.size() > 20000)
            EXPECT_TRUE(shown.endsWith(QLatin1String("\n..."))) << "cut short without saying so";
        else
            EXPECT_EQ(shown.remove(QChar(0x200B)), prompt);
    }
}

TEST(QtBackend, EscapeDoesNothingWithoutCancel)
{
    ui::qt::QtBackend backend;
    WhenShown<ui::qt::VbMessageBox>([](ui::qt::VbMessageBox &box) {
        QTest::keyClick(&box, Qt::Key_Escape);
        box.close();
        ASSERT_TRUE(box.isVisible());
        box.buttonFor(vb::vbIgnore)->click();
    });
    EXPECT_EQ(backend.msgBox(QStringLiteral("x"), vb::vbAbortRetryIgnore, QStringLiteral("t")),
              vb::vbIgnore);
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

// A prompt that holds markup (a name, a statement) is shown as written.
TEST(QtBackend, InputBoxShowsItsPromptAsPlainText)
{
    ui::qt::QtBackend backend;
    bool visto = false;
    WhenShown<QInputDialog>([&visto](QInputDialog &dlg) {
        for (QLabel *l : dlg.findChildren<QLabel *>())
            if (l->text().contains(QLatin1String("<b>"))) {
                visto = true;
                EXPECT_EQ(l->textFormat(), Qt::PlainText);
            }
        dlg.reject();
    });
    backend.inputBox(QStringLiteral("Descripcion <b>OFERTA</b>"), QStringLiteral("t"), QString());
    EXPECT_TRUE(visto);
}

TEST(QtBackend, FileDialogTakesTheCommonDialogsFilterAndIndex)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("foto.jpg"));
    QFile(file).open(QIODevice::WriteOnly);
    ui::qt::QtBackend backend;
    ui::FileDialogRequest req;
    req.title = QStringLiteral("Buscar Archivos");
    req.filter = QStringLiteral("Imagenes|*.jpg;*.bmp|Todos|*.*");
    req.filterIndex = 2;
    req.initialDir = dir.path();
    QStringList filters;
    QString selected;
    QString title;
    WhenShown<QFileDialog>([&](QFileDialog &dlg) {
        filters = dlg.nameFilters();
        selected = dlg.selectedNameFilter();
        title = dlg.windowTitle();
        dlg.selectFile(file);
        QMetaObject::invokeMethod(&dlg, "accept");
    });
    EXPECT_EQ(backend.fileDialog(req), file);
    EXPECT_EQ(filters, QStringList({QStringLiteral("Imagenes (*.jpg *.bmp)"), QStringLiteral("Todos (*.*)")}));
    EXPECT_EQ(selected, QStringLiteral("Todos (*.*)"));
    EXPECT_EQ(title, QStringLiteral("Buscar Archivos"));

    WhenShown<QFileDialog>([](QFileDialog &dlg) { dlg.reject(); });
    EXPECT_EQ(backend.fileDialog(req), QString());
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
