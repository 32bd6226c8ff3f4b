/*
 * Checks meetings and their transcript lines as plain objects, with no store behind them. A line
 * is attached by setting its meeting, which also updates that meeting's own list; sorting and the
 * transcript text then work from that list by line index. The last test covers the cloud
 * identifier, built from the start time alone, under changing process-wide time zones and locales.
 */
#include "engine/model/Meeting.h"
#include "engine/model/MeetingLine.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Fixed in UTC and with non-zero milliseconds, which the cloud identifier has to carry.
const QDateTime someTime = QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53, 589), Qt::UTC);

// Setting the meeting is what puts the line in its list. Callers may ignore the result, since the
// meeting keeps the line.
std::shared_ptr<MeetingLine> addLine(const std::shared_ptr<Meeting> &meeting, qint64 index, QString original,
                                     QString translation = {})
{
    auto line = std::make_shared<MeetingLine>(index, std::move(original), std::move(translation), false, someTime);
    line->setMeeting(meeting);
    return line;
}

// Sets the process's time zone (TZ) for the life of the object.
class TimeZoneOverride {
public:
    // Both members read the environment before the body overwrites it. They are kept apart because
    // an empty TZ and an unset one mean different things.
    explicit TimeZoneOverride(const char *zone) : m_saved(qgetenv("TZ")), m_hadValue(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        // The C library keeps its own copy of the zone, which tzset() refreshes from TZ.
        tzset();
    }
    // Restores the exact earlier state, removing the variable if it was not set. The environment
    // belongs to the whole process, so no other thread should work with local times meanwhile.
    ~TimeZoneOverride()
    {
        if (m_hadValue)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_saved;
    bool m_hadValue;
};

} // namespace

TEST(Meeting, NewMeetingHasTheDefaults)
{
    const Meeting meeting(someTime, 12.5, QStringLiteral("ja"), QStringLiteral("en"));
    EXPECT_EQ(meeting.startedAt(), someTime);
    EXPECT_EQ(meeting.duration(), 12.5);
    EXPECT_EQ(meeting.sourceCode(), "ja");
    EXPECT_EQ(meeting.targetCode(), "en");
    EXPECT_EQ(meeting.cloudID(), "");
    EXPECT_EQ(meeting.syncedAt(), std::nullopt);
    EXPECT_TRUE(meeting.isFinished());
    EXPECT_TRUE(meeting.lines().empty());
    // An identifier of 0 marks a meeting that was never saved.
    EXPECT_EQ(meeting.persistentID(), 0);
}

TEST(Meeting, SortedLinesFollowIndexWhateverTheOrderHeld)
{
    auto meeting = std::make_shared<Meeting>(someTime, 0, QStringLiteral("en"), QStringLiteral("ja"));
    for (qint64 index : {2, 0, 1})
        addLine(meeting, index, QString::number(index));
    std::vector<qint64> order;
    for (const auto &line : meeting->sortedLines())
        order.push_back(line->index());
    // Added as 2, 0, 1 and read back by index; sorting leaves out none of the held lines.
    EXPECT_EQ(order, (std::vector<qint64>{0, 1, 2}));
    EXPECT_EQ(meeting->lines().size(), 3u);
}

TEST(Meeting, LinesMoveBetweenMeetingsWithTheirInverse)
{
    auto first = std::make_shared<Meeting>(someTime, 0, QStringLiteral("en"), QStringLiteral("ja"));
    auto second = std::make_shared<Meeting>(someTime, 0, QStringLiteral("en"), QStringLiteral("ja"));
    auto line = addLine(first, 0, QStringLiteral("a"));
    EXPECT_EQ(line->meeting(), first);
    // One call changes both sides: the line leaves the first meeting's list and joins the
    // second's. A null meeting only detaches it.
    line->setMeeting(second);
    EXPECT_TRUE(first->lines().empty());
    ASSERT_EQ(second->lines().size(), 1u);
    EXPECT_EQ(line->meeting(), second);
    line->setMeeting(nullptr);
    EXPECT_TRUE(second->lines().empty());
    EXPECT_EQ(line->meeting(), nullptr);
}

TEST(Meeting, TranscriptTextHasExactBytes)
{
    struct Line {
        const char *original;
        const char *translation;
    };
    struct Case {
        std::vector<Line> lines;
        const char *expected;
    };
    // A line gives its original, then a line feed and the translation unless that is empty or
    // identical. A blank line separates entries, so {"a","b"} and {"c",""} give "a\nb\n\nc". Empty
    // originals still take their place, and spaces are never trimmed: "same " differs from "same"
    // and is written.
    const Case cases[] = {
        {{}, ""},
        {{{"a", "b"}, {"c", ""}}, "a\nb\n\nc"},
        {{{"", "x"}}, "\nx"},
        {{{"", ""}, {"c", ""}}, "\n\nc"},
        {{{" spaced ", " kept "}}, " spaced \n kept "},
        // A translation that is the line itself (English into English) is not written twice.
        {{{"same", "same"}, {"c", "d"}}, "same\n\nc\nd"},
        {{{"same", "same "}}, "same\nsame "},
    };
    for (const Case &c : cases) {
        // The countdown suits an unsigned index: it tests before decrementing, so two lines run as
        // 1, 0 and an empty list not at all.
        auto meeting = std::make_shared<Meeting>(someTime, 0, QStringLiteral("en"), QStringLiteral("ja"));
        // Added in reverse, so the text has to follow the index.
        for (auto i = c.lines.size(); i-- > 0;)
            addLine(meeting, qint64(i), QString::fromUtf8(c.lines[i].original), QString::fromUtf8(c.lines[i].translation));
        EXPECT_EQ(meeting->transcriptText().toUtf8(), QByteArray(c.expected));
    }
}

TEST(Meeting, CloudIDIsTheSameInEveryTimeZoneAndLocale)
{
    const qint64 instant = someTime.toMSecsSinceEpoch();
    const QLocale saved;
    for (const char *zone : {"UTC", "Asia/Kolkata", "America/St_Johns", "Pacific/Kiritimati"}) {
        // Some of these locales use other digits or another calendar by default, which must not
        // reach the identifier.
        for (const char *locale : {"en_US", "ar_EG", "th_TH", "fa_IR", "ja_JP"}) {
            // Has to exist before the local date is made, and is undone at the end of each pass.
            // In Asia/Kolkata the local clock reads 14:56:53, yet the identifier must say
            // 09-26-53.
            const TimeZoneOverride tz(zone);
            QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
            // A local date made in this zone, for the same instant.
            const QDateTime local = QDateTime::fromMSecsSinceEpoch(instant);
            EXPECT_EQ(Meeting::makeCloudID(local), "2026-03-14T09-26-53-589Z") << zone << ' ' << locale;
        }
    }
    QLocale::setDefault(saved);
    // Meetings one millisecond apart still get different identifiers.
    EXPECT_NE(Meeting::makeCloudID(someTime), Meeting::makeCloudID(someTime.addMSecs(1)));
    // Every part is zero-padded to a fixed width: 6 milliseconds become 006.
    EXPECT_EQ(Meeting::makeCloudID(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6), Qt::UTC)), "2026-01-02T03-04-05-006Z");
}
