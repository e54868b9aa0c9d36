// Shared main of every test executable: a QApplication on the offscreen
// platform so widget tests and widget-free tests run alike without a display.
#include "platform/ui/Interaction.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // A scripted box that did not go as expected fails the running test.
    ui::SetFailureHook([](const QString &m) { ADD_FAILURE() << m.toStdString(); });
    return RUN_ALL_TESTS();
}
