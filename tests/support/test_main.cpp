// Shared main of every test executable: a QApplication on the offscreen
// platform so widget tests and widget-free tests run alike without a display.
#include "platform/ui/Interaction.h"
#include "platform/ui/qt/FuenteFormularios.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Run by hand (not through ctest) an executable still finds the source
    // tree's scripts and fixtures and runs in test mode.
    if (qEnvironmentVariableIsEmpty("QV_SOURCE_DIR"))
        qputenv("QV_SOURCE_DIR", QV_SOURCE_DIR_DEFAULT);
    if (qEnvironmentVariableIsEmpty("QV_TEST_MODE"))
        qputenv("QV_TEST_MODE", "1");
    QApplication app(argc, argv);
    // The forms' own font, as the program sets it; the visual checks fail
    // every control it cannot draw in.
    if (const QString falta = ui::InstalaFuenteFormularios(); !falta.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(falta));
    ::testing::InitGoogleTest(&argc, argv);
    // A scripted box that did not go as expected fails the running test.
    ui::SetFailureHook([](const QString &m) { ADD_FAILURE() << m.toStdString(); });
    return RUN_ALL_TESTS();
}
