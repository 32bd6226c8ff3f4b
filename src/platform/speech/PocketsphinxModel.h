#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace core {
class Settings;
}

namespace platform::speech {

// Where the pocketsphinx model of a locale lives. Only US English has a model on this system. The model folder
// is the setting "speechModelFolder" when it holds a string (tests point it elsewhere), else the folder the
// system's model package installs.
struct PocketsphinxModel {
    static constexpr const char *folderSetting = "speechModelFolder";

    QString locale;
    QString acousticModel;
    QString languageModel;
    QString dictionary;

    static QString folder(const core::Settings &settings);
    static QStringList supportedLocales();
    // The supported locale that `identifier` names ("en-US", "en_US", "en"), or none.
    static std::optional<QString> supportedLocale(const QString &identifier);
    // The model files of a supported locale in the folder that `settings` name now; none for an unsupported one.
    static std::optional<PocketsphinxModel> forLocale(const QString &locale, const core::Settings &settings);

    // Whether the files are there (the model counts as installed).
    bool isInstalled() const;
};

} // namespace platform::speech
