#pragma once

#include "ui/translate/TranslateScreenHost.h"

class CloudSync;
class MeetingSession;
class Readiness;
class SubtitlePanelController;

// The translate screen's host on the application's own stores, which live for the whole process. Translation
// sessions are lent to the session's translator and to the readiness checks, which share its engine.
class AppTranslateScreenHost final : public TranslateScreenHost {
public:
    struct Parts {
        MeetingSession &session;
        Readiness &readiness;
        CloudSync &sync;
        SubtitlePanelController &subtitles;
    };

    explicit AppTranslateScreenHost(Parts parts) : m_parts(parts) {}

    QCoro::Task<void> sync() override;
    void setPanelVisible(bool visible) override;
    std::unique_ptr<QObject> hostTranslation() override;

private:
    Parts m_parts;
};
