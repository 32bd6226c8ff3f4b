// The speech and translation lines of the diagnostic report.
#include "core/AppError.h"
#include "platform/speech/AnalyzerService.h"
#include "platform/speech/ClassicService.h"
#include "platform/translation/Service.h"
#include "services/diagnostics/DiagnosticsLines.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Diagnostics::detail {

namespace {

// The analyzer's parts: its locale for the language, the model's state and whether an installation is due.
QCoro::Task<QStringList> analyzerParts(platform::speech::AnalyzerService *analyzer, AppLanguage language)
{
    // Without a supported locale there is nothing to build a transcriber module for, so the single
    // part "locale=unsupported" stands for the whole analyzer.
    const auto locale = co_await analyzer->supportedLocale(language.speechLocaleIdentifier());
    if (!locale)
        co_return QStringList{u"locale=unsupported"_s};
    QStringList parts{u"locale="_s + *locale};
    // The transcriber a meeting would run for this locale.
    const auto module = std::make_shared<platform::speech::TranscriberModule>(
        *locale, platform::speech::TranscriberModule::ReportingOptions{true, true});
    parts.append(u"asset="_s + platform::speech::assetStatusText(co_await analyzer->status(module)));
    // A failed request becomes a part of the line, so the locale and asset parts gathered before
    // it are kept and the remaining languages are still reported.
    std::exception_ptr error;
    try {
        const auto request = co_await analyzer->assetInstallationRequest(module);
        // No request means that there is nothing left to install.
        parts.append(request ? u"installRequest=pending"_s : u"installRequest=none (installed)"_s);
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        parts.append(u"installRequestError="_s + core::describe(error));
    co_return parts;
}

QString classicWord(platform::speech::ClassicService &classic, AppLanguage language)
{
    // The checks go from general to specific: no recognizer for the locale is "unsupported", one
    // that exists but is not available now is "unreachable", and only an available one is asked
    // whether it works on the device or through a server.
    const auto recognizer = classic.makeRecognizer(language.speechLocaleIdentifier());
    if (!recognizer)
        return u"unsupported"_s;
    if (!recognizer->isAvailable())
        return u"unreachable"_s;
    return recognizer->supportsOnDeviceRecognition() ? u"on-device"_s : u"server"_s;
}

// Sorts its own copy of the list, so the same set of locales gives the same text whatever order
// the service returns.
QString sortedList(QStringList identifiers)
{
    std::sort(identifiers.begin(), identifiers.end());
    return u"["_s + identifiers.join(u',') + u"]"_s;
}

QString availabilityWord(platform::translation::Availability availability)
{
    switch (availability) {
    case platform::translation::Availability::installed:
        return u"installed"_s;
    // An installed pair has its own case, so a pair that is merely supported is one whose models
    // are still to be downloaded.
    case platform::translation::Availability::supported:
        return u"not downloaded"_s;
    case platform::translation::Availability::unsupported:
        return u"unsupported"_s;
    }
    return u"unknown"_s;
}

} // namespace

QCoro::Task<QStringList> speechLines(Sources sources, std::set<AppLanguage> classicSpeech)
{
    QStringList lines;
    for (const AppLanguage language : AppLanguage::allCases()) {
        QStringList parts;
        // The analyzer is touched only when the capability is set, so its pointer may be null
        // otherwise; the classic service is used for each language and must be there. This
        // assignment replaces the list, so it has to come before the parts appended below.
        if (sources.capabilities.speechAnalyzer)
            parts = co_await analyzerParts(sources.analyzer, language);
        parts.append(u"classic="_s + classicWord(*sources.classic, language));
        // The set comes from the caller and marks the languages that use the classic recognizer;
        // for others the part is absent rather than false.
        if (classicSpeech.contains(language))
            parts.append(u"usingClassic=true"_s);
        lines.append(u"Speech "_s + language.rawValue() + u": "_s + parts.join(u' '));
    }
    // The same capability decides the closing line, so the report states either the installed and
    // reserved models or why there are none to list.
    if (sources.capabilities.speechAnalyzer) {
        const QStringList installed = co_await sources.analyzer->installedLocales();
        const QStringList reserved = co_await sources.analyzer->reservedLocales();
        lines.append(u"Speech models installed="_s + sortedList(installed) + u" reserved="_s + sortedList(reserved) +
                     u" maxReserved="_s + QString::number(sources.analyzer->maximumReservedLocales()));
    } else {
        lines.append(u"Speech models: on-device model needs macOS 26 / iOS 26; using the classic recognizer"_s);
    }
    co_return lines;
}

QCoro::Task<QString> translationLine(Sources sources)
{
    QStringList parts;
    for (const AppLanguage source : AppLanguage::allCases()) {
        // Both directions of a pair are asked, since each has a status of its own. Three languages
        // make nine combinations, less three of a language with itself, so six parts.
        for (const AppLanguage target : AppLanguage::allCases()) {
            if (source == target)
                continue;
            // The service is asked about one pair at a time, so the parts follow the order of the
            // loops.
            const auto availability =
                co_await sources.translation->status(source.languageIdentifier(), target.languageIdentifier());
            parts.append(source.rawValue() + u"->"_s + target.rawValue() + u"="_s + availabilityWord(availability));
        }
    }
    co_return u"Translation: "_s + parts.join(u' ');
}

} // namespace Diagnostics::detail
