#pragma once

#include "core/CancelToken.h"
#include "core/Clock.h"

#include <QAbstractListModel>
#include <QUrl>
#include <qqmlintegration.h>

#include <memory>
#include <vector>

class Meeting;
class MeetingLine;

namespace platform {
class Desktop;
}

// The page of one saved meeting: its lines in transcript order (for the transcript rows), its title, and the
// two ways its text leaves the application here: the clipboard and a text file.
class MeetingDetailModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the history")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QUrl suggestedFolder READ suggestedFolder CONSTANT)
    Q_PROPERTY(QUrl suggestedFile READ suggestedFile CONSTANT)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY isSavingChanged)
    Q_PROPERTY(QString saveError READ saveError NOTIFY saveErrorChanged)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)
public:
    enum Role {
        LineIdRole = Qt::UserRole + 1, // the line's persistent identifier (qint64)
        OriginalRole,
        TranslationRole,
        IsMineRole,
    };
    Q_ENUM(Role)

    // The longest text a row shows, in UTF-16 units, before the "…" that marks the cut: some thirty lines of the
    // page, which a row lays out in a few milliseconds. Copy and Save as Text keep every line whole.
    static constexpr qsizetype maxShownLength = 4000;

    // Reads the meeting's lines now. `desktop` and `clock` must outlive the model.
    MeetingDetailModel(std::shared_ptr<Meeting> meeting, platform::Desktop &desktop, core::Clock &clock,
                       QObject *parent = nullptr);
    ~MeetingDetailModel() override;

    const std::shared_ptr<Meeting> &meeting() const { return m_meeting; }
    QString title() const;
    // Where "Save as Text…" proposes to save: the documents folder where it exists (a fresh home has none),
    // else the home folder, in a file named after the meeting's start with characters a file name should not
    // carry left out.
    QUrl suggestedFolder() const;
    static QString saveFolder(const QString &documents, const QString &home);
    QUrl suggestedFile() const;
    bool isSaving() const { return m_isSaving; }
    // Why the last save failed; empty after a save that worked and before any.
    const QString &saveError() const { return m_saveError; }

    // Whether the transcript was copied in the last two seconds (every copy starts its own two seconds; the first
    // to end clears it).
    bool copied() const { return m_copied; }

    // Puts the transcript on the clipboard as plain text. Here and in the file every stored character is kept, each
    // text on lines of its own; a bidi control that opens an embedding, override or isolate is ended at once, so no
    // text reorders itself or a line around it wherever it is pasted or read.
    Q_INVOKABLE void copyTranscript();
    // Writes the transcript to a file the user chose (a local file URL), as the clipboard gets it; the outcome
    // comes as saveError and isSaving. Ignored while a save runs.
    Q_INVOKABLE void saveTranscript(const QUrl &file);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void isSavingChanged();
    void saveErrorChanged();
    void copiedChanged();

private:
    void setCopied(bool copied);
    void setSaving(bool saving);
    void setSaveError(const QString &error);

    std::shared_ptr<Meeting> m_meeting;
    std::vector<std::shared_ptr<MeetingLine>> m_lines;
    platform::Desktop &m_desktop;
    core::Clock &m_clock;
    core::CancelToken m_lifetime;
    bool m_copied = false;
    bool m_isSaving = false;
    QString m_saveError;
};
