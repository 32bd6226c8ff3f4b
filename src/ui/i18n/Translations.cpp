#include "ui/i18n/Translations.h"

#include "engine/log/AppLog.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace ui {

namespace {
const QString folder = QStringLiteral(":/i18n");
const QString baseName = QStringLiteral("orvinta");
} // namespace

void installTranslations(QCoreApplication &application)
{
    auto *linuxEnglish = new QTranslator(&application);
    if (linuxEnglish->load(baseName + QStringLiteral("_en"), folder))
        QCoreApplication::installTranslator(linuxEnglish);
    else
        logError(QStringLiteral("ui"), QStringLiteral("the English string table is missing"));

    // A translator installed later is asked first, so the user's language wins where it has a text.
    const QLocale locale;
    if (locale.language() == QLocale::English)
        return;
    auto *own = new QTranslator(&application);
    if (own->load(locale, baseName, QStringLiteral("_"), folder))
        QCoreApplication::installTranslator(own);
    else
        delete own;
}

} // namespace ui
