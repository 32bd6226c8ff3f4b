#pragma once

#include <functional>
#include <memory>

class AccountStore;
class CloudSync;
class MeetingSession;
class ModelContext;
class Readiness;
class SubtitlePanelController;
class UpdateChecker;

// The six stores that live as long as the process. Each is made on its first read and the same object is
// returned ever after; nothing is made before that. The window content reads them in the order below, so that
// is the order in which they come into being. They are destroyed in the reverse order. The backup is made on the
// store of meetings and the account store it works with.
class AppStores {
public:
    template<typename T>
    using Factory = std::function<std::unique_ptr<T>()>;

    struct Factories {
        Factory<MeetingSession> session;
        Factory<Readiness> readiness;
        Factory<AccountStore> account;
        std::function<std::unique_ptr<CloudSync>(ModelContext &context, AccountStore &account)> sync;
        Factory<UpdateChecker> updates;
        Factory<SubtitlePanelController> subtitles;
    };

    // `context` gives the store of meetings (opening it on first call); it is asked when the backup is made.
    AppStores(Factories factories, std::function<ModelContext &()> context);
    ~AppStores();
    AppStores(const AppStores &) = delete;
    AppStores &operator=(const AppStores &) = delete;

    MeetingSession &session();
    Readiness &readiness();
    AccountStore &account();
    CloudSync &sync();
    UpdateChecker &updates();
    SubtitlePanelController &subtitles();

    // How many of the six have been made.
    int madeCount() const;
    bool isSessionMade() const { return m_session.isMade(); }

private:
    template<typename T>
    class Lazy {
    public:
        explicit Lazy(Factory<T> make) : m_make(std::move(make)) {}
        T &get();
        bool isMade() const { return m_value != nullptr; }

    private:
        Factory<T> m_make;
        std::unique_ptr<T> m_value;
    };

    Lazy<MeetingSession> m_session;
    Lazy<Readiness> m_readiness;
    Lazy<AccountStore> m_account;
    Lazy<CloudSync> m_sync;
    Lazy<UpdateChecker> m_updates;
    Lazy<SubtitlePanelController> m_subtitles;
};
