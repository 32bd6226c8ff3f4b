/*
 * Forwards the translate screen's sync, panel and translation requests to the stores in m_parts,
 * held by reference.
 */
#include "ui/translate/AppTranslateScreenHost.h"

#include "engine/readiness/Readiness.h"
#include "engine/readiness/TranslationDownloadHost.h"
#include "engine/session/MeetingSession.h"
#include "engine/translation/TranslatorHost.h"
#include "services/sync/CloudSync.h"
#include "ui/panel/SubtitlePanelController.h"

QCoro::Task<void> AppTranslateScreenHost::sync()
{
    return m_parts.sync.sync();
}

void AppTranslateScreenHost::setPanelVisible(bool visible)
{
    m_parts.subtitles.setVisible(visible);
}

std::unique_ptr<QObject> AppTranslateScreenHost::hostTranslation()
{
    auto hosts = std::make_unique<QObject>();
    Translator &translator = m_parts.session.translator();
    // Both objects are handed to hosts as their parent, so destroying the returned object ends
    // them; the caller must keep it meanwhile.
    new TranslatorHost(translator, translator.service(), hosts.get());
    new TranslationDownloadHost(m_parts.readiness, translator.service(), hosts.get());
    return hosts;
}
