#pragma once

#include "engine/model/AppLanguage.h"
#include "engine/model/AudioSource.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <qqmlintegration.h>

namespace core {
class Settings;
}

// The translate screen's four settings: whether the floating subtitles are wanted, the spoken and the subtitle
// language, and what is captured. They live in the user's settings and are read through on every access; a
// missing value, or a stored value that is no known raw value, reads as the default. Writing stores at once
// and notifies when the value changed.
//
// QML sees the languages and the audio source as their raw values ("ja", "en", "zh"; "system", "microphone",
// "both").
class TranslateSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the translate screen")
    Q_PROPERTY(bool showsFloatingSubtitles READ showsFloatingSubtitles WRITE setShowsFloatingSubtitles NOTIFY
                   showsFloatingSubtitlesChanged)
    Q_PROPERTY(QString source READ sourceRaw WRITE setSourceRaw NOTIFY sourceChanged)
    Q_PROPERTY(QString target READ targetRaw WRITE setTargetRaw NOTIFY targetChanged)
    Q_PROPERTY(QString audioSource READ audioSourceRaw WRITE setAudioSourceRaw NOTIFY audioSourceChanged)

public:
    static constexpr auto showsFloatingSubtitlesKey = "showsFloatingSubtitles";
    static constexpr auto sourceKey = "sourceLanguage";
    static constexpr auto targetKey = "targetLanguage";
    static constexpr auto audioSourceKey = "audioSource";

    // `locale` decides the default subtitle language.
    explicit TranslateSettings(core::Settings &settings, QLocale locale = QLocale(), QObject *parent = nullptr);

    // Chinese when the locale's language code is exactly "zh", English for every other locale.
    static AppLanguage defaultTargetLanguage(const QLocale &locale);

    bool showsFloatingSubtitles() const;
    AppLanguage source() const;
    AppLanguage target() const;
    AudioSource audioSource() const;

    void setShowsFloatingSubtitles(bool shows);
    void setSource(AppLanguage language);
    void setTarget(AppLanguage language);
    void setAudioSource(AudioSource source);

    // Whether either language was ever chosen (stored); before that both read as their defaults.
    bool languagesChosen() const;

    // The old source becomes the target, then the old target the source.
    Q_INVOKABLE void swapLanguages();

    // "ja-en-system": changes whenever one of the three choices a meeting depends on changes.
    QString readinessTaskID() const;

    QString sourceRaw() const { return source().rawValue(); }
    QString targetRaw() const { return target().rawValue(); }
    QString audioSourceRaw() const { return audioSource().rawValue(); }
    // Unknown raw values are ignored.
    void setSourceRaw(const QString &raw);
    void setTargetRaw(const QString &raw);
    void setAudioSourceRaw(const QString &raw);

signals:
    void showsFloatingSubtitlesChanged();
    void sourceChanged();
    void targetChanged();
    void audioSourceChanged();

private:
    // Stores `raw` under `key` and emits `changed` when it differs from what was read before.
    void write(const char *key, const QString &before, const QString &raw, void (TranslateSettings::*changed)());

    core::Settings &m_settings;
    QLocale m_locale;
};
