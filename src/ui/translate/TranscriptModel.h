#pragma once

#include "engine/session/LiveMeeting.h"

#include "ui/translate/KeyedListModel.h"

#include <QList>
#include <qqmlintegration.h>

// The running transcript as a list of rows, one per meeting line, identified by the line's id. The session says
// which row it appended or changed, and the model reports just that row (and, for a change, just its changed
// roles), whatever the length of the transcript. setLines compares a whole new list with the shown one: a line
// that changed changes only its own row, new lines are appended as new rows, and only a list that is no longer a
// continuation of the shown one (the next meeting's start) replaces every row.
class TranscriptModel : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the translate screen")

public:
    enum Role { LineIdRole = Qt::UserRole + 1, OriginalRole, TranslationRole, IsMineRole, IsFinalRole };

    using KeyedListModel::KeyedListModel;

    void setLines(const QList<LiveMeeting::Line> &lines);
    // `lines` is the session's list after it appended the line at `row` / changed `fields` of the line at `row`.
    // A row that does not follow the shown rows falls back to setLines.
    void appendLine(const QList<LiveMeeting::Line> &lines, int row);
    void changeLine(const QList<LiveMeeting::Line> &lines, int row, LiveMeeting::LineFields fields);
    const QList<LiveMeeting::Line> &lines() const { return m_lines; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<LiveMeeting::Line> m_lines;
};
