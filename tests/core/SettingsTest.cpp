#include "core/IniSettings.h"
#include "core/MemorySettings.h"

#include <QJsonArray>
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
        writer.setString(QStringLiteral("looksLikeABool"), QStringLiteral("true"));
        writer.setStringList(QStringLiteral("classicSpeechLanguages"), {QStringLiteral("en"), QStringLiteral("zh")});
        writer.setValue(QStringLiteral("number"), 1.5);
    }
    core::IniSettings reader(path); // as a second process would see it
    EXPECT_EQ(reader.boolValue(QStringLiteral("lastRunEndedCleanly")), false);
    EXPECT_EQ(reader.stringValue(QStringLiteral("sourceLanguage")), QStringLiteral("ja"));
    EXPECT_EQ(reader.stringValue(QStringLiteral("looksLikeABool")), QStringLiteral("true"));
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
        QSettings raw(path, QSettings::IniFormat);
        raw.setValue(QStringLiteral("debugAppVersion"), QStringLiteral("1.2.3"));
    }
    core::IniSettings settings(path);
    EXPECT_EQ(settings.stringValue(QStringLiteral("debugAppVersion")), QStringLiteral("1.2.3"));
}

TEST(Settings, RemoveAndTypedMismatchInMemory)
{
    core::MemorySettings settings;
    settings.setValue(QStringLiteral("k"), QJsonArray{1, QStringLiteral("a")});
    EXPECT_EQ(settings.stringListValue(QStringLiteral("k")), QStringList({"a"}));
    EXPECT_EQ(settings.stringValue(QStringLiteral("k")), std::nullopt);
    settings.remove(QStringLiteral("k"));
    EXPECT_FALSE(settings.contains(QStringLiteral("k")));
}
