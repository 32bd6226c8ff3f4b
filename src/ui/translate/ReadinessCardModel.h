#pragma once

#include "engine/readiness/MeetingReadiness.h"

#include "ui/translate/KeyedListModel.h"

#include <QList>
#include <QString>
#include <qqmlintegration.h>

#include <optional>

// The one-time setup card: one row per requirement of the readiness store, in its order and keyed by its kind,
// each with its symbol, title, detail and accessory; the card's note when some language cannot be used here;
// and the download buttons, which are all disabled while anything downloads.
class ReadinessCardModel : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the translate screen")
    Q_PROPERTY(bool showsNote READ showsNote NOTIFY showsNoteChanged)
    Q_PROPERTY(bool buttonsEnabled READ buttonsEnabled NOTIFY buttonsEnabledChanged)

public:
    // What stands at the right of a row.
    enum class Accessory {
        Spinner,        // an indeterminate progress indicator
        Installed,      // a green check mark
        DownloadButton, // "Download"
        Progress,       // a circle filled to the fraction
        RetryButton,    // "Try Again"
        Unavailable,    // a minus symbol
    };
    Q_ENUM(Accessory)

    enum Role { SymbolRole = Qt::UserRole + 1, TitleRole, DetailRole, AccessoryRole, FractionRole, ButtonTitleRole, ShowsDividerRole };

    // One row as the card shows it.
    struct Row {
        QString symbol; // "waveform" or "translate"
        QString title;
        QString detail;
        Accessory accessory = Accessory::Spinner;
        double fraction = 0;  // of a progress circle
        QString buttonTitle;  // empty: no button
        bool showsDivider = false; // below every row but the last
        friend bool operator==(const Row &, const Row &) = default;
    };

    // The row of an item; the card adds the divider.
    static Row describe(const MeetingReadiness::Item &item);

    explicit ReadinessCardModel(MeetingReadiness &readiness, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool showsNote() const { return m_showsNote; }
    bool buttonsEnabled() const { return m_buttonsEnabled; }

    // The row's button: downloads its kind in a task that nobody keeps.
    Q_INVOKABLE void download(int row);

signals:
    void showsNoteChanged();
    void buttonsEnabledChanged();

private:
    void update();

    MeetingReadiness &m_readiness;
    struct Entry {
        MeetingReadiness::Item item;
        Row row;
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    QList<Entry> m_entries;
    bool m_showsNote = false;
    bool m_buttonsEnabled = true;
};
