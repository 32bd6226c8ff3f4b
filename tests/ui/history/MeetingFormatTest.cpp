/*
 * Checks the text MeetingFormat gives for a duration, a start time, a caption and a preview. Each
 * test begins in the en_US default locale set by the fixture's constructor, so the English strings
 * can be written out in full. Where a meeting is needed, addMeeting makes one, and the test
 * changes it between checks to cover several cases.
 */
#include "ui/history/MeetingFormat.h"

#include "MeetingStoreFixture.h"

#include "support/QtPrinters.h"

using ui::MeetingFormat;

namespace {

class MeetingFormatTest : public MeetingStoreFixture<> {};

} // namespace

TEST_F(MeetingFormatTest, durationsShowWholeHoursMinutesAndSecondsLeavingOutZeros)
{
    // 3723 is 3600 + 2 * 60 + 3, so all three units show; 3601 has no whole minute left over, so
    // the middle unit drops out. A total of zero still needs a text and gives "0s", as do
    // negative, NaN and infinite input.
    const struct {
        double seconds;
        const char *text;
    } cases[] = {
        {3723, "1h 2m 3s"},
        {120, "2m"},
        {3600, "1h"},
        {3601, "1h 1s"},
        {59.6, "1m"},        // rounded to whole seconds before the units are taken
        {2.5, "2s"},         // halves go to the even second
        {0.4, "0s"},
        {0, "0s"},
        {90061, "25h 1m 1s"}, // no unit above hours
        {-5, "0s"},
        {std::numeric_limits<double>::quiet_NaN(), "0s"},
        {std::numeric_limits<double>::infinity(), "0s"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MeetingFormat::duration(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
}

TEST_F(MeetingFormatTest, datesAndDurationsFollowTheLocale)
{
    const QDateTime afternoon = QDateTime::fromString(QStringLiteral("2025-03-05 15:07"), QStringLiteral("yyyy-MM-dd HH:mm"));
    // The character before PM is a narrow no-break space, so an ordinary space here would fail the
    // comparison.
    EXPECT_EQ(MeetingFormat::startedAt(afternoon), QStringLiteral("Mar 5, 3:07\u202fPM"));

    // The fixture's destructor puts the system locale back, so the test can switch locales without
    // undoing it.
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    EXPECT_EQ(MeetingFormat::startedAt(afternoon), QStringLiteral("5 Mar, 15:07"));

    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(MeetingFormat::duration(3723), QStringLiteral("1 Std., 2 Min. und 3 Sek."));

    // The locale's own digits.
    QLocale::setDefault(QLocale(QStringLiteral("ar_EG")));
    // U+0663 is the Arabic-Indic three, found in the month and the hour; U+0662 below is the two
    // of two minutes.
    EXPECT_TRUE(MeetingFormat::startedAt(afternoon).contains(QChar(0x0663))) << MeetingFormat::startedAt(afternoon).toStdString();
    EXPECT_TRUE(MeetingFormat::duration(120).contains(QChar(0x0662))) << MeetingFormat::duration(120).toStdString();
}

TEST_F(MeetingFormatTest, theCaptionShowsTheStoredCodesAndTheDuration)
{
    auto meeting = addMeeting(QStringLiteral("2025-03-05 15:07"), {}, true, 3723);
    EXPECT_EQ(MeetingFormat::caption(*meeting), QStringLiteral("ja → en · 1h 2m 3s"));
    meeting->setDuration(120);

    // Codes stored before downloads were checked may be anything a service sent: only the application's own
    // codes are shown, any other as unknown.
    const struct {
        // A code has to match exactly: "JA" and " en" show as unknown because neither case nor
        // spaces are forgiven.
        QString source;
        QString target;
        QString caption;
    } cases[] = {
        {"zh", "ja", "zh → ja · 2m"},
        {"zz-evil", "en", "? → en · 2m"},
        {"ja", "", "ja → ? · 2m"},
        {QString(2'000'000, 'x'), "%1", "? → ? · 2m"},
        {"JA", " en", "? → ? · 2m"},
        {"ja\u202e", "en\n", "? → ? · 2m"},
    };
    for (const auto &c : cases) {
        meeting->setSourceCode(c.source);
        meeting->setTargetCode(c.target);
        // Only 20 characters go into the failure message, since one source is two million long.
        EXPECT_EQ(MeetingFormat::caption(*meeting), c.caption) << c.source.left(20).toStdString();
    }
}

TEST_F(MeetingFormatTest, thePreviewIsTheFirstLinesTranslationElseItsOriginal)
{
    auto meeting = addMeeting(QStringLiteral("2025-03-05 15:07"), {});
    EXPECT_EQ(MeetingFormat::preview(*meeting), QString());

    // The first line is the one with the lowest index, whatever order the lines joined in.
    auto later = std::make_shared<MeetingLine>(5, QStringLiteral("later"), QStringLiteral("Later"), false,
                                               meeting->startedAt());
    later->setMeeting(meeting);
    EXPECT_EQ(MeetingFormat::preview(*meeting), QStringLiteral("Later"));
    // Index 1 comes before 5 although this line joins second, and its empty translation makes the
    // preview fall back to the original.
    auto first = std::make_shared<MeetingLine>(1, QStringLiteral("はじめまして"), QString(), false, meeting->startedAt());
    first->setMeeting(meeting);
    EXPECT_EQ(MeetingFormat::preview(*meeting), QStringLiteral("はじめまして"));
    first->setTranslation(QStringLiteral("Nice to meet you"));
    EXPECT_EQ(MeetingFormat::preview(*meeting), QStringLiteral("Nice to meet you"));
}
