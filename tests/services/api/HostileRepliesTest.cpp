// The service client against a hostile service: redirects, replies too large to hold, and error codes made to
// forge log lines or flood them.
#include "services/api/CloudAPI.h"
#include "services/api/EmptyReply.h"

#include "support/EventLoop.h"
#include "support/LogTail.h"
#include "support/ManualClock.h"
#include "support/PeakMemory.h"
#include "support/TaskProbe.h"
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

TEST_F(HostileRepliesTest, ConflictingContentLengthsFailTheRequestAndIdenticalOnesAreOne)
{
    // 40 bytes that read as JSON however much of them is taken: only the framing can make the reply fail. The
    // connection closes after them, so a client that does not look would take either length.
    const QByteArray body = "{}" + QByteArray(38, ' ');
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    const auto replyWith = [&](const Headers &lengths) {
        FakeService::Scripted reply = FakeService::Scripted::raw(200, body, "application/json");
        reply.headers += lengths;
        reply.closeDelimited = true; // no Content-Length of the server's own
        return reply;
    };
    const struct {
        const char *name;
        Headers lengths;
    } conflicting[] = {
        {"two fields, 2 then 40", {{"Content-Length", "2"}, {"Content-Length", "40"}}},
        {"two fields, 40 then 2", {{"Content-Length", "40"}, {"Content-Length", "2"}}},
        {"one field, 2, 40", {{"Content-Length", "2, 40"}}},
        {"one field, not a number", {{"Content-Length", "2x"}}},
    };
    for (const auto &c : conflicting) {
        SCOPED_TRACE(c.name);
        service.reset();
        service.script("PUT", "/v1/meetings/m1", replyWith(c.lengths));
        testing_support::LogTail log;
        EXPECT_EQ(cloudErrorOf(CloudAPI::request<EmptyReply>("PUT", "/v1/meetings/m1", QJsonObject{{"a", 1}}, "t")),
                  CloudError("server_error", 200));
        EXPECT_EQ(log.entries(),
                  QStringList{"WARN [api] refused a reply with conflicting Content-Length values (status 200)"});
    }

    // The same value repeated is the one value (a list of identical lengths may be taken as one).
    for (const Headers &same : {Headers{{"Content-Length", "40"}, {"Content-Length", "40"}},
                                Headers{{"Content-Length", "40, 40"}}, Headers{{"Content-Length", "40"}}}) {
        SCOPED_TRACE(same.last().second.toStdString());
        service.script("PUT", "/v1/meetings/m1", replyWith(same));
        EXPECT_NO_THROW(await(CloudAPI::request<EmptyReply>("PUT", "/v1/meetings/m1", QJsonObject{{"a", 1}}, "t")));
    }
}

TEST_F(HostileRepliesTest, AReplyHeadOverTheLimitEndsItsRequest)
{
    const QJsonObject list{{"meetings", QJsonArray{QJsonObject{{"id", "m1"}}}}};
    // Over the limit; and far over it, where Qt itself keeps no field of the head (the reply would otherwise wait
    // for a body without a length until the idle time-out).
    const struct {
        qint64 bytes;
        QString line;
    } cases[] = {
        {80 * 1024, "WARN [api] refused a reply head larger than 65536 bytes (status 200)"},
        {256 * 1024, "WARN [api] refused a reply head that could not be read (status 200)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        service.reset();
        FakeService::Scripted reply = FakeService::Scripted::json(200, list);
        reply.headPadding = c.bytes;
        service.script("GET", "/v1/meetings", reply);
        testing_support::LogTail log;
        EXPECT_EQ(cloudErrorOf(CloudAPI::request<ListReply>("GET", "/v1/meetings", std::nullopt, "t")),
                  CloudError("server_error", 200));
        EXPECT_EQ(log.entries(), QStringList{c.line});
    }
    // A head within the limit is read as usual.
    FakeService::Scripted within = FakeService::Scripted::json(200, list);
    within.headPadding = 60 * 1024;
    service.script("GET", "/v1/meetings", within);
    EXPECT_EQ(await(CloudAPI::request<ListReply>("GET", "/v1/meetings", std::nullopt, "t")).count, 1);
}

TEST_F(HostileRepliesTest, ARequestReadingAHugeHeadHoldsUpNoOtherRequest)
{
    // A head of 64 MiB: Qt reads a head a byte at a time and cannot be stopped meanwhile, so reading this one
    // takes its network thread well over a minute.
    FakeService::Scripted huge = FakeService::Scripted::json(200, QJsonObject{});
    huge.headPadding = 64 * MiB;
    service.script("GET", "/v1/app/version", huge);
    core::CancelToken cancel;
    testing_support::TaskProbe<EmptyReply> spinning(
        CloudAPI::request<EmptyReply>("GET", "/v1/app/version", std::nullopt, std::nullopt, cancel));
    ASSERT_TRUE(testing_support::runUntil([&] { return service.paddedBytesWritten() > 4 * MiB; }));

    // Requests made meanwhile, on both kinds of method, are answered at once.
    service.script("GET", "/v1/meetings", FakeService::Scripted::json(200, QJsonObject{{"meetings", QJsonArray{}}}));
    service.script("PUT", "/v1/meetings/m1", FakeService::Scripted::json(200, QJsonObject{}));
    testing_support::TaskProbe<ListReply> list(CloudAPI::request<ListReply>("GET", "/v1/meetings", std::nullopt, "t"));
    testing_support::TaskProbe<EmptyReply> put(
        CloudAPI::request<EmptyReply>("PUT", "/v1/meetings/m1", QJsonObject{{"a", 1}}, "t"));
    EXPECT_TRUE(testing_support::runUntil([&] { return list.isDone() && put.isDone(); }));
    EXPECT_EQ(list.errorAs<CloudError>(), std::nullopt);
    EXPECT_EQ(put.errorAs<CloudError>(), std::nullopt);
    EXPECT_TRUE(list.isDone() && !list.error() && list.result().count == 0);
    EXPECT_FALSE(spinning.isDone());

    // Giving up on it ends it at once; cutting the connection lets Qt's thread go.
    cancel.cancel();
    EXPECT_TRUE(testing_support::runUntil([&] { return spinning.isDone(); }));
    service.setReachable(false);
    service.setReachable(true);
}
