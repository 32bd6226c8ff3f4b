#pragma once

#include "core/MemorySettings.h"
#include "engine/model/ModelContext.h"
#include "services/sync/CloudSync.h"

#include "support/EventLoop.h"
#include "support/LogTail.h"
#include "support/QtPrinters.h"
#include "support/account/AccountTest.h"
#include "support/store/FailingStore.h"

#include <QJsonArray>
#include <QJsonObject>

#include <memory>

// The fixture of the backup tests: a signed-in account against the fake service, an in-memory store of
// meetings on the same manual clock, settings of its own and the backup store.
class CloudSyncTest : public testing_support::AccountTest {
protected:
    CloudSyncTest()
    {
        bench.signIn();
    }

    // A stored meeting that starts at `startMs` (ms since 1970) with `lines` lines, one second apart.
    std::shared_ptr<Meeting> addMeeting(qint64 startMs, int lines, bool finished = true, double duration = 60)
    {
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(startMs, Qt::UTC);
        auto meeting = std::make_shared<Meeting>(start, duration, QStringLiteral("ja"), QStringLiteral("en"));
        meeting->setFinished(finished);
        context->insert(meeting);
        for (int i = 0; i < lines; ++i) {
            auto line = std::make_shared<MeetingLine>(i, QStringLiteral("line %1").arg(i), QStringLiteral("行 %1").arg(i),
                                                      false, start.addSecs(i));
            line->setMeeting(meeting);
        }
        context->save();
        return meeting;
    }

    // Marks the account as the one this device last synced for, so that a sync starts without the account reset.
    void syncedBefore() { settings.setString(CloudSync::lastSyncedUserIDKey, userID()); }

    QString userID() { return store().user()->id; }
    void runSync() { testing_support::await(sync.sync()); }
    // The meetings the service holds for the signed-in user: id -> upload body.
    QMap<QString, QJsonValue> serviceMeetings()
    {
        QMap<QString, QJsonValue> held;
        for (const auto &[id, body] : bench.service.meetings().meetings(userID()))
            held.insert(id, body);
        return held;
    }
    // Stores a meeting on the service as another device would have uploaded it.
    void putOnService(const QString &id, const QJsonObject &body) { bench.service.meetings().put(userID(), id, body); }
    std::shared_ptr<Meeting> localMeeting(const QString &cloudID)
    {
        for (const auto &meeting : context->fetch()) {
            if (meeting->cloudID() == cloudID)
                return meeting;
        }
        return nullptr;
    }
    int count(const char *method, const QString &path) { return bench.service.count(method, path); }
    QStringList syncLog(const testing_support::LogTail &tail) { return tail.entries().filter(QStringLiteral("[sync]")); }

    core::MemorySettings settings;
    testing_support::FailingStore failing;
    std::unique_ptr<ModelContext> context = ModelContext::inMemory({&bench.clock, false, {}, &failing});
    CloudSync sync{*context, bench.makeStore(), settings, bench.clock};
};

// A meeting as the service stores it, with `entries` Japanese-to-English entries one second apart.
inline QJsonObject remoteMeeting(double startedAt, int entries)
{
    QJsonArray list;
    for (int i = 0; i < entries; ++i) {
        list.append(QJsonObject{{"timestamp", startedAt + 1000 * i},
                                {"sourceText", QStringLiteral("remote %1").arg(i)},
                                {"translatedText", QStringLiteral("遠隔 %1").arg(i)},
                                {"sourceLanguage", "ja"},
                                {"targetLanguage", "en"}});
    }
    const QJsonObject metadata{{"startedAt", startedAt}, {"endedAt", startedAt + 5000}, {"durationMs", 5000},
                               {"engineMode", "apple-native"}};
    return {{"metadata", metadata}, {"entries", list}};
}
