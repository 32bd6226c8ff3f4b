/*
 * Pins down the text forms of two small enum-like value types, the app's language and the audio
 * source. Both convert to and from a raw string, directly or through JSON, and the two paths treat
 * bad input differently: direct parsing gives nullopt while JSON decoding throws. The language
 * also supplies identifiers for other uses and a display name that depends on the process-wide
 * default locale.
 */
#include "engine/model/AppLanguage.h"
#include "engine/model/AudioSource.h"
#include "engine/model/DecodingError.h"

#include <QLocale>
#include <QSet>

#include <gtest/gtest.h>

TEST(AppLanguage, ParsesOnlyExactRawValues)
{
    EXPECT_EQ(AppLanguage::fromRawValue(QStringLiteral("zh")), AppLanguage::chinese);
    // Near misses: another identifier of the same language, wrong letter case, empty text and a
    // similar code. Parsing neither trims a suffix nor folds case.
    for (const char *bad : {"zh-Hans", "ZH", "En", "", "jp"})
        EXPECT_EQ(AppLanguage::fromRawValue(QString::fromLatin1(bad)), std::nullopt) << bad;
    EXPECT_EQ(AudioSource::fromRawValue(QStringLiteral("microphone")), AudioSource::microphone);
    EXPECT_EQ(AudioSource::fromRawValue(QStringLiteral("mic")), std::nullopt);
}

TEST(AppLanguage, IdentifiersPerCase)
{
    const AppLanguage chinese = AppLanguage::chinese;
    EXPECT_EQ(chinese.rawValue(), "zh");
    // Chinese has three different identifiers, so using one in place of another shows up here;
    // "zh" is the one that parses back.
    EXPECT_EQ(chinese.languageIdentifier(), "zh-Hans");
    EXPECT_EQ(chinese.speechLocaleIdentifier(), "zh-CN");
    EXPECT_EQ(AppLanguage(AppLanguage::japanese).speechLocaleIdentifier(), "ja-JP");
    EXPECT_EQ(AppLanguage(AppLanguage::english).languageIdentifier(), "en");
    // The order of the cases is part of the contract, so reordering them breaks these checks.
    const auto all = AppLanguage::allCases();
    EXPECT_EQ(all[0], AppLanguage::japanese);
    EXPECT_EQ(all[2], AppLanguage::chinese);
    EXPECT_EQ(AudioSource::allCases()[1], AudioSource::microphone);
}

TEST(AppLanguage, JsonRoundTripAndCorruptValues)
{
    for (auto language : AppLanguage::allCases())
        EXPECT_EQ(AppLanguage::fromJson(language.toJson()), language);
    EXPECT_EQ(AppLanguage(AppLanguage::english).toJson(), QJsonValue(QStringLiteral("en")));
    // Text that is no raw value and JSON of another type, here a number, fail with the same
    // exception.
    EXPECT_THROW(AppLanguage::fromJson(QStringLiteral("zh-Hans")), DecodingError);
    EXPECT_THROW(AppLanguage::fromJson(3), DecodingError);
    EXPECT_THROW(AudioSource::fromJson(QStringLiteral("Both")), DecodingError);
    EXPECT_EQ(AudioSource::fromJson(QStringLiteral("both")), AudioSource::both);
}

TEST(AppLanguage, DisplayNameFollowsTheCurrentLocale)
{
    // A default-constructed QLocale holds the current default. It is put back at the end because
    // the setting is shared by the whole process; the EXPECT checks in between do not leave the
    // test early.
    const QLocale saved;
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    EXPECT_EQ(AppLanguage(AppLanguage::japanese).displayName(), "Japanese");
    EXPECT_EQ(AppLanguage(AppLanguage::chinese).displayName(), "Chinese (Simplified)");
    QLocale::setDefault(QLocale(QStringLiteral("ja_JP")));
    EXPECT_EQ(AppLanguage(AppLanguage::japanese).displayName(), QString::fromUtf8("日本語"));
    // Kinyarwanda names Japanese but not Chinese; Cornish names none of the three: the raw value stands in.
    QLocale::setDefault(QLocale(QStringLiteral("rw_RW")));
    EXPECT_EQ(AppLanguage(AppLanguage::japanese).displayName(), "Ikiyapani");
    EXPECT_EQ(AppLanguage(AppLanguage::chinese).displayName(), "zh");
    QLocale::setDefault(QLocale(QStringLiteral("kw_GB")));
    // Each language falls back on its own, so one locale can mix translated names and raw values.
    for (auto language : AppLanguage::allCases())
        EXPECT_EQ(language.displayName(), language.rawValue());
    QLocale::setDefault(saved);
}

TEST(AudioSource, HashesByCase)
{
    QSet<AudioSource> sources;
    for (auto source : AudioSource::allCases())
        sources.insert(source);
    // QSet recognises duplicates through qHash and ==, so this second `both` has to match the
    // first for the size to stay 3.
    sources.insert(AudioSource::both);
    EXPECT_EQ(sources.size(), 3);
    EXPECT_TRUE(sources.contains(AudioSource::microphone));
}
