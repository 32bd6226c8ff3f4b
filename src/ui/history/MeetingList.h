#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <qqmlintegration.h>

#include <memory>
#include <vector>

class Meeting;
class ModelContext;

// The finished meetings of the store, newest first, as a list model that follows the store: whenever the store
// reports a change it reads them again and inserts, removes and moves rows to match, so a view keeps its place
// and its rows. A row's texts are made when the view asks for them, so only the rows on screen read their
// meeting's lines.
class MeetingList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the history")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role {
        MeetingIdRole = Qt::UserRole + 1, // the persistent identifier (qint64)
        StartedAtRole,   // the start, as the row's header and the page's title show it
        PreviewRole,     // the first line's text
        CaptionRole,     // languages and duration
        BadgeSymbolRole, // the backup badge: "checkmark.icloud" when backed up, else "icloud.slash"
        BadgeLabelRole,  // the badge's accessible name: "Backed up" or "Only on this device"
    };
    Q_ENUM(Role)

    explicit MeetingList(ModelContext &context, QObject *parent = nullptr);

    const std::vector<std::shared_ptr<Meeting>> &meetings() const { return m_rows; }
    // The row of a meeting, or -1.
    int rowOf(qint64 meetingId) const;

    // Reads the meetings again at once (the store's change signal comes later, from the event loop).
    void reload();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    void removeRowsNotIn(const std::vector<std::shared_ptr<Meeting>> &fresh);
    void placeRowsAs(const std::vector<std::shared_ptr<Meeting>> &fresh);

    QPointer<ModelContext> m_context;
    std::vector<std::shared_ptr<Meeting>> m_rows;
};
