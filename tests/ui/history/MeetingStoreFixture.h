#pragma once

#include "engine/model/ModelContext.h"

#include "support/ManualClock.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

#include <memory>

// One line of a test meeting.
struct TestLine {
    QString original;
    QString translation;
    bool isMine = false;
};

// A store of meetings in memory, in the English (United States) locale, and a way to fill it.
class MeetingStoreFixture : public ::testing::Test {
protected:
    MeetingStoreFixture() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    ~MeetingStoreFixture() override { QLocale::setDefault(QLocale::system()); }

    // A meeting of this machine's local time `start` ("yyyy-MM-dd HH:mm"), Japanese to English.
    std::shared_ptr<Meeting> addMeeting(const QString &start, QList<TestLine> lines = {{QStringLiteral("おはよう"), QStringLiteral("Good morning")}},
                                        bool finished = true, double duration = 60)
    {
        const QDateTime startedAt = QDateTime::fromString(start, QStringLiteral("yyyy-MM-dd HH:mm"));
        auto meeting = std::make_shared<Meeting>(startedAt, duration, QStringLiteral("ja"), QStringLiteral("en"));
        meeting->setFinished(finished);
        context->insert(meeting);
        for (int i = 0; i < lines.size(); ++i) {
            auto line = std::make_shared<MeetingLine>(i, lines[i].original, lines[i].translation, lines[i].isMine,
                                                      startedAt.addSecs(i));
            line->setMeeting(meeting);
        }
        return meeting;
    }

    testing_support::ManualClock clock;
    std::unique_ptr<ModelContext> context = ModelContext::inMemory({&clock, false, {}});
};
