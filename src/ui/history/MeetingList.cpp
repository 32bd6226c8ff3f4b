/*
 * Keeps a vector of rows equal to the store's latest fetch, with a cache of row texts beside it.
 * The constructor and each change signal run reload, which removes the rows that are gone, then
 * moves and inserts until the order matches, then renews the cached texts; placing relies on the
 * removal having come first. Rows are matched by the address of the Meeting object, not by its
 * identifier, and the cache is keyed by that address too. data fills the cache row by row as a
 * view asks.
 */
#include "ui/history/MeetingList.h"

#include "core/AppError.h"
#include "engine/log/AppLog.h"
#include "engine/model/ModelContext.h"
#include "ui/history/MeetingFormat.h"
#include "ui/i18n/Translations.h"

#include <QCoreApplication>

#include <algorithm>
#include <unordered_set>

MeetingList::MeetingList(ModelContext &context, QObject *parent) : QAbstractListModel(parent), m_context(&context)
{
    connect(&context, &ModelContext::changed, this, &MeetingList::reload);
    reload();
}

int MeetingList::rowOf(qint64 meetingId) const
{
    const auto found = std::find_if(m_rows.begin(), m_rows.end(),
                                    [meetingId](const auto &meeting) { return meeting->persistentID() == meetingId; });
    return found == m_rows.end() ? -1 : static_cast<int>(found - m_rows.begin());
}

void MeetingList::reload()
{
    // The QPointer turns null once the context is destroyed; the rows then stay as last read.
    if (!m_context)
        return;
    std::vector<std::shared_ptr<Meeting>> fresh;
    try {
        fresh = m_context->fetch(MeetingQuery::finishedNewestFirst());
    } catch (...) {
        // The list stays as it was; the next change of the store tries again.
        logWarn(QStringLiteral("history"),
                QStringLiteral("could not read the meetings: %1").arg(core::describe(std::current_exception())));
        return;
    }
    // Compared only after all steps, so one meeting gone and one added emit no countChanged,
    // although rows changed.
    const auto countBefore = m_rows.size();
    removeRowsNotIn(fresh);
    placeRowsAs(fresh);
    // Values of the rows that stayed may have changed too (a backup, lines).
    refreshShownRows();
    if (m_rows.size() != countBefore)
        emit countChanged();
}

MeetingList::RowTexts MeetingList::textsOf(const Meeting &meeting)
{
    return {ui::MeetingFormat::startedAt(meeting.startedAt()), ui::MeetingFormat::preview(meeting),
            ui::MeetingFormat::caption(meeting), meeting.syncedAt().has_value()};
}

// The reference survives the adding of other entries, since an unordered_map does not move its
// elements; it ends when removeRowsNotIn erases the entry.
const MeetingList::RowTexts &MeetingList::shownTexts(const Meeting &meeting) const
{
    auto found = m_shown.find(&meeting);
    if (found == m_shown.end())
        found = m_shown.emplace(&meeting, textsOf(meeting)).first;
    return found->second;
}

void MeetingList::refreshShownRows()
{
    const int total = rowCount();
    for (int row = 0; row < total; ++row) {
        // Looked up directly, because shownTexts would make a missing entry and so read the lines
        // of a row nobody asked for.
        const auto found = m_shown.find(m_rows[row].get());
        if (found == m_shown.end())
            continue;
        RowTexts texts = textsOf(*m_rows[row]);
        if (texts == found->second)
            continue;
        // Stored before the signal: a view that answers dataChanged by calling data must find the
        // new texts.
        found->second = std::move(texts);
        emit dataChanged(index(row), index(row));
    }
}

void MeetingList::removeRowsNotIn(const std::vector<std::shared_ptr<Meeting>> &fresh)
{
    const std::unordered_set<const Meeting *> kept = [&] {
        std::unordered_set<const Meeting *> set;
        for (const auto &meeting : fresh)
            set.insert(meeting.get());
        return set;
    }();
    // From the end, one block of neighbouring rows at a time.
    for (int last = rowCount() - 1; last >= 0; --last) {
        if (kept.contains(m_rows[last].get()))
            continue;
        // With rows A B C D, of which A and D are kept, last stops at C and first goes back to B,
        // so rows 1 to 2 leave as one block.
        int first = last;
        while (first > 0 && !kept.contains(m_rows[first - 1].get()))
            --first;
        beginRemoveRows({}, first, last);
        // Done while the row still holds its meeting: afterwards the object may be freed and its
        // address reused by a new meeting, which would then show the old texts.
        for (int row = first; row <= last; ++row)
            m_shown.erase(m_rows[row].get());
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
        endRemoveRows();
        last = first;
    }
}

void MeetingList::placeRowsAs(const std::vector<std::shared_ptr<Meeting>> &fresh)
{
    // Every row left is in `fresh`; rows before `row` are already in place.
    std::unordered_set<const Meeting *> present;
    for (const auto &meeting : m_rows)
        present.insert(meeting.get());
    const int total = static_cast<int>(fresh.size());
    for (int row = 0; row < total;) {
        if (row < rowCount() && m_rows[row] == fresh[row]) {
            ++row;
            continue;
        }
        if (present.contains(fresh[row].get())) {
            // A meeting whose start changed: move its row here.
            const auto from = std::find(m_rows.begin() + row, m_rows.end(), fresh[row]) - m_rows.begin();
            // The source lies below the target, as earlier rows are in place and this one differs.
            // With rows B C A and A wanted first, from is 2 and the rotation gives A B C, leaving
            // the others in order.
            beginMoveRows({}, static_cast<int>(from), static_cast<int>(from), {}, row);
            std::rotate(m_rows.begin() + row, m_rows.begin() + from, m_rows.begin() + from + 1);
            endMoveRows();
            ++row;
            continue;
        }
        // New meetings: insert each run of them as one block.
        int end = row;
        // With N M A wanted and only A present, end stops at 2, rows 0 to 1 are inserted, and the
        // loop goes on at A.
        while (end < total && !present.contains(fresh[end].get()))
            ++end;
        beginInsertRows({}, row, end - 1);
        m_rows.insert(m_rows.begin() + row, fresh.begin() + row, fresh.begin() + end);
        endInsertRows();
        row = end;
    }
}

int MeetingList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant MeetingList::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Meeting &meeting = *m_rows[index.row()];
    // Answered before shownTexts, so asking for the identifier alone makes no texts.
    if (role == MeetingIdRole)
        return meeting.persistentID();
    const RowTexts &texts = shownTexts(meeting);
    switch (role) {
    case StartedAtRole:
        return texts.startedAt;
    case PreviewRole:
        return texts.preview;
    case CaptionRole:
        return texts.caption;
    case BadgeSymbolRole:
        return texts.backedUp ? QStringLiteral("checkmark.icloud") : QStringLiteral("icloud.slash");
    case BadgeLabelRole:
        return texts.backedUp ? QCoreApplication::translate(ui::textContext, "Backed up")
                              : QCoreApplication::translate(ui::textContext, "Only on this device");
    default:
        return {};
    }
}

QHash<int, QByteArray> MeetingList::roleNames() const
{
    return {{MeetingIdRole, "meetingId"},     {StartedAtRole, "startedAt"},     {PreviewRole, "preview"},
            {CaptionRole, "caption"},         {BadgeSymbolRole, "badgeSymbol"}, {BadgeLabelRole, "badgeLabel"}};
}
