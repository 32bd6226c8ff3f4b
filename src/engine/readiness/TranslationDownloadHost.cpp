/*
 * Follows the translation request of a Readiness and runs a preparation task for the latest one. A
 * changed request reaches follow through the event loop; follow cancels the old task, records the
 * request as served and spawns prepare. When prepare ends uncancelled, it releases the waiting
 * download.
 */
#include "engine/readiness/TranslationDownloadHost.h"

using platform::translation::Configuration;

namespace {

QCoro::Task<void> prepare(Readiness *readiness, std::shared_ptr<platform::translation::Service> service,
                          Configuration configuration, core::CancelToken token)
{
    const auto session = service->hostedSession(std::move(configuration));
    try {
        co_await session->prepare(token);
    } catch (...) {
        // Declined, failed or unsupported: the check that follows the download tells which.
    }
    if (!token.isCancelled())
        readiness->finishTranslationRequest();
}

} // namespace

TranslationDownloadHost::TranslationDownloadHost(Readiness &readiness,
                                                 std::shared_ptr<platform::translation::Service> service,
                                                 QObject *parent)
    : QObject(parent), m_readiness(readiness), m_service(std::move(service))
{
    // Queued: the host reacts after the store has finished the change that it announced.
    connect(&m_readiness, &Readiness::translationRequestChanged, this, &TranslationDownloadHost::follow,
            Qt::QueuedConnection);
    // Picks up a request made before this host existed, whose signal it missed.
    follow();
}

TranslationDownloadHost::~TranslationDownloadHost()
{
    if (!isPreparing())
        return;
    m_preparation.cancel();
    // The cancelled prepare skips this call, so it is made here.
    m_readiness.finishTranslationRequest();
}

void TranslationDownloadHost::follow()
{
    const auto &request = m_readiness.translationRequest();
    // Two changes before the event loop runs queue two calls: the first serves the latest request
    // and the second stops here.
    if (!request || request == m_served)
        return;
    if (m_preparation.isValid())
        m_preparation.cancel();
    m_served = request;
    m_preparation = core::spawn([readiness = &m_readiness, service = m_service, configuration = *request](core::CancelToken token) {
        return prepare(readiness, service, configuration, std::move(token));
    });
}
