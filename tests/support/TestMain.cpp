// The main of every GoogleTest program: a Qt GUI application on the offscreen platform (unless the caller chose
// one), Qt's test mode for the standard folders under a home folder of the program's own, and settings kept in
// memory so no test touches the user's files. ctest runs many test programs at once: with one home they would
// all write one application log, and a test that reads the log back would see the others' lines.
#include "core/AppPaths.h"
#include "core/MemorySettings.h"

#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (home.isValid())
        qputenv("HOME", QFile::encodeName(home.path()));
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
