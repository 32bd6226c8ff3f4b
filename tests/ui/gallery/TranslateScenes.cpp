// Scenes of the translate screen: ready, the setup card (also with a row in every state), a running meeting
// with the user's own, others' and a partial line, the listening view, the error banner (also with the texts of a
// meeting whose sound is gone and of a store that cannot keep meetings) and the notice about speech recognized on
// a server.
#include "Gallery.h"
#include "Scenes.h"

#include "core/MemorySettings.h"
#include "engine/audio/AudioCaptureError.h"
#include "engine/model/StoreTrouble.h"
#include "engine/session/MeetingSession.h"
#include "ui/support/FakeTranslateScreenParts.h"
#include "ui/translate/TranslateViewModel.h"

#include <QQuickItem>

namespace gallery {

namespace {

using testing_support::FakeTranslateScreenParts;
using Kind = ReadinessKind;
using State = ReadinessState;
using Phase = LiveMeeting::Phase;
constexpr AppLanguage ja = AppLanguage::japanese;
constexpr AppLanguage en = AppLanguage::english;

MeetingReadiness::Item item(Kind kind, State state)
{
    return MeetingReadiness::Item{kind, state};
}

LiveMeeting::Line line(const QString &original, const QString &translation, bool isMine = false, bool isFinal = true)
{
    return LiveMeeting::Line{QUuid::createUuid(), original, translation, isMine, isFinal, QDateTime()};
}

QList<MeetingReadiness::Item> allReady()
{
    return {item(Kind::speech(ja), State::ready()), item(Kind::translation(ja, en), State::ready())};
}

// Draws `scene` with the screen's model on `fakes` (which outlive it), on settings of its own.
void render(Gallery &gallery, const QString &name, FakeTranslateScreenParts &fakes, bool bothPalettes = false,
            const char *scene = "TranslateScreen.qml", const Gallery::Prepare &prepare = {})
{
    core::MemorySettings settings;
    TranslateViewModel screen(fakes.parts(), {settings, nullptr, QLocale()});
    screen.appear();
    gallery.render(name, QUrl(QStringLiteral("qrc:/gallery/") + QString::fromLatin1(scene)),
                   {{QStringLiteral("model"), QVariant::fromValue(&screen)}}, bothPalettes, prepare);
}

} // namespace

void addTranslateScenes(Gallery &gallery)
{
    {
        FakeTranslateScreenParts fakes;
        fakes.readiness.setItems(allReady());
        render(gallery, QStringLiteral("translate-ready"), fakes, true);
        // The audio-source menu open: one choice of several.
        render(gallery, QStringLiteral("audio-source-menu"), fakes, true, "TranslateScreen.qml",
                       [](QQuickItem &root) {
                           if (auto *button = root.findChild<QObject *>(QStringLiteral("audioSourceMenu")))
                               QMetaObject::invokeMethod(button, "clicked");
                       });
        fakes.readiness.setServerRecognitionLanguages({ja});
        render(gallery, QStringLiteral("translate-ready-server-recognition"), fakes);
    }
    {
        // Japanese on this device: speech to download, no translation engine for the pair.
        FakeTranslateScreenParts fakes;
        fakes.readiness.setItems({item(Kind::speech(ja), State::needsDownload()),
                         item(Kind::translation(ja, en), State::unsupported())});
        render(gallery, QStringLiteral("translate-setup"), fakes, true);
        fakes.readiness.setItems({item(Kind::speech(ja), State::downloading(0.42)),
                         item(Kind::translation(ja, en), State::needsDownload())});
        render(gallery, QStringLiteral("translate-setup-downloading"), fakes);
    }
    {
        FakeTranslateScreenParts fakes;
        fakes.readiness.setItems({
            item(Kind::speech(ja), State::checking()),
            item(Kind::speech(en), State::ready()),
            item(Kind::speech(AppLanguage::chinese), State::needsDownload()),
            item(Kind::translation(ja, en), State::needsDownload()),
            item(Kind::translation(en, ja), State::downloading(0.42)),
            item(Kind::translation(ja, AppLanguage::chinese), State::downloading()),
            item(Kind::translation(AppLanguage::chinese, ja),
                 State::failed(QStringLiteral("The model could not be downloaded: the disk has too little free "
                                              "space left for it. Free some space and try again."))),
            item(Kind::translation(en, AppLanguage::chinese), State::unsupported()),
        });
        render(gallery, QStringLiteral("readiness-card-every-state"), fakes, true, "ReadinessCardStates.qml");
    }
    {
        FakeTranslateScreenParts fakes;
        fakes.readiness.setItems(allReady());
        fakes.meeting.setPhase(Phase::running);
        fakes.meeting.setStartedAt(QDateTime::currentDateTime().addSecs(-83));
        fakes.meeting.setLevel(0.55f);
        render(gallery, QStringLiteral("translate-listening"), fakes);

        fakes.meeting.setLines({
            line(QStringLiteral("皆さん、おはようございます。"), QStringLiteral("Good morning, everyone.")),
            line(QStringLiteral("Thanks, good morning. Shall we start with the schedule?"),
                 QStringLiteral("ありがとうございます。スケジュールから始めましょうか。"), true),
            line(QStringLiteral("はい、来月末に最初の版をパイロット顧客に出す予定です。"),
                 QStringLiteral("Yes, we plan to ship the first version to our pilot customers at the end of next "
                                "month.")),
            line(QStringLiteral("その前に一度テストを"), QString(), false, false),
        });
        render(gallery, QStringLiteral("translate-running"), fakes, true);

        // A minute of English speech still being spoken as one line: the row shows its newest words.
        QString monologue;
        for (int i = 1; i <= 12; ++i)
            monologue += QStringLiteral("Then in week %1 we look at the numbers again and decide what to change. ")
                             .arg(i);
        monologue += QStringLiteral("And these are the words being said right now");
        fakes.meeting.setLines({
            line(QStringLiteral("Good morning, everyone."), QStringLiteral("Good morning, everyone.")),
            line(monologue, monologue, false, false),
        });
        render(gallery, QStringLiteral("translate-running-long-line"), fakes, true);

        fakes.meeting.setPhase(Phase::idle);
        fakes.meeting.setStartedAt(std::nullopt);
        fakes.meeting.setLevel(0);
        fakes.meeting.setErrorMessage(
            AudioCaptureError(AudioCaptureError::Code::screenRecordingDenied).localizedDescription());
        render(gallery, QStringLiteral("translate-error-banner"), fakes, true);
        // The microphone's start without a sound server.
        fakes.meeting.setErrorMessage(AudioCaptureError(AudioCaptureError::Code::microphoneDenied).localizedDescription());
        render(gallery, QStringLiteral("translate-microphone-error-banner"), fakes, true);

        // A running meeting whose sound is gone for now, and a store that cannot keep meetings.
        fakes.meeting.setPhase(Phase::running);
        fakes.meeting.setStartedAt(QDateTime::currentDateTime().addSecs(-312));
        fakes.meeting.setErrorMessage(MeetingSession::captureLostMessage());
        render(gallery, QStringLiteral("translate-capture-lost-banner"), fakes);
        fakes.meeting.setPhase(Phase::idle);
        fakes.meeting.setStartedAt(std::nullopt);
        fakes.meeting.setErrorMessage(StoreTroubles::text(StoreTrouble::diskFull));
        render(gallery, QStringLiteral("translate-store-trouble-banner"), fakes);

        // Every text of the store's troubles, shown through a running meeting, and the notices of a store file
        // kept aside, shown once.
        const QString kept = QStringLiteral("/home/user/.local/share/Orvinta/meetings.sqlite.unusable-20260314-092653Z");
        const std::pair<const char *, QString> storeTexts[] = {
            {"kept-in-memory", StoreTroubles::text(StoreTrouble::keptInMemory)},
            {"read-only", StoreTroubles::text(StoreTrouble::readOnly)},
            {"read-only-without-store", StoreTroubles::text(StoreTrouble::readOnlyWithoutStore)},
            {"disk-full", StoreTroubles::text(StoreTrouble::diskFull)},
            {"write-failed", StoreTroubles::text(StoreTrouble::writeFailed)},
            {"newer-version", StoreTroubles::text(StoreTrouble::newerVersion)},
            {"kept-aside", StoreTroubles::keptAsideText(kept, false)},
            {"damaged", StoreTroubles::keptAsideText(kept, true)},
            {"lost", StoreTroubles::lostStoreText()},
            {"replaced", StoreTroubles::lostStoreText(
                             QStringLiteral("/home/user/.local/share/Orvinta/meetings.sqlite.replaced-20260314-092653Z"))},
        };
        fakes.meeting.setPhase(Phase::running);
        fakes.meeting.setStartedAt(QDateTime::currentDateTime().addSecs(-95));
        for (const auto &[name, text] : storeTexts) {
            fakes.meeting.setErrorMessage(text);
            render(gallery, QStringLiteral("translate-store-banner-") + QLatin1String(name), fakes, true);
        }
        fakes.meeting.setPhase(Phase::idle);
        fakes.meeting.setStartedAt(std::nullopt);
    }
}

} // namespace gallery
