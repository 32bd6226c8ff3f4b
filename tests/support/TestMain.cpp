// The main of every GoogleTest program: a Qt GUI application on the offscreen platform (unless the caller chose
// one), Qt's test mode for the standard folders, and settings kept in memory so no test touches the user's files.
#include "core/AppPaths.h"
#include "core/MemorySettings.h"

#include <QGuiApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    core::AppPaths::configureApplication();
    QGuiApplication app(argc, argv);
    core::MemorySettings settings;
    core::Settings::setStandard(&settings);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    core::Settings::setStandard(nullptr);
    return result;
}
