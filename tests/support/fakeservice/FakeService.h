#pragma once

#include "FakeAccounts.h"
#include "FakeAppVersion.h"
#include "FakeMeetings.h"
#include "HttpServer.h"

#include "core/Clock.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <deque>
#include <optional>

namespace testing_support {

// The fake of the application's service, on 127.0.0.1 over plain HTTP. It answers every endpoint the client
// uses, logs every request, checks the headers the wire protocol demands, and lets a test script replies per
// (method, path): a status with a raw body, a dropped connection, a reply held until released, or a delay.
// Paths under /_fake/ drive it from outside the process (see the standalone program).
class FakeService : public QObject {
    Q_OBJECT
public:
    // A scripted reply, used for the next `times` requests of its (method, path), in the order scripted.
    struct Scripted {
        std::optional<int> status; // none: the endpoint's normal answer (to hold or delay it)
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        bool drop = false;  // close the connection without a reply
        bool hold = false;  // keep the reply until releaseHeld()
        int delayMs = 0;    // send it after this much real time
        int times = 1;
        qint64 padding = 0; // the hostile body forms of HttpResponse
        bool gzip = false;
        bool closeDelimited = false;
        bool corruptTail = false;
        bool chunked = false;
        qint64 truncateAfter = -1;
        qint64 headPadding = 0;

        static Scripted raw(int status, QByteArray body, QByteArray contentType = {});
        static Scripted json(int status, const QJsonValue &body);
        static Scripted error(int status, const QString &code);
        static Scripted dropped(int times = 1);
        // A redirect: `status` (301, 302, 303, 307, 308) with "Location: `location`" and an empty body.
        static Scripted redirect(int status, const QByteArray &location);
        // A 200 reply of `json` followed by blanks up to `totalBytes` in all, still one valid JSON value.
        static Scripted padded(const QJsonValue &json, qint64 totalBytes);
        // The normal answer, computed when the request arrives and sent only when released.
        static Scripted held();
    };

    explicit FakeService(core::Clock &clock = core::Clock::system(), QObject *parent = nullptr);

    // Listens on 127.0.0.1:`port` (0: a free port).
    bool listen(quint16 port = 0);
    quint16 port() const { return m_server.port(); }
    QUrl url() const;
    // false: stops listening and closes every connection (connections are refused); true: listens again on the
    // same port.
    void setReachable(bool reachable);
    // Forgets users, tokens, meetings, reports, scripts, held replies, the request log and violations.
    void reset();

    void script(const QString &method, const QString &path, Scripted scripted);
    // Drops the scripts not used up yet (Qt resends a request whose connection was closed without a reply a
    // varying number of times, so a test scripts drops generously and clears the rest).
    void clearScripts() { m_scripts.clear(); }
    int heldCount() const { return int(m_held.size()); }
    void releaseHeld();

    // The request log (requests to /_fake/ are not logged). Paths compare percent-decoded.
    QList<HttpRequest> requests() const { return m_log; }
    QList<HttpRequest> requests(const QString &method, const QString &path) const;
    int count(const QString &method, const QString &path) const { return int(requests(method, path).size()); }
    // Breaches of the wire rules: a body without "content-type: application/json" or that header without a body;
    // an "authorization" header where the endpoint takes none, a missing one where it needs one, or one that is
    // not "Bearer <token>".
    QStringList violations() const { return m_violations; }

    FakeAccounts &accounts() { return m_accounts; }
    FakeMeetings &meetings() { return m_meetings; }
    FakeAppVersion &appVersion() { return m_appVersion; }
    // The body bytes of the last padded reply that left the server before the client closed the connection or
    // the body ended, and whether it ended.
    qint64 paddedBytesWritten() const { return m_server.paddedBytesWritten(); }
    bool paddedReplyCompleted() const { return m_server.paddedReplyCompleted(); }

signals:
    // A request was logged (and its reply sent, held or delayed).
    void requestHandled();

private:
    struct Script {
        QString method;
        QString path;
        Scripted scripted;
    };

    void handle(const HttpRequest &request, HttpServer::Reply reply);
    HttpResponse answer(const HttpRequest &request);
    void check(const HttpRequest &request);
    std::optional<Scripted> takeScript(const HttpRequest &request);
    // The /_fake/ control endpoints (FakeServiceControl.cpp).
    HttpResponse control(const HttpRequest &request);

    FakeAccounts m_accounts;
    FakeMeetings m_meetings;
    FakeAppVersion m_appVersion;
    HttpServer m_server;
    quint16 m_port = 0;
    std::deque<Script> m_scripts;
    std::deque<std::pair<HttpServer::Reply, HttpResponse>> m_held;
    QList<HttpRequest> m_log;
    QStringList m_violations;
};

} // namespace testing_support
