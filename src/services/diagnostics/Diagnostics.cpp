/*
 * Puts together the environment lines of the report. The readiness lines come first, then the
 * settings, account, previous run and permissions lines, formed here from values read directly;
 * the speech, translation and machine groups are then awaited in turn. The settings and system
 * pointers and the lastRunEndedCleanly function are used without a check, so they must be set in
 * the sources.
 */
#include "services/diagnostics/Diagnostics.h"

#include "core/Settings.h"
#include "engine/readiness/Readiness.h"
#include "platform/system/SystemProbe.h"
#include "services/account/AccountStore.h"
#include "services/diagnostics/DiagnosticsLines.h"

using namespace Qt::StringLiterals;
using Diagnostics::detail::boolText;
using platform::system::Authorization;

namespace Diagnostics {

namespace {

QString settingsLine(const core::Settings &settings)
{
    // A key without a stored value shows as "default", which keeps it apart from a value the user
    // chose. The floating flag differs: without a value it is written as true.
    auto text = [&](const QString &key) { return settings.stringValue(key).value_or(u"default"_s); };
    return u"Settings: source="_s + text(u"sourceLanguage"_s) + u" target="_s + text(u"targetLanguage"_s) +
           u" audio="_s + text(u"audioSource"_s) + u" floating="_s +
           boolText(settings.boolValue(u"showsFloatingSubtitles"_s).value_or(true));
}

QString accountLine(const AccountStore &account, const CloudSync *sync)
{
    QString line = u"Account: signedIn="_s + boolText(account.user().has_value());
    if (sync)
        line += u" sync="_s + syncStatusText(sync->status());
    return line;
}

QString authorizationWord(Authorization authorization)
{
    switch (authorization) {
    case Authorization::notDetermined:
        return u"not asked"_s;
    case Authorization::restricted:
        return u"restricted"_s;
    case Authorization::denied:
        return u"denied"_s;
    case Authorization::authorized:
        return u"granted"_s;
    }
    return u"unknown"_s;
}

QString permissionsLine(const platform::system::Permissions &permissions)
{
    return u"Permissions: microphone="_s + authorizationWord(permissions.microphone) + u" speechRecognition="_s +
           authorizationWord(permissions.speechRecognition) + u" systemAudio="_s +
           (permissions.systemAudio ? u"granted"_s : u"not granted"_s);
}

} // namespace

QString syncStatusText(const CloudSync::Status &status)
{
    switch (status.kind()) {
    case CloudSync::Status::Kind::idle:
        return u"idle"_s;
    case CloudSync::Status::Kind::syncing:
        return u"syncing"_s;
    // Leaves the switch because this status also carries a message, which is escaped below.
    case CloudSync::Status::Kind::failed:
        break;
    }
    QString message;
    // Escaping keeps the message inside its quotation marks and the status on one line: a line
    // feed becomes a backslash and the letter n.
    for (const QChar c : status.message()) {
        if (c == u'"' || c == u'\\')
            message += u'\\' + QString(c);
        else if (c == u'\n')
            message += u"\\n"_s;
        else if (c == u'\r')
            message += u"\\r"_s;
        else
            message += c;
    }
    return u"failed(\""_s + message + u"\")"_s;
}

// The sources are taken by value, so the coroutine keeps its own copy across the waits. The
// objects behind its raw pointers are not kept alive by that and must outlive the call.
QCoro::Task<QStringList> environmentLines(const Readiness &readiness, const AccountStore &account,
                                          const CloudSync *sync, Sources sources)
{
    QStringList lines = readiness.requirementLines();
    lines.append(settingsLine(*sources.settings));
    lines.append(accountLine(account, sync));
    lines.append(u"Previous run: "_s +
                 (sources.lastRunEndedCleanly() ? u"ended normally"_s : u"ended unexpectedly (crash or force quit)"_s));
    lines.append(permissionsLine(sources.system->permissions()));
    // Each group is awaited before the next is started, which keeps the lines in report order.
    lines.append(co_await detail::speechLines(sources, readiness.classicSpeech()));
    lines.append(co_await detail::translationLine(sources));
    lines.append(co_await detail::machineLines(sources));
    co_return lines;
}

} // namespace Diagnostics
