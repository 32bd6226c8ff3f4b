#pragma once

#include "engine/model/ModelContext.h"

#include "support/ManualClock.h"
#include "support/store/FailingStore.h"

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

// A Japanese-to-English meeting that starts at this machine's local time `start` ("yyyy-MM-dd HH:mm"), with its
// lines, in no store.
inline std::shared_ptr<Meeting> makeMeeting(const QString &start, const QList<TestLine> &lines, bool finished = true,
                                            double duration = 60)
{
    const QDateTime startedAt = QDateTime::fromString(start, QStringLiteral("yyyy-MM-dd HH:mm"));
    auto meeting = std::make_shared<Meeting>(startedAt, duration, QStringLiteral("ja"), QStringLiteral("en"));
    meeting->setFinished(finished);
    for (int i = 0; i < lines.size(); ++i) {
        auto line = std::make_shared<MeetingLine>(i, lines[i].original, lines[i].translation, lines[i].isMine,
                                                  startedAt.addSecs(i));
        line->setMeeting(meeting);
    }
    return meeting;
}

// A store of meetings in memory (no saving by itself), in the English (United States) locale, and a way to fill
// it. `Base` is the test fixture it extends.
template<typename Base = ::testing::Test>
class MeetingStoreFixture : public Base {
protected:
    MeetingStoreFixture() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    ~MeetingStoreFixture() override { QLocale::setDefault(QLocale::system()); }

    std::shared_ptr<Meeting> addMeeting(const QString &start,
                                        const QList<TestLine> &lines = {{QStringLiteral("おはよう"), QStringLiteral("Good morning")}},
                                        bool finished = true, double duration = 60)
    {
        auto meeting = makeMeeting(start, lines, finished, duration);
        context->insert(meeting);
        return meeting;
    }

    testing_support::ManualClock storeClock;
    testing_support::FailingStore failing;
    std::unique_ptr<ModelContext> context = ModelContext::inMemory({&storeClock, false, {}, &failing});
};
