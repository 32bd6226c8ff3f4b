#pragma once

#include "ui/panel/SubtitleRow.h"
#include "ui/panel/SubtitleText.h"

#include <QList>
#include <QObject>
#include <qqmlintegration.h>

#include <optional>

// What the floating subtitle bubble shows: the newest line large (its translation, or its original while it has
// none), the previous line's translation above it and the newest line's original below it once translated into
// another text.
// The bubble exists only while there is a line.
class SubtitleOverlayModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasBubble READ hasBubble NOTIFY textsChanged)
    Q_PROPERTY(QString lastLineId READ lastLineId NOTIFY lastLineIdChanged)
    Q_PROPERTY(SubtitleText previous READ previous NOTIFY textsChanged)
    Q_PROPERTY(SubtitleText latest READ latest NOTIFY textsChanged)
    Q_PROPERTY(SubtitleText latestOriginal READ latestOriginal NOTIFY textsChanged)
public:
    struct Texts {
        SubtitleText previous;
        SubtitleText latest;
        SubtitleText latestOriginal;
        friend bool operator==(const Texts &, const Texts &) = default;
    };

    using QObject::QObject;

    // The lines of the meeting in order; only the last two matter, so a caller may pass just those.
    void setLines(const QList<SubtitleRow> &lines);

    // The three texts for a newest line and the one before it (either may be absent).
    static Texts choose(const std::optional<SubtitleRow> &previous, const std::optional<SubtitleRow> &last);

    bool hasBubble() const { return m_hasBubble; }
    QString lastLineId() const { return m_lastLineId; }
    SubtitleText previous() const { return m_texts.previous; }
    SubtitleText latest() const { return m_texts.latest; }
    SubtitleText latestOriginal() const { return m_texts.latestOriginal; }

signals:
    // Emitted before the texts change when a new line arrives, so the view can animate that change.
    void lastLineIdChanged();
    void textsChanged();

private:
    bool m_hasBubble = false;
    QString m_lastLineId;
    Texts m_texts = choose(std::nullopt, std::nullopt);
};
