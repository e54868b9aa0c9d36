#include "platform/controls/ProgressBar.h"
#include "platform/controls/StatusBar.h"
#include "platform/vb/ErrorVB.h"

#include <QCoreApplication>
#include <QLabel>

#include <functional>
#include <gtest/gtest.h>

namespace {
long errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const vb::ErrorVB &e) {
        return e.Number();
    }
    return 0;
}
} // namespace

TEST(StatusBarPanels, ReachedByOneBasedIndexAndByKeyInAnyCase)
{
    ctl::StatusBar sb;
    for (const char *k : {"VERSION", "SERVER", "BASEDEDATOS", "USUARIO", "CAJA", "MENSAJE"})
        sb.AddPanel(k);
    sb.Panels("mensaje").setText("Listo");
    sb.Panels("BaseDeDatos").setToolTipText("tienda");
    EXPECT_EQ(sb.Panels(6).Text(), "Listo");
    EXPECT_EQ(sb.Panels(3).ToolTipText(), "tienda");
    sb.AddPanel("PRIMERO", "p", 1);
    EXPECT_EQ(sb.Panels(1).Text(), "p");
    EXPECT_EQ(sb.Panels("MENSAJE").Index(), 7);
    sb.RemovePanel(1);
    EXPECT_EQ(sb.Panels(6).Key(), "MENSAJE");

    EXPECT_EQ(errorOf([&] { sb.Panels(0); }), 35600);
    EXPECT_EQ(errorOf([&] { sb.Panels(7); }), 35600);
    EXPECT_EQ(errorOf([&] { sb.Panels("NADA"); }), 35601);
    EXPECT_EQ(errorOf([&] { sb.AddPanel("caja"); }), 35602);
}

TEST(StatusBarPanels, RunFromTheLeftAndASpringSetLateTakesTheRoom)
{
    ctl::StatusBar sb;
    sb.resize(600, 24);
    ctl::Panel &fija = sb.AddPanel(QStringLiteral("FIJA"), QStringLiteral("V.0.0.0"));
    ctl::Panel &mensaje = sb.AddPanel(QStringLiteral("MENSAJE"));
    fija.setWidth(1500);
    mensaje.setAutoSize(ctl::Panel::sbrSpring); // after adding: the bar lays out again
    sb.show();
    QCoreApplication::processEvents();
    const QLabel *a = sb.findChildren<QLabel *>().value(0);
    const QLabel *b = sb.findChildren<QLabel *>().value(1);
    ASSERT_TRUE(a && b);
    EXPECT_LT(a->x(), b->x());
    EXPECT_LT(a->x(), 10);
    EXPECT_GT(b->width(), 400);
}

// Panels show data (a cash desk's or database's name) as written, never as markup.
TEST(StatusBarPanels, TextsWithAngleBracketsShowAsWritten)
{
    ctl::StatusBar sb;
    const QString texto = QStringLiteral("CAJA <b>1</b> &lt;2&gt;");
    sb.AddPanel(QStringLiteral("CAJA"), texto).setAutoSize(ctl::Panel::sbrContents);
    const QLabel *l = sb.findChildren<QLabel *>().value(0);
    ASSERT_TRUE(l);
    EXPECT_EQ(sb.Panels(1).Text(), texto);
    EXPECT_GE(l->sizeHint().width(), l->fontMetrics().horizontalAdvance(texto));
}

TEST(ProgressBarRange, ValueOutsideMinMaxIsRefused)
{
    ctl::ProgressBar pb;
    pb.setValue(100);
    EXPECT_EQ(pb.Value(), 100);
    EXPECT_EQ(errorOf([&] { pb.setValue(101); }), 380);
    EXPECT_EQ(errorOf([&] { pb.setMax(0); }), 380);
    EXPECT_EQ(pb.Value(), 100);
}
