// A service that answers an authenticated request with a redirect, to another origin or to another endpoint of
// its own: nothing is sent on (no token, no transcript, no report reaches anyone else), and nothing counts as
// done.
#include "CloudSyncTest.h"

#include "services/sync/PendingCloudDeletes.h"

#include <functional>

using testing_support::await;
using testing_support::FakeService;

namespace {

class RedirectRefusalTest : public CloudSyncTest {
protected:
    RedirectRefusalTest()
    {
        other.listen();
        syncedBefore();
    }

    // Runs `action`, whose request `method` `path` is answered with a redirect to `location`; checks that no
    // other request than that one (and those the action makes before it) reached anybody.
    void expectRefused(const QString &method, const QString &path, const QByteArray &location,
                       const QString &sameOriginTarget, const std::function<void()> &action)
    {
        SCOPED_TRACE((method + ' ' + path + " -> " + QString::fromLatin1(location)).toStdString());
        other.reset();
        for (const int status : {301, 302, 303, 307, 308}) {
            SCOPED_TRACE(status);
            const int targetBefore = count("POST", sameOriginTarget) + count("PUT", sameOriginTarget) +
                                     count("GET", sameOriginTarget) + count("DELETE", sameOriginTarget);
            const int before = count(method.toLatin1().constData(), path);
            bench.service.script(method, path, FakeService::Scripted::redirect(status, location));
            action();
            testing_support::drainEvents();
            EXPECT_EQ(count(method.toLatin1().constData(), path), before + 1);
            EXPECT_EQ(count("POST", sameOriginTarget) + count("PUT", sameOriginTarget) + count("GET", sameOriginTarget) +
                          count("DELETE", sameOriginTarget),
                      targetBefore);
            EXPECT_TRUE(other.requests().isEmpty());
        }
    }

    // Both kinds of redirect of one endpoint.
    void expectBothRefused(const QString &method, const QString &path, const QString &sameOriginTarget,
                           const std::function<void()> &action)
    {
        expectRefused(method, path, other.url().toEncoded() + path.toUtf8(), sameOriginTarget, action);
        expectRefused(method, path, sameOriginTarget.toUtf8(), sameOriginTarget, action);
    }

    void expectSyncFailed()
    {
        EXPECT_EQ(sync.status().kind(), CloudSync::Status::Kind::failed);
        EXPECT_TRUE(serviceMeetings().isEmpty());
    }

    FakeService other;
};

} // namespace

TEST_F(RedirectRefusalTest, AnUploadIsNeitherSentOnNorMarkedBackedUp)
{
    auto meeting = addMeeting(1'700'000'000'000, 3);
    meeting->setCloudID("m-up");
    context->save();
    expectBothRefused("PUT", "/v1/meetings/m-up", "/v1/auth/logout", [&] {
        runSync();
        expectSyncFailed();
        EXPECT_FALSE(meeting->syncedAt());
    });
}

TEST_F(RedirectRefusalTest, TheListADownloadAndADeletionFailTheSync)
{
    expectBothRefused("GET", "/v1/meetings", "/v1/auth/logout", [&] {
        runSync();
        expectSyncFailed();
    });

    putOnService("m-dl", remoteMeeting(1'700'000'000'000, 2));
    expectBothRefused("GET", "/v1/meetings/m-dl", "/v1/auth/logout", [&] {
        runSync();
        EXPECT_EQ(sync.status().kind(), CloudSync::Status::Kind::failed);
        EXPECT_FALSE(localMeeting("m-dl"));
    });
    bench.service.meetings().reset();

    PendingCloudDeletes(settings).append("m-del");
    expectBothRefused("DELETE", "/v1/meetings/m-del", "/v1/auth/logout", [&] {
        runSync();
        expectSyncFailed();
        EXPECT_EQ(PendingCloudDeletes(settings).list(), QStringList{"m-del"});
    });
}

TEST_F(RedirectRefusalTest, AReportARefreshAndASignOutSendNothingOn)
{
    expectBothRefused("POST", "/v1/reports", "/v1/auth/logout", [&] {
        EXPECT_THROW(await(store().sendReport("the report")), CloudError);
    });
    expectBothRefused("POST", "/v1/auth/refresh", "/v1/reports", [&] {
        EXPECT_THROW(await(store().validAccessToken(true)), CloudError);
        // Not a rejection of the session: it stays.
        EXPECT_TRUE(store().user());
    });
    expectBothRefused("POST", "/v1/auth/logout", "/v1/reports", [&] {
        bench.signIn();
        await(store().signOut());
        EXPECT_FALSE(store().user());
    });
}
