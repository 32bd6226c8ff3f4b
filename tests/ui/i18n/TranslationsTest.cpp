/*
 * Checks that texts looked up under the application's one context come out in their Linux wording,
 * and that texts without a rewrite show their key. The suite installs the translations once, and
 * the lookups then go through QCoreApplication, the error types' descriptions or a QML engine. The
 * last two tests load the table by itself instead, because an installed lookup falls back to the
 * key and would hide a missing entry.
 */
#include "ui/i18n/Translations.h"

#include "engine/audio/AudioCaptureError.h"
#include "engine/model/StoreTrouble.h"
#include "engine/session/MeetingSession.h"
#include "engine/speech/LegacyTranscriber.h"

#include "ui/support/QmlTestEngine.h"

#include <QCoreApplication>
#include <QJSValue>
#include <QTranslator>

#include <gtest/gtest.h>

#include <functional>

namespace {

class Translations : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The application object must already exist,
    // since instance() is dereferenced.
    static void SetUpTestSuite() { ui::installTranslations(*QCoreApplication::instance()); }

    static QString text(const char *key) { return QCoreApplication::translate(ui::textContext, key); }
};

// The text is held as a function, not a string, because the table below is built during static
// initialization, before the translations are installed. A string looked up at that point would
// keep the untranslated key.
struct Rewrite {
    const char *what;
    // The text as the code that shows it looks it up, under its own context.
    std::function<QString()> shown;
    const char *linux;
};

// The lambdas in the table are outside the fixture and can't call its protected text(), so the
// same lookup is repeated here as a free function.
QString orvintaText(const char *key)
{
    return QCoreApplication::translate(ui::textContext, key);
}

// The texts whose English names the other system's places, and what a Linux user reads instead.
const Rewrite rewrites[] = {
    {"the Help menu's command", [] { return orvintaText("Show Log File in Finder"); },
     "Show Log File in File Manager"},
    {"a microphone the sound server does not give",
     [] { return AudioCaptureError(AudioCaptureError::Code::microphoneDenied).localizedDescription(); },
     "Orvinta can't reach the microphone: the sound server is not running or not answering. Check that PulseAudio "
     "or PipeWire is running, then start again."},
    {"a computer sound that cannot be recorded",
     [] { return AudioCaptureError(AudioCaptureError::Code::screenRecordingDenied).localizedDescription(); },
     "Capturing computer audio needs the sound server. Check that PulseAudio or PipeWire is running and that the "
     "output device can be recorded, then start again."},
    {"a recognizer that is not allowed",
     [] { return LegacyTranscriber::LegacyError::notAuthorized().localizedDescription(); },
     "Speech recognition is not allowed. Check that the speech model files are installed and can be read, then "
     "start again."},
    {"a recognizer that is not available",
     [] { return LegacyTranscriber::LegacyError::unavailable(QStringLiteral("English")).localizedDescription(); },
     "Speech recognition for English is not available right now. Check that its speech model is installed and can "
     "be read, then try again."},
    {"server recognition after a failed install",
     [] {
         // The adjacent literals join into one key, which has to match the table's key character
         // for character. The %1 is left unfilled, so it stands in the expected text too.
         return orvintaText("%1 speech is recognized on Apple's servers, because this device could not install "
                            "the on-device model.");
     },
     "%1 speech is recognized on a remote server, because this device could not install the on-device model."},
    {"server recognition on an older system",
     [] {
         return orvintaText("%1 speech is recognized on Apple's servers. Add the language under System Settings > "
                            "Keyboard > Dictation, or update to macOS 26, to keep it on this device.");
     },
     "%1 speech is recognized on a remote server. Install the on-device speech model for the language to keep it "
     "on this device."},
    {"the setup card's note",
     [] {
         return orvintaText("Orvinta uses Apple's on-device models, so meeting audio never leaves this device. "
                            "These languages need a one-time download.");
     },
     "Orvinta uses on-device models, so meeting audio never leaves this device. These languages need a one-time "
     "download."},
};

} // namespace

TEST_F(Translations, linuxEnglishRewritesTheTextsThatNameAnotherSystem)
{
    for (const auto &rewrite : rewrites) {
        SCOPED_TRACE(rewrite.what);
        // The lookup happens here, after the suite's setup has installed the translations.
        const auto shown = rewrite.shown();
        EXPECT_EQ(shown, QString::fromUtf8(rewrite.linux));
        // This holds for the expected texts as well: a row added with a matching but still foreign
        // wording passes the comparison above and fails here. The search is case-sensitive.
        for (const char *foreign : {"Finder", "macOS", "Apple", "System Settings", "Dictation"})
            EXPECT_FALSE(shown.contains(QLatin1String(foreign)));
    }
}

TEST_F(Translations, anyOtherTextShowsItsKey)
{
    // QCoreApplication::translate returns the key itself when no translator has an entry, so this
    // passes whether the table lacks the text or maps it to itself.
    EXPECT_EQ(text("History"), QStringLiteral("History"));
    EXPECT_EQ(text("Version %1 is available."), QStringLiteral("Version %1 is available."));
    // The same words under another context are not this application's texts.
    EXPECT_EQ(QCoreApplication::translate("RootView", "Show Log File in Finder"),
              QStringLiteral("Show Log File in Finder"));
}

TEST_F(Translations, theValueIsFilledInAfterTheLookup)
{
    // The lookup needs the key with its %1 still open. Filling in the languages first would make a
    // string that is not a key, and the unrewritten text would be shown.
    EXPECT_EQ(text("%1 speech is recognized on Apple's servers, because this device could not install the "
                   "on-device model.")
                  .arg(QStringLiteral("Japanese, Chinese")),
              QStringLiteral("Japanese, Chinese speech is recognized on a remote server, because this device could "
                             "not install the on-device model."));
}

TEST_F(Translations, viewsLookUpTheSameTableThroughQsTranslate)
{
    auto engine = testing_support::makeQmlEngine();
    // The context is spelled out as a view has to write it, so the lookup succeeds only while
    // ui::textContext has this same value.
    const auto shown = engine->evaluate(QStringLiteral(R"(qsTranslate("Orvinta", "Show Log File in Finder"))"));
    EXPECT_EQ(shown.toString(), QStringLiteral("Show Log File in File Manager"));
}

TEST_F(Translations, theStoreTroublesAreInTheTableUnderTheOneContext)
{
    QTranslator table;
    // This translator is not installed on the application; the test asks it directly. Without a
    // loaded table every check below would fail, hence the ASSERT.
    ASSERT_TRUE(table.load(QStringLiteral("orvinta_en"), QStringLiteral(":/i18n")));
    for (const StoreTrouble trouble : {StoreTrouble::keptInMemory, StoreTrouble::readOnly,
                                       StoreTrouble::readOnlyWithoutStore, StoreTrouble::diskFull,
                                       StoreTrouble::writeFailed, StoreTrouble::newerVersion}) {
        const QString shown = StoreTroubles::text(trouble);
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Meetings can't be saved on this computer right now: ")));
        // A QTranslator asked directly gives a null string for a missing entry, not the key. The
        // text serves as both key and expected value, so its entry must exist and map to itself.
        EXPECT_EQ(table.translate(ui::textContext, shown.toUtf8().constData()), shown);
    }
    // The notices of a file kept aside are looked up with the place left open, then given it.
    for (const bool damaged : {false, true}) {
        // Passing "%1" as the place gives back the key as the table holds it, with the placeholder
        // still open. Both values of the flag are looked up.
        const QString key = StoreTroubles::keptAsideText(QStringLiteral("%1"), damaged);
        EXPECT_EQ(table.translate(ui::textContext, key.toUtf8().constData()), key);
    }
    // The text with a place and the one without are separate keys, and each needs its own entry.
    for (const QString &key : {StoreTroubles::lostStoreText(), StoreTroubles::lostStoreText(QStringLiteral("%1"))})
        EXPECT_EQ(table.translate(ui::textContext, key.toUtf8().constData()), key);
}

TEST_F(Translations, theCaptureLossTextIsInTheTableUnderTheOneContext)
{
    QTranslator table;
    ASSERT_TRUE(table.load(QStringLiteral("orvinta_en"), QStringLiteral(":/i18n")));
    const QString shown = MeetingSession::captureLostMessage();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Orvinta can't hear the meeting right now: ")));
    // As with the store troubles, equality proves the entry is there, since a miss would give a
    // null string.
    EXPECT_EQ(table.translate(ui::textContext, shown.toUtf8().constData()), shown);
}
