/*
 * Checks the page of one meeting: its rows and title, the copy and save commands, the proposed
 * save folder, and how long texts and texts with bidi controls come out. The fixture builds a
 * meeting of three lines and a page on it, with a fake desktop that records what is copied and a
 * clock that tests move by hand. Saving finishes later through the event loop, so its results are
 * read only after isSaving() has turned false. Tests that need other texts make a second meeting
 * and page on the same desktop and clock.
 */
#include "ui/history/MeetingDetailModel.h"

#include "MeetingStoreFixture.h"

#include "support/EventLoop.h"
#include "support/QtPrinters.h"
#include "support/desktop/FakeDesktop.h"
#include "ui/support/DrawnOrder.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

class MeetingDetailModelTest : public MeetingStoreFixture<> {
protected:
    MeetingDetailModelTest()
    {
        meeting = addMeeting(QStringLiteral("2025-03-05 15:07"), {});
        // Joined out of order: the page shows them by index.
        for (const auto &[index, original, translation, isMine] :
             {std::tuple{2, "三", "Three", false}, {0, "一", "One", false}, {1, "two", "二", true}}) {
            // The first value is the line's place in the meeting, so the lines joined as 2, 0, 1
            // must appear as 0, 1, 2.
            auto line = std::make_shared<MeetingLine>(index, QString::fromUtf8(original), QString::fromUtf8(translation),
                                                      isMine, meeting->startedAt());
            line->setMeeting(meeting);
        }
        page = std::make_unique<MeetingDetailModel>(meeting, desktop, clock);
        // Watches the page through every test and aborts the run when its signals or indexes break
        // the rules of Qt's item models.
        tester = std::make_unique<QAbstractItemModelTester>(page.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    ~MeetingDetailModelTest() override
    {
        // A "Copied" moment still running ends before the clock it waits on goes.
        tester.reset();
        page.reset();
        // Lets the work that the page left behind finish while the clock still exists: members are
        // destroyed only after this body.
        testing_support::drainEvents();
    }

    QVariant at(int row, MeetingDetailModel::Role role) { return page->data(page->index(row), role); }
    // Saves to `url` and waits for the outcome.
    void save(const QUrl &url)
    {
        page->saveTranscript(url);
        // The outcome arrives through the event loop; without the wait a test would read the file
        // or the error too early.
        ASSERT_TRUE(testing_support::runUntil([&] { return !page->isSaving(); }));
    }

    testing_support::FakeDesktop desktop;
    testing_support::ManualClock clock;
    std::shared_ptr<Meeting> meeting;
    std::unique_ptr<MeetingDetailModel> page;
    std::unique_ptr<QAbstractItemModelTester> tester;
    QTemporaryDir folder;
};

// Gives "<missing>" when the file cannot be opened, so a failed save does not look like an empty
// file.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

TEST_F(MeetingDetailModelTest, showsTheLinesInTranscriptOrderUnderTheStartAsTitle)
{
    EXPECT_EQ(page->title(), QStringLiteral("Mar 5, 3:07\u202fPM"));
    ASSERT_EQ(page->rowCount(), 3);
    QStringList rows;
    for (int row = 0; row < 3; ++row) {
        rows << QStringLiteral("%1/%2/%3").arg(at(row, MeetingDetailModel::OriginalRole).toString(),
                                               at(row, MeetingDetailModel::TranslationRole).toString(),
                                               at(row, MeetingDetailModel::IsMineRole).toBool() ? "mine" : "theirs");
    }
    EXPECT_EQ(rows, QStringList({"一/One/theirs", "two/二/mine", "三/Three/theirs"}));
    // A row's ID is the persistent ID of its line, in the same order as sortedLines().
    EXPECT_EQ(at(0, MeetingDetailModel::LineIdRole).toLongLong(), meeting->sortedLines().front()->persistentID());
    // The start at 15:07 is written 15-07, which keeps the colon out of the file name.
    EXPECT_EQ(page->suggestedFile().fileName(), QStringLiteral("Meeting 2025-03-05 15-07.txt"));
    // Removing the file name leaves a slash at the end, which has to go too before the result can
    // equal the folder's URL.
    EXPECT_EQ(page->suggestedFile().adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash), page->suggestedFolder());
}

TEST_F(MeetingDetailModelTest, copyingPutsTheTranscriptOnTheClipboard)
{
    page->copyTranscript();
    // None of these lines has bidi controls, so the copy equals the stored transcript exactly.
    EXPECT_EQ(desktop.copied, QStringList({meeting->transcriptText()}));
    EXPECT_EQ(desktop.copied.front(), QStringLiteral("一\nOne\n\ntwo\n二\n\n三\nThree"));
}

TEST_F(MeetingDetailModelTest, aCopySaysCopiedForTwoSeconds)
{
    using namespace std::chrono_literals;
    // Draining after the copy lets the work it queued run before the test moves the clock.
    const auto copy = [&] {
        page->copyTranscript();
        testing_support::drainEvents();
    };
    EXPECT_FALSE(page->copied());
    copy();
    EXPECT_TRUE(page->copied());
    clock.advance(1s);
    // The copies are at 0 s and 1 s. The notice still stands at 1.999 s and ends at 2 s, not at 3
    // s.
    copy(); // a second copy: the first two seconds still end it
    clock.advance(999ms);
    EXPECT_TRUE(page->copied());
    clock.advance(1ms);
    EXPECT_FALSE(page->copied());
    // At 4 s, past the time a wait of the second copy would have ended, nothing has come back.
    clock.advance(2s);
    EXPECT_FALSE(page->copied());
}

TEST_F(MeetingDetailModelTest, savingWritesTheTranscriptAsUtf8Text)
{
    const QString path = folder.filePath(QStringLiteral("transcript.txt"));
    QSignalSpy saving(page.get(), &MeetingDetailModel::isSavingChanged);
    save(QUrl::fromLocalFile(path));
    EXPECT_EQ(contents(path), meeting->transcriptText().toUtf8());
    EXPECT_EQ(page->saveError(), QString());
    // One change when the save starts and one when it ends.
    EXPECT_EQ(saving.count(), 2);

    // Saving again over it replaces it.
    meeting->sortedLines().front()->setTranslation(QStringLiteral("Uno"));
    // The translation was changed after the page was made, so the save has to read the meeting's
    // current text and not one kept from before.
    save(QUrl::fromLocalFile(path));
    EXPECT_TRUE(contents(path).startsWith("一\nUno\n"));
}

TEST_F(MeetingDetailModelTest, aSaveThatFailsSaysSoAndTheNextOneClearsIt)
{
    save(QUrl::fromLocalFile(folder.filePath(QStringLiteral("no-such-folder/transcript.txt"))));
    // Only the start is compared, because the rest may tell the cause in words that differ between
    // systems.
    EXPECT_TRUE(page->saveError().startsWith(QStringLiteral("The transcript could not be saved."))) << page->saveError().toStdString();
    EXPECT_FALSE(page->isSaving());

    // Not a local file, so it is refused with a message of its own, which also replaces the one
    // from the failed save.
    save(QUrl(QStringLiteral("https://example.com/transcript.txt")));
    EXPECT_EQ(page->saveError(), QStringLiteral("Choose a file on this computer."));

    save(QUrl::fromLocalFile(folder.filePath(QStringLiteral("transcript.txt"))));
    // A successful save leaves no old message standing.
    EXPECT_EQ(page->saveError(), QString());
}

TEST_F(MeetingDetailModelTest, aLongLineIsShownCutWhileCopyAndSaveKeepItWhole)
{
    const qsizetype shown = MeetingDetailModel::maxShownLength;
    // The phrase has 20 characters and is repeated 104857 times, which makes 2097140 characters,
    // just under 2 MB.
    const QString words = QStringLiteral("many ordinary words ").repeated(2 * 1024 * 1024 / 20);
    // One character to the reader but two UTF-16 units in a QString, so a cut by length can fall
    // between them.
    const QString smile = QString::fromUcs4(U"\U0001F600");
    // The limit counts UTF-16 units. A text of exactly that length stays whole and gets no
    // ellipsis. In the last case the limit falls inside the emoji, so the whole pair is dropped
    // and one unit less than the limit is shown, rather than half a character.
    const struct {
        const char *name;
        QString text;
        QString expected;
    } cases[] = {
        {"2 MB of words", words, words.left(shown) + QChar(0x2026)},
        {"2 MB without a space", QString(2 * 1024 * 1024, 'x'), QString(shown, 'x') + QChar(0x2026)},
        {"exactly the limit", QString(shown, 'y'), QString(shown, 'y')},
        {"a pair across the cut", QString(shown - 1, 'z') + smile + "tail", QString(shown - 1, 'z') + QChar(0x2026)},
    };
    auto longMeeting = addMeeting(QStringLiteral("2025-03-06 09:00"), {});
    int index = 0;
    // The line's index is also its row, so cases[row] below is the case that the row was made
    // from.
    for (const auto &c : cases)
        std::make_shared<MeetingLine>(index++, c.text, c.text, false, longMeeting->startedAt())->setMeeting(longMeeting);
    MeetingDetailModel longPage(longMeeting, desktop, clock);
    for (int row = 0; row < index; ++row) {
        SCOPED_TRACE(cases[row].name);
        EXPECT_EQ(longPage.data(longPage.index(row), MeetingDetailModel::OriginalRole).toString(), cases[row].expected);
        EXPECT_EQ(longPage.data(longPage.index(row), MeetingDetailModel::TranslationRole).toString(), cases[row].expected);
    }
    longPage.copyTranscript();
    ASSERT_FALSE(desktop.copied.isEmpty());
    // The copy is taken from the meeting's own texts, not from the shortened rows.
    EXPECT_TRUE(desktop.copied.last().contains(words));
}

// "Save as Text…" must propose a folder that exists: a fresh home has no documents folder, and a save dialog
// opened on a missing folder lists another one and saves nowhere.
TEST(MeetingDetailModelSaveFolderTest, proposesTheDocumentsFolderOnlyWhereItExists)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Only the path is made here, not the folder: this is the fresh home of the second case.
    const QString documents = home.filePath(QStringLiteral("Documents"));
    const QString notAFolder = home.filePath(QStringLiteral("notes"));
    // A plain file at that path shows that existing is not enough; the path has to be a folder.
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("Papers"))));
    const QString papers = home.filePath(QStringLiteral("Papers"));

    // Only an existing folder is proposed as it is. A missing one, an empty path and a file all
    // fall back to the home folder.
    const struct {
        const char *name;
        QString documents;
        QString expected;
    } cases[] = {
        {"an existing documents folder", papers, papers},
        {"a documents folder that was never made", documents, home.path()},
        {"no documents folder known", QString(), home.path()},
        {"a file where the folder should be", notAFolder, home.path()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MeetingDetailModel::saveFolder(c.documents, home.path()), c.expected) << c.name;
}

// A downloaded meeting whose texts carry bidi controls: the page's rows read in the order their letters are stored
// (the controls written out); the clipboard and the saved file keep every stored character, and each of their lines
// reads in its stored order too (a control that opens something is ended at once).
TEST_F(MeetingDetailModelTest, rowsAndTheSavedTextReadInTheOrderTheirLettersAreStored)
{
    const QStringList texts = testing_support::reorderingTexts();
    auto hostile = addMeeting(QStringLiteral("2025-03-06 09:00"), {});
    for (int i = 0; i < texts.size(); ++i) {
        // The translation is the next text, and the last line wraps round to the first. Each text
        // is thus tested both as an original and as a translation.
        auto line = std::make_shared<MeetingLine>(i, texts[i], texts[(i + 1) % texts.size()], false,
                                                  hostile->startedAt());
        line->setMeeting(hostile);
    }
    MeetingDetailModel hostilePage(hostile, desktop, clock);
    ASSERT_EQ(hostilePage.rowCount(), texts.size());
    for (int row = 0; row < hostilePage.rowCount(); ++row) {
        for (const auto role : {MeetingDetailModel::OriginalRole, MeetingDetailModel::TranslationRole}) {
            // Compares the order in which the letters are drawn with the order in which they are
            // stored; a control that still took effect would make the two differ.
            const auto [drawn, stored] =
                testing_support::lettersDrawnAndStored(hostilePage.data(hostilePage.index(row), role).toString());
            EXPECT_EQ(drawn, stored) << "row " << row << ", role " << role;
        }
    }

    const QString path = folder.filePath(QStringLiteral("hostile.txt"));
    hostilePage.saveTranscript(QUrl::fromLocalFile(path));
    // The fixture's save() works on its own page, so this one needs its own wait.
    ASSERT_TRUE(testing_support::runUntil([&] { return !hostilePage.isSaving(); }));
    hostilePage.copyTranscript();
    const QString saved = QString::fromUtf8(contents(path));
    // The clipboard and the file must carry the same text, so the checks below hold for both.
    EXPECT_EQ(desktop.copied, QStringList({saved}));
    // Line by line, because bidi ordering starts afresh in each paragraph and a line break ends
    // one.
    for (const QString &line : saved.split(QLatin1Char('\n'))) {
        const auto [drawn, stored] = testing_support::lettersDrawnAndStored(line);
        EXPECT_EQ(drawn, stored) << line.toStdString();
    }
    // Every stored character is there, in its order: only an end right after what it ends was added.
    QString withoutAddedEnds = saved;
    // Removes U+202C right after an embedding or override, and U+2069 right after an isolate. The
    // lookbehind keeps the opening control itself: U+202E U+202C becomes U+202E. What is left must
    // equal the stored transcript, which shows that nothing else was added, lost or moved.
    withoutAddedEnds.remove(QRegularExpression(QStringLiteral("(?<=[\\x{202A}\\x{202B}\\x{202D}\\x{202E}])\\x{202C}|"
                                                              "(?<=[\\x{2066}-\\x{2068}])\\x{2069}")));
    EXPECT_EQ(withoutAddedEnds, hostile->transcriptText());
}
