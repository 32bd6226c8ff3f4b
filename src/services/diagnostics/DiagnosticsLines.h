#pragma once

// The groups of environment lines that ask a service (the speech recognizers, translation, the system).
#include "services/diagnostics/Diagnostics.h"

#include "engine/model/AppLanguage.h"

#include <set>

namespace Diagnostics::detail {

// Booleans are written "true" and "false" throughout.
inline QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// One line per language: the analyzer's locale and model, the classic recognizer, whether the language uses
// it; then the speech-models line.
QCoro::Task<QStringList> speechLines(Sources sources, std::set<AppLanguage> classicSpeech);
// The translation availability of the six ordered pairs of two different languages, in one line.
QCoro::Task<QString> translationLine(Sources sources);
// The machine line, and the network line when the proxy settings can be read.
QCoro::Task<QStringList> machineLines(Sources sources);

} // namespace Diagnostics::detail
