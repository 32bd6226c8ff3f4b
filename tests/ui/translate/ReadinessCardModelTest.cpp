/*
 * Tests the setup card that lists what must be installed before a meeting can start. The first
 * tests check describe(), which turns one requirement and its state into texts, a symbol, an
 * accessory and a fraction without needing a model. The fixture tests then replace the readiness
 * items as a whole and check how the list model reacts: rows with the same requirements are
 * updated in place, other requirements reset the list, and a button press goes out as a download
 * of its row's kind.
 */
#include "TranslateScreenTest.h"

#include "ui/style/Icons.h"

#include <QSignalSpy>

#include <limits>

using namespace testing_support;

namespace {

using Accessory = ReadinessCardModel::Accessory;

// The share of a download is cut, not rounded: 0.999 reads 99%, so that 100% never shows early,
// and 0.004 reads 0% but still has a progress bar. A share of zero, no share at all or NaN falls
// back to the spinner, with fraction 0 so that no NaN reaches the view.
TEST(ReadinessCardRowTest, DetailAndAccessoryByState)
{
    // Long on purpose: the message must arrive whole, neither shortened nor replaced by a general
    // text.
    const QString failure = QStringLiteral("The download of the model failed because the disk is full; free some "
                                           "space and try again.");
    const struct {
        Kind kind;
        State state;
        const char *detail;
        Accessory accessory;
        const char *button;
        double fraction;
    } cases[] = {
        {Kind::speech(ja), State::checking(), "Checking…", Accessory::Spinner, "", 0},
        {Kind::speech(ja), State::ready(), "Installed", Accessory::Installed, "", 0},
        {Kind::speech(ja), State::needsDownload(), "Not downloaded yet", Accessory::DownloadButton, "Download", 0},
        {Kind::translation(ja, en), State::needsDownload(), "Not downloaded yet. The system will ask you to confirm.",
         Accessory::DownloadButton, "Download", 0},
        {Kind::speech(ja), State::downloading(0.999), "Downloading… 99%", Accessory::Progress, "", 0.999},
        {Kind::speech(ja), State::downloading(0.5), "Downloading… 50%", Accessory::Progress, "", 0.5},
        {Kind::speech(ja), State::downloading(0.004), "Downloading… 0%", Accessory::Progress, "", 0.004},
        {Kind::speech(ja), State::downloading(0.0), "Downloading…", Accessory::Spinner, "", 0},
        {Kind::speech(ja), State::downloading(), "Downloading…", Accessory::Spinner, "", 0},
        {Kind::speech(ja), State::downloading(std::numeric_limits<double>::quiet_NaN()), "Downloading…",
         Accessory::Spinner, "", 0},
        {Kind::translation(zh, ja), State::unsupported(), "Not available on this device", Accessory::Unavailable, "", 0},
    };
    for (const auto &c : cases) {
        const auto row = ReadinessCardModel::describe({c.kind, c.state});
        // Names the failing case by its requirement and state, as several cases share the same
        // kind.
        SCOPED_TRACE(c.kind.label().toStdString() + ' ' + c.state.text().toStdString());
        EXPECT_EQ(row.detail, QString::fromUtf8(c.detail));
        EXPECT_EQ(row.accessory, c.accessory);
        EXPECT_EQ(row.buttonTitle, QString::fromUtf8(c.button));
        EXPECT_DOUBLE_EQ(row.fraction, c.fraction);
        EXPECT_FALSE(ui::Icons::ligature(row.symbol).isEmpty());
    }

    // A failure shows its message as it is, with "Try Again".
    const auto failed = ReadinessCardModel::describe({Kind::speech(en), State::failed(failure)});
    EXPECT_EQ(failed.detail, failure);
    EXPECT_EQ(failed.accessory, Accessory::RetryButton);
    EXPECT_EQ(failed.buttonTitle, "Try Again");
}

// The languages appear under their display names, so the expected titles are built from
// displayName() and do not depend on how a language is written.
TEST(ReadinessCardRowTest, TitlesNameTheLanguages)
{
    const auto speech = ReadinessCardModel::describe({Kind::speech(ja), State::ready()});
    EXPECT_EQ(speech.title, QStringLiteral("Speech Recognition · ") + ja.displayName());
    EXPECT_EQ(speech.symbol, "waveform");
    const auto translation = ReadinessCardModel::describe({Kind::translation(zh, en), State::ready()});
    EXPECT_EQ(translation.title,
              QStringLiteral("Translation · ") + zh.displayName() + QStringLiteral(" → ") + en.displayName());
    EXPECT_EQ(translation.symbol, "translate");
}

class ReadinessCardModelTest : public TranslateScreenTest {
protected:
    // Reads through data() with an index, the way a view does. The screen must have been shown
    // first, since the card is taken from it.
    QVariant role(int row, ReadinessCardModel::Role r) const
    {
        const auto &card = *screen->readinessCard();
        return card.data(card.index(row), r);
    }
};

TEST_F(ReadinessCardModelTest, DividersStandBetweenRowsOnly)
{
    show();
    const auto &card = *screen->readinessCard();
    readiness.setItems({item(Kind::speech(ja), State::needsDownload())});
    ASSERT_EQ(card.rowCount(), 1);
    // A divider belongs below a row that has another one after it; a single row is also the last
    // one.
    EXPECT_FALSE(role(0, ReadinessCardModel::ShowsDividerRole).toBool());

    readiness.setItems({item(Kind::speech(ja), State::needsDownload()), item(Kind::speech(en), State::ready()),
                      item(Kind::translation(ja, en), State::ready())});
    // Going from one row to three must move the end of the list: row 0 had no divider a moment ago
    // and now needs one.
    ASSERT_EQ(card.rowCount(), 3);
    EXPECT_TRUE(role(0, ReadinessCardModel::ShowsDividerRole).toBool());
    EXPECT_TRUE(role(1, ReadinessCardModel::ShowsDividerRole).toBool());
    EXPECT_FALSE(role(2, ReadinessCardModel::ShowsDividerRole).toBool());
}

TEST_F(ReadinessCardModelTest, AStateChangeUpdatesItsRowInPlace)
{
    readiness.setItems(japaneseToEnglish(State::needsDownload(), State::needsDownload()));
    show();
    auto &card = *screen->readinessCard();
    QSignalSpy reset(&card, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&card, &QAbstractItemModel::dataChanged);
    // A persistent index becomes invalid on a model reset, so reading the new text through it
    // later proves that the row itself survived.
    const QPersistentModelIndex translationRow = card.index(1);

    readiness.setItems(japaneseToEnglish(State::needsDownload(), State::downloading(0.25)));
    EXPECT_EQ(reset.count(), 0);
    // Only the translation row differs between the two lists; a signal for the unchanged speech
    // row would make the count 2.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 1);
    EXPECT_EQ(translationRow.data(ReadinessCardModel::DetailRole).toString(), "Downloading… 25%");

    // Other requirements (another language) replace the rows.
    readiness.setItems({item(Kind::speech(zh), State::ready()), item(Kind::translation(zh, en), State::ready())});
    // The kinds differ from those shown, so there is no row to update and the list is replaced in
    // one reset.
    EXPECT_EQ(reset.count(), 1);
}

TEST_F(ReadinessCardModelTest, ButtonsAreDisabledWhileAnythingDownloadsAndTheNoteShowsForUnsupported)
{
    readiness.setItems(japaneseToEnglish(State::needsDownload(), State::failed(QStringLiteral("x"))));
    show();
    auto &card = *screen->readinessCard();
    EXPECT_TRUE(card.buttonsEnabled());
    EXPECT_FALSE(card.showsNote());

    readiness.setItems(japaneseToEnglish(State::downloading(0.5), State::failed(QStringLiteral("x"))));
    // The block covers the whole card: the failed translation row loses its "Try Again" while the
    // speech model downloads.
    EXPECT_FALSE(card.buttonsEnabled());
    readiness.setItems(japaneseToEnglish(State::ready(), State::failed(QStringLiteral("x"))));
    // The failed row was the same throughout, so the buttons come back only because the other
    // download has ended.
    EXPECT_TRUE(card.buttonsEnabled());

    readiness.setItems(japaneseToEnglish(State::needsDownload(), State::unsupported()));
    EXPECT_TRUE(card.showsNote());
    EXPECT_EQ(role(1, ReadinessCardModel::AccessoryRole).toInt(), int(Accessory::Unavailable));
    EXPECT_EQ(role(1, ReadinessCardModel::ButtonTitleRole).toString(), QString());
}

TEST_F(ReadinessCardModelTest, AButtonDownloadsItsRowsKind)
{
    readiness.setItems(japaneseToEnglish(State::needsDownload(), State::failed(QStringLiteral("x"))));
    show();
    // Drops what showing the screen has recorded, leaving only the button presses.
    calls.clear();
    // Pressed out of row order, so the calls must follow the presses and not the list. Row 7 does
    // not exist in this list of two and must be ignored without a call.
    screen->readinessCard()->download(1);
    screen->readinessCard()->download(0);
    screen->readinessCard()->download(7);
    // The downloads are started as tasks, so pending events are run before the calls are compared.
    drainEvents();
    EXPECT_EQ(callsButThePanel(), QStringList({"download translation ja->en", "download speech ja"}));
}

} // namespace
