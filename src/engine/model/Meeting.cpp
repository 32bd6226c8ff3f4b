/*
 * Holds a meeting's fields and its lines, which a stored meeting reads from its context only when
 * they are first needed. The readers of all lines pass through loadLines(), while firstLine() can
 * ask the context for a single line instead. A failed read is logged rather than thrown, so
 * callers get what is in memory.
 */
#include "engine/model/Meeting.h"

#include "core/AppError.h"
#include "engine/log/AppLog.h"
#include "engine/model/MeetingLine.h"
#include "engine/model/ModelContext.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>

Meeting::Meeting(QDateTime startedAt, double duration, QString sourceCode, QString targetCode)
{
    m_fields.startedAt = std::move(startedAt);
    m_fields.duration = duration;
    m_fields.sourceCode = std::move(sourceCode);
    m_fields.targetCode = std::move(targetCode);
}

// Starts with the lines unread, so the first access goes to the store; the public constructor
// leaves the flag true because a new meeting has nothing stored.
Meeting::Meeting(Fields fields) : m_fields(std::move(fields)), m_linesLoaded(false) {}

Meeting::~Meeting() = default;

void Meeting::didChange()
{
    // Uses the context unchecked, so it may run only while the meeting has one.
    context()->noteUpdated(*this);
}

void Meeting::loadLines() const
{
    if (m_linesLoaded || !context())
        return;
    try {
        context()->loadLines(const_cast<Meeting &>(*this));
    } catch (...) {
        // A read that fails leaves the lines unloaded, so the next read tries again.
        logError(QStringLiteral("store"), QStringLiteral("could not read a meeting's lines: ") +
                                              core::describe(std::current_exception()));
    }
}

std::vector<std::shared_ptr<MeetingLine>> Meeting::lines() const
{
    loadLines();
    return m_lines;
}

void Meeting::attachLine(const std::shared_ptr<MeetingLine> &line)
{
    // Reads the stored lines first, so the new line joins a list that is already filled.
    loadLines();
    m_lines.push_back(line);
}

void Meeting::detachLine(const MeetingLine *line)
{
    // Compares by address and does nothing when the line is not held.
    std::erase_if(m_lines, [line](const auto &held) { return held.get() == line; });
}

std::vector<std::shared_ptr<MeetingLine>> Meeting::sortedLines() const
{
    auto sorted = lines();
    // Sorts the copy that lines() returned, leaving m_lines as it is; lines with equal indexes
    // keep their order from there.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return a->index() < b->index(); });
    return sorted;
}

std::shared_ptr<MeetingLine> Meeting::firstLine() const
{
    if (!m_linesLoaded && context()) {
        try {
            // Leaves m_linesLoaded false, so a later lines() still reads the whole list.
            return context()->firstLine(*this);
        } catch (...) {
            logError(QStringLiteral("store"), QStringLiteral("could not read a meeting's first line: ") +
                                                  core::describe(std::current_exception()));
            return nullptr;
        }
    }
    const auto lines = this->lines();
    // Equal indexes are decided by the lower identifier: of (index 0, id 7) and (index 0, id 4),
    // the second wins.
    const auto first = std::min_element(lines.begin(), lines.end(), [](const auto &a, const auto &b) {
        return a->index() < b->index() || (a->index() == b->index() && a->persistentID() < b->persistentID());
    });
    return first == lines.end() ? nullptr : *first;
}

QString Meeting::transcriptText() const
{
    QStringList blocks;
    for (const auto &line : sortedLines()) {
        QString block = line->original();
        // A translation that is the line itself (English into English) is written once.
        if (!line->translation().isEmpty() && line->translation() != line->original())
            block += QLatin1Char('\n') + line->translation();
        blocks.append(block);
    }
    return blocks.join(QStringLiteral("\n\n"));
}

QString Meeting::makeCloudID(const QDateTime &date)
{
    // The C locale keeps Western digits and the Gregorian calendar whatever the user's settings.
    return QLocale::c().toString(date.toUTC(), QStringLiteral("yyyy-MM-dd'T'HH-mm-ss-zzz'Z'"));
}
