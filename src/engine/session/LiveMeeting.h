#pragma once

#include "engine/model/AppLanguage.h"
#include "engine/model/AudioSource.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

class ModelContext;

// A meeting as a screen shows and runs it: its phase, its lines row by row, the signal level, when it started and
// the error banner's text; Start, Stop and warming translation up. MeetingSession is the program's; tests of
// screens put a scripted one in its place. Main thread only.
class LiveMeeting : public QObject {
    Q_OBJECT

public:
    enum class Phase { idle, starting, running, stopping };
    Q_ENUM(Phase)

    // One subtitle line in memory.
    struct Line {
        QUuid id;
        QString original;    // the recognized text, trimmed
        QString translation; // empty until a translation arrives
        bool isMine = false; // from the user's own, reverse channel of a two-way meeting
        bool isFinal = false;
        QDateTime timestamp; // when the line's first text arrived
        bool operator==(const Line &) const = default;
    };
    // The parts of a line that an update changed.
    enum class LineField { original = 0x1, translation = 0x2, isFinal = 0x4 };
    Q_DECLARE_FLAGS(LineFields, LineField)

    using QObject::QObject;

    virtual Phase phase() const = 0;
    // The meeting's lines in order of arrival: emptied by Start, kept after Stop.
    virtual const QList<Line> &lines() const = 0;
    // The smoothed signal level, 0...1; 0 when no meeting runs.
    virtual float level() const = 0;
    // When the meeting reached `running`.
    virtual const std::optional<QDateTime> &startedAt() const = 0;
    // The error banner's text; setting none dismisses what is shown.
    virtual std::optional<QString> errorMessage() const = 0;
    virtual void setErrorMessage(std::optional<QString> message) = 0;

    // Starts a meeting recognizing `source` and translating into `target`, stored in `context` when one is given.
    // Only while idle; never fails: a failure shows through errorMessage and the phase returns to idle.
    virtual QCoro::Task<void> start(AppLanguage source, AppLanguage target, AudioSource audio,
                                    ModelContext *context) = 0;
    // Ends the running meeting; returns when the phase is idle again. Only while running.
    virtual QCoro::Task<void> stop() = 0;
    // Warms translation up for the next meeting; only while idle; failures are dropped.
    virtual QCoro::Task<void> prepareTranslation(AppLanguage source, AppLanguage target) = 0;

signals:
    void phaseChanged();
    // The lines, for views that follow the list row by row: a line was appended at `row`, the line at `row`
    // changed in `fields`, or the whole list was replaced (emptied at a meeting's start).
    void lineAppended(int row);
    void lineChanged(int row, LiveMeeting::LineFields fields);
    void linesReset();
    void levelChanged();
    void startedAtChanged();
    void errorMessageChanged();
};

Q_DECLARE_OPERATORS_FOR_FLAGS(LiveMeeting::LineFields)

Q_DECLARE_METATYPE(LiveMeeting::Line)
