#pragma once

#include "core/TaskHandle.h"
#include "engine/readiness/Readiness.h"
#include "platform/translation/Service.h"

#include <QObject>

#include <memory>
#include <optional>

// Serves the translation downloads of a Readiness while it exists (the translate screen keeps one while it is
// on screen): whenever `translationRequest` shows a new configuration, it opens a session for it, lets the
// platform prepare it (which asks the user to download the pair), and then calls `finishTranslationRequest`,
// whether preparing worked or not, so the waiting download checks the pair again.
//
// A preparation whose request was replaced is cancelled and does not finish anything: the newer request's own
// preparation does (Readiness lets the replaced download go on by itself). Destroying the host while it
// prepares cancels the preparation and finishes the request, so no download is left waiting for a screen that
// is gone.
//
// The readiness and the service must outlive the host.
class TranslationDownloadHost : public QObject {
    Q_OBJECT

public:
    TranslationDownloadHost(Readiness &readiness, std::shared_ptr<platform::translation::Service> service,
                            QObject *parent = nullptr);
    ~TranslationDownloadHost() override;

    // The configuration of the latest preparation (none before the first).
    const std::optional<platform::translation::Configuration> &servedConfiguration() const { return m_served; }
    bool isPreparing() const { return m_preparation.isValid() && !m_preparation.isFinished(); }

private:
    void follow();

    Readiness &m_readiness;
    std::shared_ptr<platform::translation::Service> m_service;
    std::optional<platform::translation::Configuration> m_served;
    core::TaskHandle<void> m_preparation;
};
