#pragma once

#include "core/Clock.h"
#include "ui/translate/PrimaryButton.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <qqmlintegration.h>

class TranslateSettings;
class LiveMeeting;
class MeetingReadiness;

// The control bar below the translate screen: the primary button (its title, symbol, red tint and enabled
// state), the running status at its left (a small level meter and the time since the meeting started, counted
// up every second on the clock) and the audio-source menu at its right.
class ControlBarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the translate screen")
    Q_PROPERTY(QString primaryTitle READ primaryTitle NOTIFY primaryChanged)
    Q_PROPERTY(QString primarySymbol READ primarySymbol NOTIFY primaryChanged)
    Q_PROPERTY(bool primaryIsStop READ primaryIsStop NOTIFY primaryChanged)
    Q_PROPERTY(bool primaryEnabled READ primaryEnabled NOTIFY primaryChanged)
    Q_PROPERTY(bool showsStatus READ showsStatus NOTIFY statusChanged)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY elapsedTextChanged)
    Q_PROPERTY(float level READ level NOTIFY levelChanged)
    Q_PROPERTY(QString audioSourceSymbol READ audioSourceSymbol NOTIFY audioSourceChanged)
    Q_PROPERTY(bool audioSourceEnabled READ audioSourceEnabled NOTIFY statusChanged)
    Q_PROPERTY(QVariantList audioSourceChoices READ audioSourceChoices NOTIFY audioSourceChoicesChanged)

public:
    ControlBarModel(LiveMeeting &meeting, MeetingReadiness &readiness, TranslateSettings &settings,
                    core::Clock &clock, QObject *parent = nullptr);
    ~ControlBarModel() override;

    // The audio-source menu's entries, in order: value, title, symbol.
    struct AudioSourceChoice {
        AudioSource value;
        QString title;
        QString symbol;
    };
    static QList<AudioSourceChoice> audioSources();

    // The time since the start as the running timer shows it: "0:05", "12:34", "1:02:03".
    static QString formatElapsed(qint64 seconds);

    const PrimaryButton &primary() const { return m_primary; }
    QString primaryTitle() const { return m_primary.title; }
    QString primarySymbol() const { return m_primary.symbol; }
    bool primaryIsStop() const { return m_primary.isStop; }
    bool primaryEnabled() const { return m_primary.enabled; }
    // Only while a meeting runs and has a start time.
    bool showsStatus() const { return m_showsStatus; }
    QString elapsedText() const { return m_elapsedText; }
    float level() const;
    QString audioSourceSymbol() const;
    // The capture source can be changed only while no meeting is under way.
    bool audioSourceEnabled() const;
    // The menu's entries with a "note" each, said under the title (empty for none).
    QVariantList audioSourceChoices() const;

signals:
    void primaryChanged();
    void statusChanged();
    void elapsedTextChanged();
    void levelChanged();
    void audioSourceChanged();
    void audioSourceChoicesChanged();

private:
    // What "Both, Two-Way" records with the languages chosen now, when that is less than its title says.
    QString bothNote() const;
    void updateBothNote();
    void update();
    void tick();
    void stopTicking();

    LiveMeeting &m_meeting;
    MeetingReadiness &m_readiness;
    TranslateSettings &m_settings;
    core::Clock &m_clock;
    PrimaryButton m_primary;
    bool m_showsStatus = false;
    bool m_audioSourceEnabled = true;
    QString m_elapsedText;
    QString m_bothNote;
    std::optional<core::Clock::TimerId> m_tick;
};
