/*
 * Turns the last two lines into three styled texts and signals only real differences. setLines
 * announces a new line's id first, then has choose build the texts, compares them with the stored
 * ones and replaces those before emitting textsChanged.
 */
#include "ui/panel/SubtitleOverlayModel.h"

#include "core/SafeText.h"

namespace {

SubtitleText styled(QString text, int pixelSize, int weight, bool secondary, int maximumLines,
                    double minimumScale = 1.0)
{
    return SubtitleText{core::SafeText::multiLine(text), pixelSize, weight, secondary, maximumLines, minimumScale};
}

} // namespace

SubtitleOverlayModel::Texts SubtitleOverlayModel::choose(const std::optional<SubtitleRow> &previous,
                                                         const std::optional<SubtitleRow> &last)
{
    const QString previousTranslation = previous ? previous->translation : QString();
    const QString translation = last ? last->translation : QString();
    const QString original = last ? last->original : QString();
    // Under a translation, its original; not when the translation is the line itself (English into English).
    const bool originalBelow = !translation.isEmpty() && translation != original;
    // Original "Hallo" with translation "Hello" shows "Hello" large and "Hallo" below; while the
    // translation is empty, "Hallo" is large and nothing stands below.
    return Texts{
        styled(previousTranslation, 17, QFont::Medium, true, 1),
        styled(translation.isEmpty() ? original : translation, 26, QFont::DemiBold, false, 2, 0.7),
        styled(originalBelow ? original : QString(), 15, QFont::Normal, true, 1),
    };
}

void SubtitleOverlayModel::setLines(const QList<SubtitleRow> &lines)
{
    std::optional<SubtitleRow> last;
    std::optional<SubtitleRow> previous;
    if (!lines.isEmpty())
        last = lines.last();
    if (lines.size() >= 2)
        previous = lines.at(lines.size() - 2);

    // No line gives an empty id, so clearing the lines is announced as a change too.
    const QString lastId = last ? last->id.toString(QUuid::WithoutBraces) : QString();
    if (lastId != m_lastLineId) {
        m_lastLineId = lastId;
        emit lastLineIdChanged();
    }
    const auto texts = choose(previous, last);
    // Compared apart from the texts, because a line whose texts are all empty looks the same as no
    // line.
    const bool hasBubble = last.has_value();
    if (texts == m_texts && hasBubble == m_hasBubble)
        return;
    m_texts = texts;
    m_hasBubble = hasBubble;
    emit textsChanged();
}
