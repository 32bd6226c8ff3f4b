/*
 * Checks how TranslateSettings reads, writes and announces the translate screen's choices over a
 * MemorySettings store. Reading falls back to a default when a key is missing or holds nothing
 * usable, and the default target depends on the QLocale passed in. Setters write raw values to the
 * store straight away but signal only when the value that reads back has moved, so a second object
 * over the same store finds the same choices. The readiness identity joins three of these values
 * into one string.
 */
#include "ui/translate/TranslateSettings.h"

#include "core/MemorySettings.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(TranslateSettingsTest, DefaultsWithNothingStored)
{
    // The locale decides the target alone. zh_TW gets Chinese just as zh_CN does, and ja_JP gets
    // English, so the default pair there is ja→en and not Japanese to itself.
    const struct {
        const char *locale;
        AppLanguage target;
    } cases[] = {
        {"zh_CN", AppLanguage::chinese}, {"zh_TW", AppLanguage::chinese}, {"ja_JP", AppLanguage::english},
        {"fr_FR", AppLanguage::english}, {"en_US", AppLanguage::english}, {"C", AppLanguage::english},
    };
    for (const auto &c : cases) {
        core::MemorySettings store;
        TranslateSettings settings(store, QLocale(QString::fromLatin1(c.locale)));
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(settings.source(), AppLanguage::japanese);
        EXPECT_EQ(settings.target(), c.target);
        EXPECT_EQ(settings.audioSource(), AudioSource::system);
        EXPECT_TRUE(settings.showsFloatingSubtitles());
        // A default written on reading would pass for a choice of the user's and would no longer
        // follow the locale.
        EXPECT_TRUE(store.value(QStringLiteral("targetLanguage")).isUndefined()) << "reading stores nothing";
    }
}

TEST(TranslateSettingsTest, StoredValuesThatAreNoKnownRawValueReadAsTheDefault)
{
    const struct {
        const char *key;
        QJsonValue stored;
    } cases[] = {
        {"sourceLanguage", QStringLiteral("JA")},     {"sourceLanguage", QStringLiteral("")},
        {"targetLanguage", QStringLiteral("zh-Hans")}, {"targetLanguage", 3},
        {"audioSource", QStringLiteral("speakers")},   {"audioSource", true},
        {"showsFloatingSubtitles", QStringLiteral("false")},
    };
    // One key is spoiled per round while the other three stay absent, so all four defaults must
    // hold together. Raw values match exactly, case included, and a value of the wrong JSON type
    // is not converted: the string "false" leaves the floating subtitles on.
    for (const auto &c : cases) {
        core::MemorySettings store;
        store.setValue(QString::fromLatin1(c.key), c.stored);
        TranslateSettings settings(store, QLocale(QStringLiteral("zh_CN")));
        SCOPED_TRACE(c.key);
        EXPECT_EQ(settings.source(), AppLanguage::japanese);
        EXPECT_EQ(settings.target(), AppLanguage::chinese);
        EXPECT_EQ(settings.audioSource(), AudioSource::system);
        EXPECT_TRUE(settings.showsFloatingSubtitles());
    }
}

TEST(TranslateSettingsTest, WritesStoreRawValuesAtOnceAndNotifyOnlyOnChange)
{
    core::MemorySettings store;
    TranslateSettings settings(store, QLocale(QStringLiteral("en_US")));
    QSignalSpy target(&settings, &TranslateSettings::targetChanged);
    QSignalSpy audio(&settings, &TranslateSettings::audioSourceChanged);
    QSignalSpy floating(&settings, &TranslateSettings::showsFloatingSubtitlesChanged);

    settings.setTarget(AppLanguage::english); // the default, now stored
    EXPECT_EQ(store.value(QStringLiteral("targetLanguage")), QJsonValue(QStringLiteral("en")));
    // No signal although the store changed: the target already read as English before the write.
    EXPECT_EQ(target.count(), 0);
    settings.setTargetRaw(QStringLiteral("zh"));
    EXPECT_EQ(store.value(QStringLiteral("targetLanguage")), QJsonValue(QStringLiteral("zh")));
    EXPECT_EQ(target.count(), 1);
    // An unknown raw value is dropped and the current choice stays; falling back to the default
    // would give English here.
    settings.setTargetRaw(QStringLiteral("klingon"));
    EXPECT_EQ(settings.target(), AppLanguage::chinese);
    EXPECT_EQ(target.count(), 1);

    settings.setAudioSource(AudioSource::both);
    EXPECT_EQ(store.value(QStringLiteral("audioSource")), QJsonValue(QStringLiteral("both")));
    EXPECT_EQ(audio.count(), 1);

    settings.setShowsFloatingSubtitles(false);
    settings.setShowsFloatingSubtitles(false);
    EXPECT_EQ(store.value(QStringLiteral("showsFloatingSubtitles")), QJsonValue(false));
    EXPECT_EQ(floating.count(), 1);

    // Another screen's object over the same store sees the values.
    TranslateSettings other(store, QLocale(QStringLiteral("en_US")));
    EXPECT_EQ(other.target(), AppLanguage::chinese);
    EXPECT_EQ(other.audioSource(), AudioSource::both);
    EXPECT_FALSE(other.showsFloatingSubtitles());
}

TEST(TranslateSettingsTest, SwapExchangesTheLanguagesAndAllowsEqualOnes)
{
    core::MemorySettings store;
    TranslateSettings settings(store, QLocale(QStringLiteral("en_US")));
    QSignalSpy source(&settings, &TranslateSettings::sourceChanged);
    QSignalSpy target(&settings, &TranslateSettings::targetChanged);

    settings.swapLanguages(); // ja→en
    EXPECT_EQ(settings.source(), AppLanguage::english);
    EXPECT_EQ(settings.target(), AppLanguage::japanese);
    EXPECT_EQ(source.count(), 1);
    EXPECT_EQ(target.count(), 1);

    settings.setSource(AppLanguage::japanese);
    // Going from en→ja to ja→ja has signalled a source change, and the counts below are for the
    // swap alone.
    source.clear();
    target.clear();
    settings.swapLanguages(); // ja→ja
    EXPECT_EQ(settings.source(), AppLanguage::japanese);
    EXPECT_EQ(settings.target(), AppLanguage::japanese);
    EXPECT_EQ(source.count(), 0);
    EXPECT_EQ(target.count(), 0);
}

TEST(TranslateSettingsTest, ReadinessTaskIdentityNamesTheThreeChoices)
{
    core::MemorySettings store;
    TranslateSettings settings(store, QLocale(QStringLiteral("en_US")));
    // Source, target and audio source in this order, as raw values joined by hyphens.
    EXPECT_EQ(settings.readinessTaskID(), "ja-en-system");
    settings.setAudioSource(AudioSource::both);
    EXPECT_EQ(settings.readinessTaskID(), "ja-en-both");
    settings.setSource(AppLanguage::chinese);
    settings.setTarget(AppLanguage::japanese);
    EXPECT_EQ(settings.readinessTaskID(), "zh-ja-both");
}

} // namespace
