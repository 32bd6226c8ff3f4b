#pragma once

#include "engine/model/Meeting.h"
#include "engine/model/MeetingLine.h"
#include "engine/model/ModelContext.h"
#include "support/testcontrol/AppUnderTest.h"
#include "support/testcontrol/MeetingPage.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace testing_support {

// Stores a finished English meeting with one line (and its translation) in the store at `storePath`, as an
// earlier run leaves it; a later `day` starts a later meeting.
inline void storeMeeting(const QString &storePath, const QString &line, const QString &translation = {}, int day = 0)
{
    const QDateTime startedAt(QDate(2026, 3, 14).addDays(day), QTime(9, 30), QTimeZone::utc());
    QDir().mkpath(QFileInfo(storePath).path());
    auto store = ModelContext::open(storePath);
    auto meeting = std::make_shared<Meeting>(startedAt, 42, QStringLiteral("en"), QStringLiteral("en"));
    meeting->setFinished(true);
    auto stored = std::make_shared<MeetingLine>(0, line, translation, false, startedAt.addSecs(3));
    stored->setMeeting(meeting);
    store->insert(meeting);
    store->save();
}

// Opens the History sheet, waits for its first row, then opens that meeting's page and waits until it has come in.
// `onRow` runs once the row is shown.
inline void openFirstMeeting(AppUnderTest &app, std::chrono::seconds patience, const std::function<void()> &onRow = {})
{
    ASSERT_TRUE(app.click(QStringLiteral("historyButton")));
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app.isShown(QStringLiteral("meetingRow.0")); }, patience));
    if (onRow)
        onRow();
    ASSERT_TRUE(openFirstMeetingPage(app, QStringLiteral("shareButton"), patience));
}

} // namespace testing_support
