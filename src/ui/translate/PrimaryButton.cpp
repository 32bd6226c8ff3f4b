/*
 * Works the button out from the given facts alone and keeps no state. Title and enabled flag are
 * decided separately, so a disabled button still carries the title its facts call for.
 */
#include "ui/translate/PrimaryButton.h"

#include "ui/i18n/Translations.h"

#include <QCoreApplication>

namespace {

using Phase = LiveMeeting::Phase;

QString text(const char *key)
{
    return QCoreApplication::translate(ui::textContext, key);
}

QString titleFor(const PrimaryButton::Facts &facts)
{
    if (facts.phase == Phase::running)
        return text("Stop");
    if (facts.phase == Phase::starting)
        return text("Starting…");
    // While a check runs the plain title stays, so no download is offered before one is known to
    // be needed.
    if (!facts.allReady && !facts.isChecking)
        return text("Download & Start");
    return text("Start");
}

bool isEnabled(const PrimaryButton::Facts &facts)
{
    return facts.phase != Phase::starting && facts.phase != Phase::stopping && !facts.isDownloading
        && !facts.anyUnsupported && !facts.isChecking;
}

} // namespace

PrimaryButton PrimaryButton::make(const Facts &facts)
{
    const bool running = facts.phase == Phase::running;
    return PrimaryButton{titleFor(facts), running ? QStringLiteral("stop.fill") : QStringLiteral("play.fill"), running,
                         isEnabled(facts)};
}
