#pragma once

#include "engine/model/AppLanguage.h"

#include <QString>

// One thing a meeting needs on this device: the speech model of a language, or the translation model of a pair
// from a source into a target. Kinds are equal when case and languages (in order) agree; they identify items.
class ReadinessKind {
public:
    enum class Case { speech, translation };

    static ReadinessKind speech(AppLanguage language) { return {Case::speech, language, language}; }
    static ReadinessKind translation(AppLanguage source, AppLanguage target) { return {Case::translation, source, target}; }

    Case kindCase() const { return m_case; }
    bool isSpeech() const { return m_case == Case::speech; }
    // The spoken language of a speech kind; the source of a translation kind.
    AppLanguage language() const { return m_source; }
    AppLanguage source() const { return m_source; }
    AppLanguage target() const { return m_target; }

    // "speech ja", "translation ja->en": the kind in log and report lines.
    QString label() const;

    bool operator==(const ReadinessKind &) const = default;
    auto operator<=>(const ReadinessKind &) const = default;

private:
    ReadinessKind(Case kindCase, AppLanguage source, AppLanguage target)
        : m_case(kindCase), m_source(source), m_target(target)
    {
    }

    Case m_case;
    AppLanguage m_source;
    AppLanguage m_target;
};

size_t qHash(const ReadinessKind &kind, size_t seed = 0);
