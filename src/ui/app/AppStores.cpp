/*
 * Makes the stores on demand: each accessor goes through Lazy::get, which runs the store's factory
 * on the first read and keeps the result. The backup is the one store that needs others, so
 * reading it first also opens the store of meetings and makes the account store. Asking what has
 * been made makes nothing.
 */
#include "ui/app/AppStores.h"

#include "engine/readiness/Readiness.h"
#include "engine/session/MeetingSession.h"
#include "services/account/AccountStore.h"
#include "services/sync/CloudSync.h"
#include "services/update/UpdateChecker.h"
#include "ui/panel/SubtitlePanelController.h"

template<typename T>
T &AppStores::Lazy<T>::get()
{
    if (!m_value)
        m_value = m_make();
    // A factory has to return an object, since its result is dereferenced here.
    return *m_value;
}

AppStores::AppStores(Factories factories, std::function<ModelContext &()> context)
    : m_session(std::move(factories.session)), m_readiness(std::move(factories.readiness)),
      m_account(std::move(factories.account)),
      m_sync([this, make = std::move(factories.sync), context = std::move(context)] { return make(context(), account()); }),
      m_updates(std::move(factories.updates)), m_subtitles(std::move(factories.subtitles))
{
}

// Defaulted here, where the store types are complete, as unique_ptr needs in order to delete them.
AppStores::~AppStores() = default;

int AppStores::madeCount() const
{
    return int(m_session.isMade()) + int(m_readiness.isMade()) + int(m_account.isMade()) + int(m_sync.isMade())
        + int(m_updates.isMade()) + int(m_subtitles.isMade());
}

MeetingSession &AppStores::session()
{
    return m_session.get();
}

Readiness &AppStores::readiness()
{
    return m_readiness.get();
}

AccountStore &AppStores::account()
{
    return m_account.get();
}

CloudSync &AppStores::sync()
{
    return m_sync.get();
}

UpdateChecker &AppStores::updates()
{
    return m_updates.get();
}

SubtitlePanelController &AppStores::subtitles()
{
    return m_subtitles.get();
}
