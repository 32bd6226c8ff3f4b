// The service client against a hostile service: redirects, replies too large to hold, and error codes made to
// forge log lines or flood them.
#include "services/api/CloudAPI.h"
#include "services/api/EmptyReply.h"

#include "support/EventLoop.h"
#include "support/LogTail.h"
#include "support/ManualClock.h"
#include "support/PeakMemory.h"
#include "support/QtPrinters.h"
#include "support/fakeservice/SharedFakeService.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using testing_support::await;
using testing_support::FakeService;
using testing_support::PeakMemory;

namespace {

// The reply of the meeting list, the largest reply a heavy user gets besides a meeting.
struct ListReply {
    qsizetype count = 0;
    static ListReply fromJson(const QJsonValue &value) { return {JsonReader(value).array("meetings").size()}; }
};

class HostileRepliesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        service.reset();
        service.setReachable(true);
        CloudAPI::setClock(&clock);
    }
    void TearDown() override
    {
        testing_support::drainEvents();
        CloudAPI::setClock(nullptr);
    }

    template<typename R>
    std::optional<CloudError> cloudErrorOf(QCoro::Task<R> task)
    {
        try {
            await(std::move(task), std::chrono::seconds(60));
        } catch (const CloudError &e) {
            return e;
        }
        return std::nullopt;
    }

    FakeService &service = testing_support::sharedFakeService();
    testing_support::ManualClock clock;
};

constexpr qint64 MiB = 1024 * 1024;

#ifdef __SANITIZE_ADDRESS__
constexpr bool addressSanitizer = true;
#else
constexpr bool addressSanitizer = false;
#endif

} // namespace

TEST_F(HostileRepliesTest, RedirectsAreRefusedAndNothingIsSentOnward)
{
    FakeService other;
    ASSERT_TRUE(other.listen());
    const QByteArray elsewhere = other.url().toEncoded() + "/v1/reports";
    for (const int status : {301, 302, 303, 307, 308}) {
        for (const QByteArray &location : {elsewhere, QByteArray("/v1/auth/logout")}) {
            SCOPED_TRACE(status);
            SCOPED_TRACE(location.toStdString());
            service.reset();
            service.script("POST", "/v1/reports", FakeService::Scripted::redirect(status, location));
            testing_support::LogTail log;
            EXPECT_EQ(cloudErrorOf(CloudAPI::request<EmptyReply>("POST", "/v1/reports", QJsonObject{{"log", "x"}},
                                                                  "bearer-token")),
                      CloudError("server_error", status));
            testing_support::drainEvents();
            EXPECT_EQ(service.requests().size(), 1);
            EXPECT_TRUE(other.requests().isEmpty());
            // The user sees "server_error"; the log keeps the status.
            EXPECT_EQ(log.entries(), QStringList{QStringLiteral("WARN [api] refused a redirect (status %1)").arg(status)});
        }
    }
}

TEST_F(HostileRepliesTest, AReplyOverTheLimitFailsCleanlyWithBoundedMemory)
{
    // Valid JSON of the list's form, so that only its size can make it fail.
    const QJsonObject list{{"meetings", QJsonArray{QJsonObject{{"id", "m1"}}}}};
    const struct {
        const char *name;
        qint64 bytes;
        bool gzip;
        bool closeDelimited;
    } cases[] = {
        {"Content-Length over the limit", 256 * MiB, false, false},
        {"no Content-Length", 256 * MiB, false, true},
        {"gzip, small on the wire", 64 * MiB, true, false},
        {"gzip without Content-Length", 64 * MiB, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeService::Scripted reply = FakeService::Scripted::padded(list, c.bytes);
        reply.gzip = c.gzip;
        reply.closeDelimited = c.closeDelimited;
        service.script("GET", "/v1/meetings", reply);
        testing_support::drainEvents();
        ASSERT_TRUE(PeakMemory::reset());
        const qint64 before = PeakMemory::residentBytes();
        EXPECT_EQ(cloudErrorOf(CloudAPI::request<ListReply>("GET", "/v1/meetings", std::nullopt, "t")),
                  CloudError("server_error", 200));
        // The client stops reading at the limit: the body never reaches memory whole, and the server is cut off
        // long before the end of an unencoded one.
        if (!addressSanitizer) { // its quarantine keeps freed memory resident by design
            EXPECT_LT(PeakMemory::peakBytes() - before, 3 * CloudAPI::maxReplyBytes);
        }
        if (!c.gzip) {
            testing_support::drainEvents();
            EXPECT_FALSE(service.paddedReplyCompleted());
            EXPECT_LT(service.paddedBytesWritten(), 4 * CloudAPI::maxReplyBytes);
        }
    }

    // The largest reply allowed still arrives, in every framing.
    for (const bool gzip : {false, true}) {
        FakeService::Scripted reply = FakeService::Scripted::padded(list, CloudAPI::maxReplyBytes);
        reply.gzip = gzip;
        service.script("GET", "/v1/meetings", reply);
        EXPECT_EQ(await(CloudAPI::request<ListReply>("GET", "/v1/meetings", std::nullopt, "t")).count, 1) << gzip;
    }
    FakeService::Scripted closing = FakeService::Scripted::padded(list, CloudAPI::maxReplyBytes);
    closing.closeDelimited = true;
    service.script("GET", "/v1/meetings", closing);
    EXPECT_EQ(await(CloudAPI::request<ListReply>("GET", "/v1/meetings", std::nullopt, "t")).count, 1);
}

TEST_F(HostileRepliesTest, ErrorCodesThatWouldForgeOrFloodLogLinesAreMadeSafe)
{
    const QString forged = "bad\n2099-01-01 00:00:00.000 INFO [account] FORGED-LINE signed in";
    const QString huge(2 * 1024 * 1024, 'e');
    const struct {
        QString code;
        QString expected;
    } cases[] = {
        {forged, "bad\\n2099-01-01 00:00:00.000 INFO [account] FORGED-LINE signed in"},
        {"tab\there\r\x1b[31m", "tab\\there\\r\\u001b[31m"},
        {huge, QString(200, 'e') + QChar(0x2026)},
        {"not_found", "not_found"},
    };
    for (const auto &c : cases) {
        service.script("POST", "/v1/reports", FakeService::Scripted::error(400, c.code));
        const auto error = cloudErrorOf(CloudAPI::request<EmptyReply>("POST", "/v1/reports", QJsonObject{{"log", "x"}}));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), c.expected);
        EXPECT_EQ(error->status(), 400);
        EXPECT_FALSE(error->localizedDescription().contains('\n'));
        EXPECT_LT(error->description().size(), 260);
    }
}

TEST_F(HostileRepliesTest, ABodyThatIsBrokenOrCutIsAFailureWithItsOwnLogLine)
{
    const QJsonObject list{{"meetings", QJsonArray{QJsonObject{{"id", "m1"}}, QJsonObject{{"id", "m2"}}}}};
    FakeService::Scripted corrupt = FakeService::Scripted::padded(list, 4 * MiB);
    corrupt.gzip = true;
    corrupt.corruptTail = true;
    FakeService::Scripted cut = FakeService::Scripted::json(200, list);
    cut.chunked = true;
    cut.truncateAfter = 20;
    FakeService::Scripted cutAtOnce = cut;
    cutAtOnce.truncateAfter = 0;
    const struct {
        const char *name;
        FakeService::Scripted reply;
        CloudError error;
        QString line;
    } cases[] = {
        {"gzip with a corrupt tail", corrupt, CloudError("server_error", 200),
         "WARN [api] refused a reply whose body could not be read (status 200)"},
        {"chunks cut in the middle", cut, CloudError::networkError(),
         "WARN [api] a reply ended before its whole body arrived (status 200)"},
        {"chunks cut before the first byte", cutAtOnce, CloudError::networkError(),
         "WARN [api] a reply ended before its whole body arrived (status 200)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        service.reset();
        FakeService::Scripted reply = c.reply;
        reply.times = 5; // every attempt Qt might make on its own
        service.script("GET", "/v1/meetings", reply);
        testing_support::LogTail log;
        EXPECT_EQ(cloudErrorOf(CloudAPI::request<ListReply>("GET", "/v1/meetings", std::nullopt, "t")), c.error);
        EXPECT_EQ(log.entries(), QStringList{c.line});
        service.clearScripts();
    }

    // A reply cut once and answered whole when Qt asks again is never the two glued together.
    service.reset();
    service.script("GET", "/v1/meetings", cut);
    service.script("GET", "/v1/meetings", FakeService::Scripted::json(200, list));
    try {
        EXPECT_EQ(await(CloudAPI::request<ListReply>("GET", "/v1/meetings", std::nullopt, "t")).count, 2);
    } catch (const CloudError &e) {
        EXPECT_EQ(e, CloudError::networkError());
    }
    service.clearScripts();
}

TEST_F(HostileRepliesTest, ADecompressionBombStopsAtTheSizeLimit)
{
    const QJsonObject list{{"meetings", QJsonArray{QJsonObject{{"id", "m1"}}}}};
    FakeService::Scripted bomb = FakeService::Scripted::padded(list, 1024 * MiB);
    bomb.gzip = true;
    service.script("GET", "/v1/meetings", bomb);
    testing_support::LogTail log;
    EXPECT_EQ(cloudErrorOf(CloudAPI::request<ListReply>("GET", "/v1/meetings", std::nullopt, "t")),
              CloudError("server_error", 200));
    EXPECT_EQ(log.entries(), QStringList{QStringLiteral("WARN [api] refused a reply larger than %1 bytes (status 200)")
                                             .arg(CloudAPI::maxReplyBytes)});
}
