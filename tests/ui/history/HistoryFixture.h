#pragma once

#include "core/MemorySettings.h"
#include "services/sync/CloudSync.h"
#include "ui/history/HistoryModel.h"
#include "ui/history/MeetingDetailModel.h"

#include "MeetingStoreFixture.h"

#include "support/EventLoop.h"
#include "support/account/AccountTest.h"

// The history against the real backup and account stores, which talk to the fake service, with a store of
// meetings in memory.
class HistoryFixture : public MeetingStoreFixture<testing_support::AccountTest> {
protected:

    HistoryModel &makeModel()
    {
        model = std::make_unique<HistoryModel>(HistoryModel::Parts{*context, store(), sync, bench.desktop, bench.clock});
        return *model;
    }
    // Signs in as the user this device last synced for, so a sync passes deletions on instead of starting over.
    void signInAsBefore()
    {
        bench.signIn();
        settings.setString(CloudSync::lastSyncedUserIDKey, store().user()->id);
    }
    // A meeting another device backed up.
    void putOnService(const QString &id, const QString &start, const QString &translation)
    {
        const auto elsewhere = makeMeeting(start, {{QStringLiteral("別の端末"), translation}});
        bench.service.meetings().put(store().user()->id, id, CloudSync::uploadBody(*elsewhere));
    }
    std::shared_ptr<Meeting> addBackedUp(const QString &start, const QString &cloudID)
    {
        auto meeting = addMeeting(start);
        meeting->setCloudID(cloudID);
        meeting->setSyncedAt(bench.clock.now());
        bench.service.meetings().put(store().user()->id, cloudID, CloudSync::uploadBody(*meeting));
        return meeting;
    }
    QString listed(int row, MeetingList::Role role)
    {
        return model->meetings()->data(model->meetings()->index(row), role).toString();
    }
    int meetingRequests() { return bench.service.count("GET", "/v1/meetings"); }

    core::MemorySettings settings;
    CloudSync sync{*context, bench.makeStore(), settings, bench.clock};
    std::unique_ptr<HistoryModel> model;
};

