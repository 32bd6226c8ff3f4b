#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <qqmlintegration.h>

#include <memory>
#include <unordered_map>
#include <vector>

class Meeting;
class ModelContext;

// The finished meetings of the store, newest first, as a list model that follows the store: whenever the store
// reports a change it reads them again and inserts, removes and moves rows to match, so a view keeps its place
// and its rows. A row's texts are made when the view first asks for them, so only the rows on screen read their
// meeting's lines; they are kept, and after a change of the store only the rows a view has read are made again,
// and only those whose texts differ are announced (a line saved during a meeting changes no row).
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
    // What a row shows.
    struct RowTexts {
        QString startedAt;
        QString preview;
        QString caption;
        bool backedUp = false;
        bool operator==(const RowTexts &) const = default;
    };
    static RowTexts textsOf(const Meeting &meeting);
    // The texts of the row of `meeting`, made on first use.
    const RowTexts &shownTexts(const Meeting &meeting) const;
    // Makes the texts of the rows already read again and announces the rows whose texts changed.
    void refreshShownRows();
    void removeRowsNotIn(const std::vector<std::shared_ptr<Meeting>> &fresh);
    void placeRowsAs(const std::vector<std::shared_ptr<Meeting>> &fresh);

    QPointer<ModelContext> m_context;
    std::vector<std::shared_ptr<Meeting>> m_rows;
    // The texts of the rows a view has read, by meeting.
    mutable std::unordered_map<const Meeting *, RowTexts> m_shown;
};
