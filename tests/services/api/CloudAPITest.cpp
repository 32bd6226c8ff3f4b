/*
 * Checks how CloudAPI turns HTTP replies, broken transfers, time-outs and cancellation into
 * results or typed errors, and what it puts on the wire. A typical test scripts a reply for a
 * method and path, awaits the request, then compares the error or the request that the fake
 * service recorded. The service is shared between tests and the clock is set globally, so the
 * fixture resets the one before each test and detaches the other afterwards. Decoding, address
 * building and JsonReader are also called directly, for inputs that are awkward or impossible to
 * produce over HTTP.
 */
#include "services/api/CloudAPI.h"
#include "services/api/EmptyReply.h"

#include "support/EventLoop.h"
#include "support/LogTail.h"
#include "support/ManualClock.h"
#include "support/TaskProbe.h"
#include "support/fakeservice/SharedFakeService.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>

using testing_support::await;
using testing_support::FakeService;
using testing_support::TaskProbe;

namespace {

// A reply type with a required member.
struct IdReply {
    QString id;
    // A missing or non-string id has to fail here; the decoding around it reports that as
    // server_error with the status of the reply.
    static IdReply fromJson(const QJsonValue &value) { return {JsonReader(value).string("id")}; }
};

class CloudAPITest : public ::testing::Test {
protected:
    // Scripts and recorded requests of an earlier test would change replies and counts, so they
    // are cleared first. The clock replaces real time for requests, which lets a test reach the
    // time-out without waiting.
    void SetUp() override
    {
        service.reset();
        service.setReachable(true);
        CloudAPI::setClock(&clock);
    }
    void TearDown() override
    {
        // Remaining events run while the clock is still installed. The clock is a member of the
        // fixture, so the global pointer to it must be cleared before the fixture is destroyed.
        testing_support::drainEvents();
        CloudAPI::setClock(nullptr);
        EXPECT_TRUE(service.violations().isEmpty()) << service.violations().join('\n').toStdString();
    }

    // Runs the task to its end and discards its value: none means success. Only CloudError is
    // caught, so a cancellation or a refused body escapes and fails the test instead of passing
    // for success.
    template<typename R>
    std::optional<CloudError> cloudErrorOf(QCoro::Task<R> task)
    {
        try {
            await(std::move(task));
        } catch (const CloudError &e) {
            return e;
        }
        return std::nullopt;
    }

    FakeService &service = testing_support::sharedFakeService();
    testing_support::ManualClock clock;
};

// Sends a small fixed body without a token, for tests that care about the reply rather than the
// request.
QCoro::Task<EmptyReply> post(const QString &path = "/v1/reports")
{
    return CloudAPI::request<EmptyReply>("POST", path, QJsonObject{{"log", "x"}});
}

} // namespace

TEST_F(CloudAPITest, RepliesBecomeResultsOrErrorsByStatusAndBody)
{
    using S = FakeService::Scripted;
    // A 2xx reply succeeds when its body is exactly one JSON value of any kind, so an empty body
    // fails even on a 204. Any other status is an error whose code is the string member "error";
    // if that is missing, null, a number or not readable, the code is server_error. The status is
    // kept either way. A 302 without a location is treated like the other errors.
    const struct {
        const char *name;
        S reply;
        std::optional<CloudError> expected; // none: success
    } cases[] = {
        {"204 without a body", S::raw(204, ""), CloudError("server_error", 204)},
        {"200 with null", S::raw(200, "null", "application/json"), std::nullopt},
        {"200 with {}", S::raw(200, "{}", "application/json"), std::nullopt},
        {"200 with a bare string", S::raw(200, "\"ok\""), std::nullopt},
        {"200 with an array", S::raw(200, " [1, 2] "), std::nullopt},
        {"201 with false", S::raw(201, "false"), std::nullopt},
        {"200 with an empty body", S::raw(200, ""), CloudError("server_error", 200)},
        {"200 with text", S::raw(200, "ok", "text/plain"), CloudError("server_error", 200)},
        {"200 with two values", S::raw(200, "1 2"), CloudError("server_error", 200)},
        {"404 with a code", S::error(404, "no_such_thing"), CloudError("no_such_thing", 404)},
        {"500 with an HTML page", S::raw(500, "<html><body>oops</body></html>", "text/html"), CloudError("server_error", 500)},
        {"401 without a body", S::raw(401, ""), CloudError("server_error", 401)},
        {"401 with unauthorized", S::error(401, "unauthorized"), CloudError("unauthorized", 401)},
        {"429 rate_limited", S::error(429, "rate_limited"), CloudError("rate_limited", 429)},
        {"400 with a numeric error", S::json(400, QJsonObject{{"error", 5}}), CloudError("server_error", 400)},
        {"400 with a null error", S::json(400, QJsonObject{{"error", QJsonValue::Null}}), CloudError("server_error", 400)},
        {"409 with other members only", S::json(409, QJsonObject{{"message", "conflict"}}), CloudError("server_error", 409)},
        {"302 without a location", S::raw(302, ""), CloudError("server_error", 302)},
    };
    for (const auto &c : cases) {
        service.script("POST", "/v1/reports", c.reply);
        EXPECT_EQ(cloudErrorOf(post()), c.expected) << c.name;
    }
    // One request per row: no status, not even 429 or 500, leads to a repeat.
    EXPECT_EQ(service.count("POST", "/v1/reports"), int(std::size(cases)));
}

// A known code selects its fixed text, and an unknown one is quoted in the general text. Both
// arrive here through a real reply, so the code must survive the transfer unchanged.
TEST_F(CloudAPITest, ErrorTextsOfServiceCodes)
{
    service.script("POST", "/v1/reports", FakeService::Scripted::error(404, "no_such_thing"));
    EXPECT_EQ(cloudErrorOf(post())->localizedDescription(), "The server reported a problem (no_such_thing).");
    service.script("POST", "/v1/reports", FakeService::Scripted::error(429, "too_many_requests"));
    EXPECT_EQ(cloudErrorOf(post())->localizedDescription(), "Too many attempts. Wait a moment and try again.");
}

// The error carries status 200, which tells a reply of the wrong form from a failure reported by
// the service. Surplus members are ignored, as the last reply with "extra" shows.
TEST_F(CloudAPITest, A2xxReplyOfTheWrongFormIsServerErrorWithItsStatus)
{
    service.script("GET", "/v1/meetings/x", FakeService::Scripted::json(200, QJsonObject{{"name", "no id"}}));
    EXPECT_EQ(cloudErrorOf(CloudAPI::request<IdReply>("GET", "/v1/meetings/x", std::nullopt, "t")),
              CloudError("server_error", 200));
    service.script("GET", "/v1/meetings/x", FakeService::Scripted::json(200, QJsonObject{{"id", 7}}));
    EXPECT_EQ(cloudErrorOf(CloudAPI::request<IdReply>("GET", "/v1/meetings/x", std::nullopt, "t")),
              CloudError("server_error", 200));
    service.script("GET", "/v1/meetings/x", FakeService::Scripted::json(200, QJsonObject{{"id", "m1"}, {"extra", 1}}));
    EXPECT_EQ(await(CloudAPI::request<IdReply>("GET", "/v1/meetings/x", std::nullopt, "t")).id, "m1");
}

TEST(CloudAPIDecoding, A204WithAJsonBodyDecodesLikeAny2xx)
{
    // HTTP carries no body on a 204, so this case is decided here rather than on the wire.
    EXPECT_NO_THROW(CloudAPI::decodeReply<EmptyReply>({204, "{}"}));
    EXPECT_NO_THROW(CloudAPI::decodeReply<EmptyReply>({204, "null"}));
    // An optional reply type turns null into an empty result, and an object is decoded as the
    // inner type.
    EXPECT_EQ(CloudAPI::decodeReply<std::optional<IdReply>>({200, "null"}).has_value(), false);
    EXPECT_EQ(CloudAPI::decodeReply<std::optional<IdReply>>({200, "{\"id\":\"a\"}"})->id, "a");
    try {
        CloudAPI::decodeReply<EmptyReply>({204, ""});
        FAIL() << "an empty body decoded";
    } catch (const CloudError &e) {
        EXPECT_EQ(e, CloudError("server_error", 204));
    }
}

// The first body stops inside a string with its object still open, so it counts as a transfer
// failure and is logged. The second holds a complete object followed by a surplus brace: it did
// arrive whole but is wrong, so it is server_error and nothing is logged.
TEST(CloudAPIDecoding, ABodyThatEndsInsideItsValueWasCutOnTheWay)
{
    // What the transfer hands on when Qt ends a body cut by the server's close without an error of its own.
    const struct {
        QByteArray body;
        CloudError error;
        QStringList lines;
    } cases[] = {
        {"{\"id\":\"m1", CloudError::networkError(), {"WARN [api] a reply ended before its whole body arrived (status 200)"}},
        {"{\"id\":\"m1\"}}", CloudError("server_error", 200), {}},
    };
    for (const auto &c : cases) {
        // A new tail for each row, so that the warning of the first does not count for the second.
        testing_support::LogTail log;
        try {
            CloudAPI::decodeReply<IdReply>({200, c.body});
            ADD_FAILURE() << c.body.toStdString() << " decoded";
        } catch (const CloudError &e) {
            EXPECT_EQ(e, c.error) << c.body.toStdString();
        }
        EXPECT_EQ(log.entries(), c.lines) << c.body.toStdString();
    }
}

TEST_F(CloudAPITest, ARequestWithoutBodyOrTokenCarriesNeitherHeader)
{
    service.script("GET", "/v1/app/version", FakeService::Scripted::raw(200, "{}"));
    // The query travels as part of the path argument. The fake matches on the path alone, and the
    // check at the end shows that %20 is neither decoded nor encoded a second time.
    await(CloudAPI::request<EmptyReply>("GET", "/v1/app/version?platform=linux&version=1.2%203"));
    const auto sent = service.requests("GET", "/v1/app/version");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_FALSE(sent[0].hasHeader("content-type"));
    EXPECT_FALSE(sent[0].hasHeader("authorization"));
    EXPECT_TRUE(sent[0].body.isEmpty());
    EXPECT_EQ(sent[0].query, "platform=linux&version=1.2%203");
}

TEST_F(CloudAPITest, BodyAndTokenAreSentAsJsonAndBearerHeader)
{
    service.script("PUT", "/v1/meetings/m-1", FakeService::Scripted::raw(200, "{}"));
    const QJsonObject body{{"metadata", QJsonObject{{"startedAt", 1.7e12}}}, {"entries", QJsonArray{}}};
    await(CloudAPI::request<EmptyReply>("PUT", "/v1/meetings/m-1", body, "tok-123"));
    const auto sent = service.requests("PUT", "/v1/meetings/m-1");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].header("content-type"), "application/json");
    EXPECT_EQ(sent[0].header("authorization"), "Bearer tok-123");
    // Compared as parsed objects, so member order and the way 1.7e12 is written do not matter.
    EXPECT_EQ(sent[0].json().toObject(), body);
}

TEST_F(CloudAPITest, RequestPathsReplaceTheBasePath)
{
    // The shared fake's base URL has the path /base/; requests must not keep it.
    ASSERT_EQ(CloudAPI::baseURL().path(), "/base/");
    // Read once: a later change of the environment is not seen.
    const QByteArray before = qgetenv("ORVINTA_API_URL");
    // The assertion above has already called baseURL, so its value is fixed before the variable
    // changes. The variable belongs to the whole process and is put back for later tests.
    qputenv("ORVINTA_API_URL", "https://elsewhere.example.org/");
    EXPECT_EQ(CloudAPI::baseURL().path(), "/base/");
    qputenv("ORVINTA_API_URL", before);
    service.script("POST", "/v1/auth/refresh", FakeService::Scripted::raw(200, "{}"));
    await(CloudAPI::request<EmptyReply>("POST", "/v1/auth/refresh", QJsonObject{{"refreshToken", "r"}}));
    ASSERT_EQ(service.requests().size(), 1);
    EXPECT_EQ(service.requests()[0].path, "/v1/auth/refresh");
}

// Without a value the built-in default applies; it must use https and have no path of its own.
TEST(CloudAPIAddress, BaseURLAndResolution)
{
    const QUrl fallback = CloudAPI::makeBaseURL(std::nullopt);
    EXPECT_EQ(fallback, QUrl(QStringLiteral(ORVINTA_DEFAULT_API_URL)));
    EXPECT_EQ(fallback.scheme(), "https");
    EXPECT_TRUE(fallback.path().isEmpty() || fallback.path() == "/");
    // The variable's value is taken unchanged.
    EXPECT_EQ(CloudAPI::makeBaseURL(QString("http://127.0.0.1:9/a/b/")), QUrl("http://127.0.0.1:9/a/b/"));

    // A request path begins with a slash and therefore replaces /api/v2/ completely, while scheme,
    // host and port 8443 stay. The query is carried over.
    const QUrl base("https://staging.example.org:8443/api/v2/");
    EXPECT_EQ(CloudAPI::resolve(base, "/v1/auth/refresh"), QUrl("https://staging.example.org:8443/v1/auth/refresh"));
    EXPECT_EQ(CloudAPI::resolve(base, "/v1/app/version?platform=linux&version=0.1"),
              QUrl("https://staging.example.org:8443/v1/app/version?platform=linux&version=0.1"));
}

TEST_F(CloudAPITest, TransferFailuresAreNetworkErrors)
{
    // A connection closed without a reply. Qt's transport may resend such a request on a new connection, so
    // every attempt is dropped here.
    service.script("POST", "/v1/reports", FakeService::Scripted::dropped(10));
    EXPECT_EQ(cloudErrorOf(post()), CloudError("network_error", 0));
    // Drops that were not used up must not reach the requests that follow.
    service.clearScripts();
    service.script("GET", "/v1/meetings", FakeService::Scripted::dropped(10));
    EXPECT_EQ(cloudErrorOf(CloudAPI::request<EmptyReply>("GET", "/v1/meetings", std::nullopt, "t")),
              CloudError("network_error", 0));
    service.clearScripts();

    // Refused: nothing listens.
    service.setReachable(false);
    // The result is stored so that the service is reachable again before an assertion can leave
    // the test.
    const auto refused = cloudErrorOf(post());
    service.setReachable(true);
    ASSERT_EQ(refused, CloudError("network_error", 0));
    EXPECT_EQ(refused->localizedDescription(), "Could not reach the server. Check the network connection.");
}

TEST_F(CloudAPITest, AReplyThatNeverComesTimesOutAfterSixtySecondsAsNetworkError)
{
    service.script("POST", "/v1/reports", FakeService::Scripted::held());
    // The probe watches the request without blocking, since await would not return while the reply
    // is held.
    TaskProbe probe(post());
    // The request must have arrived before time moves, so that the limit runs out on the wait for
    // the reply.
    ASSERT_TRUE(testing_support::runUntil([&] { return service.heldCount() == 1; }));
    // Probes both sides of the limit: 59.9 s is still waiting, and 0.1 s more makes 60 s.
    clock.advanceSeconds(59.9);
    EXPECT_FALSE(probe.isDone());
    clock.advanceSeconds(0.1);
    ASSERT_TRUE(testing_support::runUntil([&] { return probe.isDone(); }));
    EXPECT_EQ(probe.errorAs<CloudError>(), CloudError("network_error", 0));
    service.releaseHeld();
}

TEST_F(CloudAPITest, CancellingTheCallerPassesACancellationNotANetworkError)
{
    service.script("POST", "/v1/reports", FakeService::Scripted::held());
    core::CancelToken cancel;
    TaskProbe probe(CloudAPI::request<EmptyReply>("POST", "/v1/reports", QJsonObject{{"log", "x"}}, std::nullopt, cancel));
    ASSERT_TRUE(testing_support::runUntil([&] { return service.heldCount() == 1; }));
    cancel.cancel();
    ASSERT_TRUE(testing_support::runUntil([&] { return probe.isDone(); }));
    // A separate exception type lets callers end quietly on a cancellation, where a CloudError
    // would carry a text for the user.
    EXPECT_TRUE(probe.errorAs<core::CancelledError>().has_value());
    service.releaseHeld();

    // Cancelled before it starts: nothing is sent.
    const int before = int(service.requests().size());
    EXPECT_THROW(await(CloudAPI::request<EmptyReply>("POST", "/v1/reports", QJsonObject{}, std::nullopt, cancel)),
                 core::CancelledError);
    EXPECT_EQ(service.requests().size(), before);
}

TEST_F(CloudAPITest, ABodyJsonCannotHoldIsRefusedBeforeSending)
{
    // JSON has no NaN, and Qt writes it as null without an error. Checking before sending keeps
    // the service from storing null as a duration.
    const QJsonObject body{{"metadata", QJsonObject{{"durationMs", std::nan("")}}}};
    EXPECT_THROW(await(CloudAPI::request<EmptyReply>("PUT", "/v1/meetings/x", body, "t")), CloudAPI::InvalidBodyError);
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST(JsonReaderParse, AcceptsExactlyOneJsonValueOfAnyKind)
{
    // Bare values are accepted as well as objects and arrays, with white space around them. Text
    // such as 1,2 would become a valid array if it were merely put in brackets, so the rule of
    // exactly one value needs its own check.
    const struct {
        const char *text;
        bool accepted;
    } cases[] = {
        {"null", true}, {"0", true}, {"-1.5e3", true}, {"\"x\"", true}, {"true", true}, {"{}", true},
        {" [ ] ", true}, {"{\"a\":[1,{}]}", true},
        {"", false}, {"  ", false}, {"1 2", false}, {"1,2", false}, {"[1,]", false}, {"1],[2", false},
        {"]", false}, {"{", false}, {"nul", false}, {"<html/>", false}, {"'x'", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(JsonReader::parse(c.text).has_value(), c.accepted) << '"' << c.text << '"';
    EXPECT_EQ(JsonReader::parse(" 42 ")->toDouble(), 42);
    // A parsed null is a result that holds null, different from the empty optional of a failed
    // parse.
    EXPECT_TRUE(JsonReader::parse("null")->isNull());
}

TEST(JsonReaderParse, TellsAValueCutShortFromTextThatIsWrong)
{
    // A text is cut when an object or array is still open at its end. Brackets inside strings do
    // not count and an escaped quote does not end a string: in {"a":"}]\"" the string closes at
    // the last quote but the object never does. Once the first value is complete, an unfinished
    // second one no longer counts. A bare word such as tru opens nothing, so it is wrong rather
    // than cut.
    const struct {
        QByteArray text;
        bool cut;
    } cases[] = {
        {"{\"meetings\":[{\"id\":\"m", true}, {"{\"a\":\"x\\", true}, {"{\"a\":\"\\u00", true},
        {"{\"ok\": tr", true}, {"[1, 2", true}, {"{\"a\":[{}", true}, {"{\"t\":\"\xe6\x97", true},
        {"{\"a\":\"}]\\\"\"", true}, {" [ ", true},
        {"", false}, {"  ", false}, {"{}", false}, {"{\"a\":\"{[\"}", false}, {"{\"a\":1}}", false},
        {"{\"a\":1} {\"b\":", false}, {"]", false}, {"tru", false}, {"<html><body>", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(JsonReader::endsInsideValue(c.text), c.cut) << c.text.toStdString();
}

TEST_F(CloudAPITest, APostIsNeverSentTwiceWhileOtherMethodsMayBeRepeated)
{
    // The connection is reset after the service read the request, every time: on a connection kept from an
    // earlier reply (which Qt takes for one the service closed while idle) and on a new one.
    for (const bool reused : {true, false}) {
        SCOPED_TRACE(reused);
        // Starts the recorded count at zero for each pass: the reused pass expects 2, the answered
        // request plus one dropped, and the other expects 1.
        service.reset();
        if (reused) {
            service.script("POST", "/v1/reports", FakeService::Scripted::raw(200, "{}"));
            await(post());
        }
        service.script("POST", "/v1/reports", FakeService::Scripted::dropped(5));
        EXPECT_EQ(cloudErrorOf(post()), CloudError::networkError());
        // A resend might still be waiting in the event loop; it has to show before the count is
        // read.
        testing_support::drainEvents();
        EXPECT_EQ(service.count("POST", "/v1/reports"), reused ? 2 : 1);
        service.clearScripts();
    }

    // A PUT carries its whole body every time, so a repeat of it changes nothing.
    service.reset();
    service.script("PUT", "/v1/meetings/x", FakeService::Scripted::dropped(1));
    service.script("PUT", "/v1/meetings/x", FakeService::Scripted::raw(200, "{}"));
    // Both outcomes are allowed: the transport may repeat the PUT and get the second reply, or
    // give up with a network error. What must hold is that each copy received has the full body.
    try {
        await(CloudAPI::request<EmptyReply>("PUT", "/v1/meetings/x", QJsonObject{{"a", 1}}, "t"));
    } catch (const CloudError &e) {
        EXPECT_EQ(e, CloudError::networkError());
    }
    for (const auto &sent : service.requests("PUT", "/v1/meetings/x"))
        EXPECT_EQ(sent.json().toObject(), (QJsonObject{{"a", 1}}));
    service.clearScripts();

    // Undropped, a POST still carries its body and type, and each one goes on a connection of its own: one left
    // from an earlier request may be one the service has closed meanwhile.
    service.reset();
    service.script("POST", "/v1/reports", FakeService::Scripted::raw(200, "{}"));
    service.script("POST", "/v1/reports", FakeService::Scripted::raw(200, "{}"));
    await(post());
    await(post());
    const auto sent = service.requests("POST", "/v1/reports");
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].json().toObject(), (QJsonObject{{"log", "x"}}));
    EXPECT_EQ(sent[0].header("content-type"), "application/json");
    // Different client ports show that the second POST did not reuse the first connection.
    EXPECT_NE(sent[0].clientPort, sent[1].clientPort);
}

TEST_F(CloudAPITest, ATokenOutsideTheBearerGrammarIsNeverSent)
{
    // A line break would begin another header line, and a space, an empty token or a letter
    // outside ASCII does not fit the grammar either. An equals sign may stand only at the end, so
    // a=b is refused. The last token fits in its characters but is refused for its length.
    for (const QString &token : {QString("a\r\nX-Injected: 1"), QString("a b"), QString(""), QString("t\xc3\xb6k"),
                                 QString("a=b"), QString(8193, 'a')}) {
        EXPECT_THROW(await(CloudAPI::request<EmptyReply>("GET", "/v1/meetings", std::nullopt, token)),
                     CloudAPI::InvalidHeaderError)
            << token.left(40).toStdString();
    }
    // A request that was merely queued would go out now and be counted.
    testing_support::drainEvents();
    EXPECT_TRUE(service.requests().isEmpty());
}
