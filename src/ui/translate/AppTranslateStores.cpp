/*
 * Presents the meeting session, the readiness checks, the sync and the subtitle panel as one
 * TranslateStores object. It keeps no state of its own beyond the references in m_parts: getters
 * read the owning store at the moment of the call, and the owners' change signals are relayed as
 * this object's signals. Commands hand back the owner's task, so awaiting one here waits for the
 * owner's work.
 */
#include "ui/translate/AppTranslateStores.h"

#include "engine/model/ModelContext.h"
#include "engine/readiness/TranslationDownloadHost.h"
#include "engine/translation/TranslatorHost.h"
#include "services/sync/CloudSync.h"
#include "ui/panel/SubtitlePanelController.h"

AppTranslateStores::AppTranslateStores(Parts parts, QObject *parent) : TranslateStores(parent), m_parts(parts)
{
    // Signals are joined to signals directly. Nothing is cached in between, so a listener that
    // calls a getter from its handler reads the session's current value.
    MeetingSession *session = &m_parts.session;
    connect(session, &MeetingSession::phaseChanged, this, &TranslateStores::phaseChanged);
    connect(session, &MeetingSession::lineAppended, this, &TranslateStores::lineAppended);
    connect(session, &MeetingSession::lineChanged, this, &TranslateStores::lineChanged);
    connect(session, &MeetingSession::linesReset, this, &TranslateStores::linesReset);
    connect(session, &MeetingSession::levelChanged, this, &TranslateStores::levelChanged);
    connect(session, &MeetingSession::startedAtChanged, this, &TranslateStores::startedAtChanged);
    connect(session, &MeetingSession::errorMessageChanged, this, &TranslateStores::errorMessageChanged);
    Readiness *readiness = &m_parts.readiness;
    // Two readiness signals feed the one readinessChanged, so a listener may hear it twice for one
    // change and must cope with the repeat.
    connect(readiness, &Readiness::itemsChanged, this, &TranslateStores::readinessChanged);
    // The languages on server recognition also follow the classic set.
    connect(readiness, &Readiness::classicSpeechChanged, this, &TranslateStores::readinessChanged);
}

TranslateStores::Phase AppTranslateStores::phase() const
{
    return m_parts.session.phase();
}

const QList<TranslateStores::Line> &AppTranslateStores::lines() const
{
    // Refers to the session's own list; a caller that needs the lines to stay as they are must
    // copy them.
    return m_parts.session.lines();
}

float AppTranslateStores::level() const
{
    return m_parts.session.level();
}

std::optional<QDateTime> AppTranslateStores::startedAt() const
{
    return m_parts.session.startedAt();
}

std::optional<QString> AppTranslateStores::errorMessage() const
{
    return m_parts.session.errorMessage();
}

void AppTranslateStores::setErrorMessage(std::optional<QString> message)
{
    // Emits nothing here: a change comes back as errorMessageChanged through the connection made
    // in the constructor.
    m_parts.session.setErrorMessage(std::move(message));
}

QCoro::Task<void> AppTranslateStores::start(AppLanguage source, AppLanguage target, AudioSource audio)
{
    // The model context is passed on only here, as a pointer that can't be null because m_parts
    // holds a reference. This is a plain function returning the session's task, not a coroutine,
    // so no frame of this object stays suspended while the meeting starts.
    return m_parts.session.start(source, target, audio, &m_parts.modelContext);
}

QCoro::Task<void> AppTranslateStores::stop()
{
    return m_parts.session.stop();
}

QCoro::Task<void> AppTranslateStores::prepareTranslation(AppLanguage source, AppLanguage target)
{
    return m_parts.session.prepareTranslation(source, target);
}

const QList<Readiness::Item> &AppTranslateStores::readinessItems() const
{
    return m_parts.readiness.items();
}

bool AppTranslateStores::allReady() const
{
    return m_parts.readiness.allReady();
}

bool AppTranslateStores::isChecking() const
{
    return m_parts.readiness.isChecking();
}

bool AppTranslateStores::isDownloading() const
{
    return m_parts.readiness.isDownloading();
}

QList<AppLanguage> AppTranslateStores::serverRecognitionLanguages() const
{
    return m_parts.readiness.serverRecognitionLanguages();
}

QCoro::Task<void> AppTranslateStores::refresh(AppLanguage source, AppLanguage target, AudioSource audio)
{
    return m_parts.readiness.refresh(source, target, audio);
}

QCoro::Task<Readiness::State> AppTranslateStores::check(ReadinessKind kind)
{
    return m_parts.readiness.check(kind);
}

QCoro::Task<void> AppTranslateStores::downloadAll()
{
    return m_parts.readiness.downloadAll();
}

QCoro::Task<void> AppTranslateStores::download(ReadinessKind kind)
{
    return m_parts.readiness.download(kind);
}

QCoro::Task<void> AppTranslateStores::sync()
{
    return m_parts.sync.sync();
}

void AppTranslateStores::setPanelVisible(bool visible)
{
    m_parts.subtitles.setVisible(visible);
}

std::unique_ptr<QObject> AppTranslateStores::hostTranslation()
{
    auto hosts = std::make_unique<QObject>();
    Translator &translator = m_parts.session.translator();
    // Both hosts use the same translator service and belong to hosts, so dropping the returned
    // object deletes the two together.
    new TranslatorHost(translator, translator.service(), hosts.get());
    new TranslationDownloadHost(m_parts.readiness, translator.service(), hosts.get());
    return hosts;
}
