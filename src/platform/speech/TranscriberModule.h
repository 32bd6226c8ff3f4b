#pragma once

#include "core/AsyncStream.h"

#include <QString>

namespace platform::speech {

// One result of the analyzer's transcriber: the plain text of the current stretch of speech and whether it is
// final (a volatile result is replaced by a later one).
struct AnalyzerResult {
    QString text;
    bool isFinal = false;
};

// The transcriber module of an analyzer: a locale, how it reports, and its results, which the analyzer
// running it yields and ends (normally once the analyzer has finished, or with the error that stopped it).
class TranscriberModule {
public:
    struct ReportingOptions {
        bool volatileResults = false;
        bool fastResults = false;
    };

    TranscriberModule(QString locale, ReportingOptions options) : m_locale(std::move(locale)), m_options(options) {}

    const QString &locale() const { return m_locale; }
    const ReportingOptions &reportingOptions() const { return m_options; }
    // Read by one consumer; written by the analyzer.
    const core::AsyncStream<AnalyzerResult> &results() const { return m_results; }

private:
    QString m_locale;
    ReportingOptions m_options;
    core::AsyncStream<AnalyzerResult> m_results;
};

} // namespace platform::speech
