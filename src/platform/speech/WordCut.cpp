#include "platform/speech/WordCut.h"

#include <algorithm>

namespace platform::speech {

bool WordCut::isWord(const QString &segmentWord)
{
    return !segmentWord.isEmpty() && !segmentWord.startsWith(QLatin1Char('<')) && !segmentWord.startsWith(QLatin1Char('['))
           && segmentWord != QLatin1String("(NULL)");
}

WordCut WordCut::of(const std::vector<Segment> &segments, int frames, int reach)
{
    std::vector<const Segment *> words;
    for (const auto &segment : segments) {
        if (isWord(segment.word))
            words.push_back(&segment);
    }
    if (words.empty())
        return {0, frames};
    const int origin = segments.front().startFrame;
    frames += origin;
    // What follows the last kept word goes on too, quiet or not: the decoder may have taken the next word's
    // first sounds for silence.
    const bool lastReachesCut = words.size() >= 2 && words.back()->endFrame >= frames - reach;
    const auto kept = words.size() - (lastReachesCut ? 1 : 0);
    return {static_cast<int>(kept), std::min(frames, words[kept - 1]->endFrame + 1) - origin};
}

} // namespace platform::speech
