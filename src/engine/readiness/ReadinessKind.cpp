/*
 * Gives a kind its log text and a hash over the same three fields that equality compares, so equal
 * kinds hash alike.
 */
#include "engine/readiness/ReadinessKind.h"

#include <QHashFunctions>

QString ReadinessKind::label() const
{
    if (m_case == Case::speech)
        return QStringLiteral("speech ") + m_source.rawValue();
    return QStringLiteral("translation ") + m_source.rawValue() + QStringLiteral("->") + m_target.rawValue();
}

size_t qHash(const ReadinessKind &kind, size_t seed)
{
    return qHashMulti(seed, static_cast<int>(kind.kindCase()), kind.source(), kind.target());
}
