/*
 * Checks that settings keep their type and survive in an INI file shared with other writers. Plain
 * tests write through one object and read through another, or read a value put there with
 * QSettings. The SettingsFile tests start from a file already holding one value, then compare what
 * the live object returns with the bytes on disk, calling finishWrites before they expect a change
 * in the file. The last test covers typed reads and removal in the in-memory store.
 */
#include "core/IniSettings.h"
#include "core/MemorySettings.h"

#include "support/EventLoop.h"

#include <QFile>
#include <QJsonArray>
#include <QLockFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(Settings, FileValuesKeepTheirTypeAcrossInstances)
{
    QTemporaryDir dir;
    const auto path = dir.filePath(QStringLiteral("settings.ini"));
    {
        core::IniSettings writer(path);
        writer.setBool(QStringLiteral("lastRunEndedCleanly"), false);
        writer.setString(QStringLiteral("sourceLanguage"), QStringLiteral("ja"));
        // Text that spells a boolean: the file has to keep it apart from the real boolean stored
        // above.
        writer.setString(QStringLiteral("looksLikeABool"), QStringLiteral("true"));
        writer.setStringList(QStringLiteral("classicSpeechLanguages"), {QStringLiteral("en"), QStringLiteral("zh")});
        writer.setValue(QStringLiteral("number"), 1.5);
    }
    core::IniSettings reader(path); // as a second process would see it
    EXPECT_EQ(reader.boolValue(QStringLiteral("lastRunEndedCleanly")), false);
    EXPECT_EQ(reader.stringValue(QStringLiteral("sourceLanguage")), QStringLiteral("ja"));
    EXPECT_EQ(reader.stringValue(QStringLiteral("looksLikeABool")), QStringLiteral("true"));
    // A typed read does not convert: the text "true" gives no boolean, the same nullopt as a
    // missing key.
    EXPECT_EQ(reader.boolValue(QStringLiteral("looksLikeABool")), std::nullopt);
    EXPECT_EQ(reader.stringListValue(QStringLiteral("classicSpeechLanguages")), QStringList({"en", "zh"}));
    EXPECT_EQ(reader.numberValue(QStringLiteral("number")), 1.5);
    EXPECT_FALSE(reader.contains(QStringLiteral("missing")));
    EXPECT_EQ(reader.boolValue(QStringLiteral("missing")), std::nullopt);
}

TEST(Settings, AValueWrittenByHandThatIsNotJsonReadsAsText)
{
    QTemporaryDir dir;
    const auto path = dir.filePath(QStringLiteral("settings.ini"));
    {
        // QSettings writes the bare characters 1.2.3, which do not parse as a JSON value, so the
        // read has to fall back to the text itself.
        QSettings raw(path, QSettings::IniFormat);
        raw.setValue(QStringLiteral("debugAppVersion"), QStringLiteral("1.2.3"));
    }
    core::IniSettings settings(path);
    EXPECT_EQ(settings.stringValue(QStringLiteral("debugAppVersion")), QStringLiteral("1.2.3"));
}

namespace {
// Gives empty bytes when the file cannot be opened, so a missing file and an empty one look alike
// to the callers.
QByteArray fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A settings file that holds one value, written by `settings`.
class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.setString(QStringLiteral("sourceLanguage"), QStringLiteral("ja"));
        // Puts the first value on disk before the test body runs, so no write from the setup is
        // still pending when a test takes the lock or copies the file's text.
        settings.finishWrites();
    }

    // The order of these members matters: path is built from dir and settings from path, and on
    // destruction settings goes before the directory is deleted.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    core::IniSettings settings{path};
};
} // namespace

// Another process holds the file's lock for as long as it likes (a slow disk does the same to a write): a change
// is read back at once, the caller goes on, and the file gets it once the lock is free.
TEST_F(SettingsFile, AChangeNeverWaitsForTheFileAndReachesItOnceTheFileIsFree)
{
    // QSettings guards an INI file with a lock file of this name, so holding it blocks the write.
    QLockFile otherWriter(path + QStringLiteral(".lock"));
    ASSERT_TRUE(otherWriter.lock());

    settings.setString(QStringLiteral("sourceLanguage"), QStringLiteral("en"));
    settings.remove(QStringLiteral("missing"));
    settings.setBool(QStringLiteral("lastRunEndedCleanly"), true);
    EXPECT_EQ(settings.stringValue(QStringLiteral("sourceLanguage")), QStringLiteral("en"));
    EXPECT_EQ(settings.boolValue(QStringLiteral("lastRunEndedCleanly")), true);
    // Looks for the key that is new here, as sourceLanguage is in the file from the setup.
    EXPECT_FALSE(fileText(path).contains("lastRunEndedCleanly")) << "written while another process held the lock";

    // Released before finishWrites, because the pending changes cannot reach the file while the
    // lock is held.
    otherWriter.unlock();
    settings.finishWrites();
    core::IniSettings reader(path);
    EXPECT_EQ(reader.stringValue(QStringLiteral("sourceLanguage")), QStringLiteral("en"));
    EXPECT_EQ(reader.boolValue(QStringLiteral("lastRunEndedCleanly")), true);
}

// A value another process puts in the file (replacing it, as QSettings does) is read here soon after, and a
// change made here keeps it.
TEST_F(SettingsFile, WhatAnotherProcessWritesIsReadAndKept)
{
    QSaveFile other(path);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write(fileText(path) + "debugAppVersion=1.2.3\n");
    ASSERT_TRUE(other.commit());
    EXPECT_TRUE(testing_support::runUntil(
        [&] { return settings.stringValue(QStringLiteral("debugAppVersion")) == QStringLiteral("1.2.3"); }));

    settings.setBool(QStringLiteral("lastRunEndedCleanly"), false);
    settings.finishWrites();
    const QByteArray text = fileText(path);
    EXPECT_TRUE(text.contains("debugAppVersion=1.2.3")) << text.toStdString();
    EXPECT_TRUE(text.contains("lastRunEndedCleanly=false")) << text.toStdString();
}

TEST(Settings, RemoveAndTypedMismatchInMemory)
{
    core::MemorySettings settings;
    settings.setValue(QStringLiteral("k"), QJsonArray{1, QStringLiteral("a")});
    // The number 1 is left out of the list and "a" stays, while reading the same array as a single
    // string gives nothing.
    EXPECT_EQ(settings.stringListValue(QStringLiteral("k")), QStringList({"a"}));
    EXPECT_EQ(settings.stringValue(QStringLiteral("k")), std::nullopt);
    settings.remove(QStringLiteral("k"));
    EXPECT_FALSE(settings.contains(QStringLiteral("k")));
}
