/*
 * Turns a locale name and the current settings into the paths of one model, and checks on disk
 * that its files exist. Nothing is cached here, so a changed folder setting counts from the next
 * call on.
 */
#include "platform/speech/PocketsphinxModel.h"

#include "core/Settings.h"

#include <QDir>
#include <QFileInfo>

namespace platform::speech {

QString PocketsphinxModel::folder(const core::Settings &settings)
{
    // An empty string counts as unset and falls through to the folder fixed at build time.
    if (auto folder = settings.stringValue(QString::fromLatin1(folderSetting)); folder && !folder->isEmpty())
        return *folder;
    return QStringLiteral(ORVINTA_POCKETSPHINX_MODELDIR);
}

QStringList PocketsphinxModel::supportedLocales()
{
    return {QStringLiteral("en-US")};
}

std::optional<QString> PocketsphinxModel::supportedLocale(const QString &identifier)
{
    // Case and underscores do not matter: "en_US" becomes "en-us" and matches, while "en-GB"
    // becomes "en-gb" and gives none.
    const QString normalized = QString(identifier).replace('_', '-').toLower();
    if (normalized == QLatin1String("en-us") || normalized == QLatin1String("en"))
        return QStringLiteral("en-US");
    return std::nullopt;
}

std::optional<PocketsphinxModel> PocketsphinxModel::forLocale(const QString &locale, const core::Settings &settings)
{
    if (!supportedLocale(locale))
        return std::nullopt;
    const QDir dir(QDir(folder(settings)).filePath(QStringLiteral("en-us")));
    return PocketsphinxModel{QStringLiteral("en-US"), dir.filePath(QStringLiteral("en-us")),
                             dir.filePath(QStringLiteral("en-us.lm.bin")),
                             dir.filePath(QStringLiteral("cmudict-en-us.dict"))};
}

bool PocketsphinxModel::isInstalled() const
{
    // The acoustic model is a folder, so its mdef file stands for it. An empty path is no file, so
    // a model without paths counts as not installed.
    return QFileInfo(QDir(acousticModel).filePath(QStringLiteral("mdef"))).isFile() && QFileInfo(languageModel).isFile()
        && QFileInfo(dictionary).isFile();
}

} // namespace platform::speech
