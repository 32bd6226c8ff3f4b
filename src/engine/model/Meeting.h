#pragma once

#include "engine/model/PersistentModel.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class MeetingLine;

// One recorded meeting. Made by the meeting session (unfinished while it runs), filled with its final lines,
// and closed with its duration; marked and inserted by the backup; listed and deleted by the history.
class Meeting final : public PersistentModel, public std::enable_shared_from_this<Meeting> {
public:
    // The stored values, in the store's column order.
    struct Fields {
        QDateTime startedAt;
        double duration = 0;
        QString sourceCode; // AppLanguage raw value of the spoken language
        QString targetCode; // AppLanguage raw value of the translation language
        QString cloudID;    // identifier on the backup service; empty until one is given
        std::optional<QDateTime> syncedAt; // last backup; none: not backed up
        bool isFinished = true; // false only while the meeting is being recorded
    };

    // A new meeting, not yet inserted: no cloud identifier, not backed up, finished, no lines.
    Meeting(QDateTime startedAt, double duration, QString sourceCode, QString targetCode);
    ~Meeting();

    const QDateTime &startedAt() const { return m_fields.startedAt; }
    double duration() const { return m_fields.duration; }
    const QString &sourceCode() const { return m_fields.sourceCode; }
    const QString &targetCode() const { return m_fields.targetCode; }
    const QString &cloudID() const { return m_fields.cloudID; }
    const std::optional<QDateTime> &syncedAt() const { return m_fields.syncedAt; }
    bool isFinished() const { return m_fields.isFinished; }
    const Fields &fields() const { return m_fields; }

    void setStartedAt(QDateTime value) { change(m_fields.startedAt, std::move(value)); }
    void setDuration(double value) { change(m_fields.duration, value); }
    void setSourceCode(QString value) { change(m_fields.sourceCode, std::move(value)); }
    void setTargetCode(QString value) { change(m_fields.targetCode, std::move(value)); }
    void setCloudID(QString value) { change(m_fields.cloudID, std::move(value)); }
    void setSyncedAt(std::optional<QDateTime> value) { change(m_fields.syncedAt, std::move(value)); }
    void setFinished(bool value) { change(m_fields.isFinished, value); }

    // The meeting's lines, in no particular order. A stored meeting reads them from its store on first use.
    // Lines join and leave through MeetingLine::setMeeting.
    std::vector<std::shared_ptr<MeetingLine>> lines() const;
    // Whether the lines have been read from the store (false while reading them fails: then lines() holds only
    // those given in this run, not "no lines").
    bool hasReadLines() const
    {
        loadLines();
        return m_linesLoaded;
    }
    // The lines in ascending `index` order (a new array on every call).
    std::vector<std::shared_ptr<MeetingLine>> sortedLines() const;
    // The line with the lowest `index` (of those with the same, the one stored first), or null without lines. A
    // stored meeting whose lines have not been read reads only this one line from its store.
    std::shared_ptr<MeetingLine> firstLine() const;
    // The transcript as plain text: each line's original, followed on the next line by its translation when it
    // has one that is another text; blocks separated by a blank line.
    QString transcriptText() const;

    // The backup identifier for an instant: "yyyy-MM-ddTHH-mm-ss-SSSZ" in UTC with Western digits, whatever the
    // machine's time zone and locale.
    static QString makeCloudID(const QDateTime &date);

private:
    friend class ModelContext;
    friend class MeetingLine;

    explicit Meeting(Fields fields); // a stored meeting, read back by its context
    void didChange() override;
    void attachLine(const std::shared_ptr<MeetingLine> &line);
    void detachLine(const MeetingLine *line);
    void loadLines() const;

    Fields m_fields;
    mutable std::vector<std::shared_ptr<MeetingLine>> m_lines;
    mutable bool m_linesLoaded = true; // false for a stored meeting until its lines have been read
};
