#pragma once

#include <QString>
#include <QUuid>

// One subtitle line as the floating panel shows it; the meeting's lines are handed over in this form.
struct SubtitleRow {
    QUuid id;
    QString original;
    QString translation; // empty while no translation has arrived
    bool isMine = false;
    bool isFinal = false;

    friend bool operator==(const SubtitleRow &, const SubtitleRow &) = default;
};
