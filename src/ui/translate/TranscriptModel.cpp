/*
 * Keeps a copy of the session's lines and turns each reported step into a small model change.
 * appendLine and changeLine touch one row when the report fits the rows held; otherwise they pass
 * the whole list to setLines, which brings the copy back in step.
 */
#include "ui/translate/TranscriptModel.h"

#include "core/SafeText.h"

void TranscriptModel::setLines(const QList<LiveMeeting::Line> &lines)
{
    replaceRows(m_lines, lines, [](const auto &a, const auto &b) { return a.id == b.id; });
}

void TranscriptModel::appendLine(const QList<LiveMeeting::Line> &lines, int row)
{
    // With 4 rows held, only row 4 of a 5-line list fits. A report that skips a line goes through
    // the full comparison instead.
    if (row != m_lines.size() || lines.size() != m_lines.size() + 1) {
        setLines(lines);
        return;
    }
    beginInsertRows({}, row, row);
    m_lines.append(lines.at(row));
    endInsertRows();
}

void TranscriptModel::changeLine(const QList<LiveMeeting::Line> &lines, int row, LiveMeeting::LineFields fields)
{
    if (row < 0 || row >= m_lines.size() || lines.size() != m_lines.size() || lines.at(row).id != m_lines.at(row).id) {
        setLines(lines);
        return;
    }
    m_lines[row] = lines.at(row);
    // If no field is set the list stays empty, which Qt defines as all roles having changed.
    QList<int> roles;
    if (fields & LiveMeeting::LineField::original)
        roles.append(OriginalRole);
    if (fields & LiveMeeting::LineField::translation)
        roles.append(TranslationRole);
    if (fields & LiveMeeting::LineField::isFinal)
        roles.append(IsFinalRole);
    emit dataChanged(index(row), index(row), roles);
}

int TranscriptModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

QVariant TranscriptModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const auto &line = m_lines.at(index.row());
    switch (role) {
    case LineIdRole:
        return line.id.toString(QUuid::WithoutBraces);
    case OriginalRole:
        // Text passes through SafeText only on its way to the view; lines() still returns it as
        // received.
        return core::SafeText::multiLine(line.original);
    case TranslationRole:
        return core::SafeText::multiLine(line.translation);
    case IsMineRole:
        return line.isMine;
    case IsFinalRole:
        return line.isFinal;
    default:
        return {};
    }
}

QHash<int, QByteArray> TranscriptModel::roleNames() const
{
    return {{LineIdRole, "lineId"},
            {OriginalRole, "original"},
            {TranslationRole, "translation"},
            {IsMineRole, "isMine"},
            {IsFinalRole, "isFinal"}};
}
