#pragma once

#include "core/CancelToken.h"
#include "core/Clock.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

namespace core {
class Settings;
}

// Asks the service whether a newer version exists and whether this one may still be used, and holds the answer
// for the user interface: at once and then every 6 hours while `run` runs, and whenever `check` is called. A check
// that fails or brings no usable download address keeps the last good answer. Lives on the main thread.
class UpdateChecker : public QObject {
    Q_OBJECT

public:
    // A version that can be installed, and where to get it (always an https address).
    struct Update {
        QString latestVersion;
        QUrl downloadURL;
        bool operator==(const Update &) const = default;
    };

    // `available`: a newer version may be installed; `required`: this version must not be used any more.
    class State {
    public:
        enum class Kind { available, required, upToDate };

        static State available(Update update) { return State(Kind::available, std::move(update)); }
        static State required(Update update) { return State(Kind::required, std::move(update)); }
        static State upToDate() { return State(Kind::upToDate, std::nullopt); }

        Kind kind() const { return m_kind; }
        // The update of `available` and `required`; none for `upToDate`.
        const std::optional<Update> &update() const { return m_update; }

        bool operator==(const State &) const = default;

    private:
        State(Kind kind, std::optional<Update> update) : m_kind(kind), m_update(std::move(update)) {}

        Kind m_kind;
        std::optional<Update> m_update;
    };

    // The reply of the version endpoint.
    struct Reply {
        QString latestVersion;
        QString minimumVersion;
        bool updateAvailable = false;
        bool forceUpdate = false;
        QString downloadUrl;
        // Every member is required; others are ignored. The two versions must be digits and dots, at most
        // maxVersionLength characters. Throws DecodingError.
        static Reply fromJson(const QJsonValue &value);
    };

    static constexpr auto debugAppVersionKey = "debugAppVersion";
    static constexpr core::Duration checkInterval = std::chrono::hours(6);
    static constexpr qsizetype maxVersionLength = 64;

    // The version of this build ("x.y.z").
    static QString shortVersion();

    // `shortVersion` stands for this build's version (tests pass their own, also an empty one).
    explicit UpdateChecker(core::Settings &settings, core::Clock &clock = core::Clock::system(),
                           QString shortVersion = UpdateChecker::shortVersion(), QObject *parent = nullptr);

    const State &state() const { return m_state; }

    // The version reported to the service and the log: the "debugAppVersion" setting when it holds a string
    // (an empty one too), else the build's version.
    QString appVersion() const;

    // One check; never fails. Its outcome is in state(), its failures in the log.
    QCoro::Task<void> check(core::CancelToken cancel = {});
    // Checks at once and then 6 hours after each check ends, until `cancel` fires; never fails.
    QCoro::Task<void> run(core::CancelToken cancel);

    // The address when `text` is a valid absolute address "https://host/..." (the scheme written exactly so, a
    // host present, no user information); else none. Only such an address is ever handed to the browser.
    static std::optional<QUrl> usableDownloadURL(const QString &text);
    // "/v1/app/version?platform=linux&version=<version, percent-encoded>".
    static QString requestPath(const QString &version);

signals:
    void stateChanged();

private:
    void apply(const Reply &reply);
    void setState(State state);

    core::Settings &m_settings;
    core::Clock &m_clock;
    QString m_shortVersion;
    State m_state = State::upToDate();
};
