#pragma once

#include "engine/model/AppLanguage.h"
#include "engine/readiness/ReadinessKind.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>

class MeetingReadiness;

// Which languages this computer can serve: speech recognition of each language, and translation of each pair of
// different languages. A requirement counts as unavailable only when the check says it can never be met here
// (unsupported); one that needs a download, or whose check failed, is still available. Before the checks have
// answered, everything counts as available.
class LanguageAvailability {
public:
    using Pair = std::pair<AppLanguage, AppLanguage>;

    // Asks the readiness checks about every language and pair; `readiness` must outlive the task.
    static QCoro::Task<LanguageAvailability> check(MeetingReadiness &readiness);

    void setUnavailable(ReadinessKind kind);

    bool canRecognize(AppLanguage language) const;
    // A pair of equal languages needs no translation.
    bool canTranslate(AppLanguage source, AppLanguage target) const;
    bool canServe(AppLanguage source, AppLanguage target) const;
    // Every pair that can be served, spoken languages in menu order, each with its own language first.
    QList<Pair> servedPairs() const;
    // What a first launch chooses when the default pair cannot be served: English to English where it can be,
    // else the first pair that can; none when nothing can be served.
    std::optional<Pair> firstLaunchPair(Pair preferred) const;

    // Raw values for the language menus.
    QStringList unavailableSpoken() const;
    QStringList unavailableSubtitles(AppLanguage source) const;
    // The setup card's hint: which pairs work here ("English → English"), empty when every pair works.
    QString hint() const;

    friend bool operator==(const LanguageAvailability &, const LanguageAvailability &) = default;

private:
    std::map<ReadinessKind, bool> m_unavailable;
};
