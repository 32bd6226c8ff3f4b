#pragma once

// The store files the history benchmarks open: 1,000 finished meetings, an hour apart, each with the same number
// of lines. Each file is made once per run, in a temporary folder under the working directory.
#include "engine/model/ModelContext.h"

#include <QDir>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace history_bench {

inline constexpr int meetingCount = 1000;
inline const QDateTime t0 = QDateTime(QDate(2026, 3, 14), QTime(9, 0), Qt::UTC);

inline ModelContext::Options options()
{
    return {nullptr, false, std::chrono::seconds(1)};
}

// The store file with `linesPerMeeting` lines in each meeting, made on first use and kept for the run.
inline QString storeWith(int linesPerMeeting)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    auto &folder = folders[linesPerMeeting];
    if (!folder) {
        folder = std::make_unique<QTemporaryDir>(QDir::currentPath() + QStringLiteral("/bench-history-XXXXXX"));
        auto context = ModelContext::open(folder->filePath(QStringLiteral("meetings.sqlite")), options());
        for (int n = 0; n < meetingCount; ++n) {
            auto meeting = std::make_shared<Meeting>(t0.addSecs(n * 3600), 1800, QStringLiteral("ja"),
                                                     QStringLiteral("en"));
            context->insert(meeting);
            for (int i = 0; i < linesPerMeeting; ++i) {
                std::make_shared<MeetingLine>(i, QStringLiteral("会議の%1行目です。").arg(i),
                                              QStringLiteral("This is line %1 of the meeting.").arg(i), false,
                                              t0.addSecs(n * 3600 + i))
                    ->setMeeting(meeting);
            }
        }
        context->save();
    }
    return folder->filePath(QStringLiteral("meetings.sqlite"));
}

} // namespace history_bench
