#pragma once

#include <QString>

#include <vector>

namespace platform::speech {

// Where a line cut in the middle of speech ends: after its last whole word. The decoder's segmentation of the cut
// utterance says where each word it heard begins and ends (in frames of 10 ms); the last word, when it reaches
// the cut, was still being spoken there and may have been heard as another word or two. So the line keeps the
// words before it, and whatever followed the last kept word (that word, any quiet, or the first sounds of a word
// the decoder took for quiet) is decoded again at the start of the next line.
struct WordCut {
    struct Segment {
        QString word; // as the decoder names it: fillers in <> or [], alternative pronunciations with "(2)"
        int startFrame = 0;
        int endFrame = 0; // the last frame, inclusive
    };

    int keptWords = 0;      // words of the utterance's text that stay in its line
    int carriedFrom = 0;    // the first frame that goes to the next utterance; = `frames` when none does

    // The cut of an utterance of `frames` frames with these segments (in time order). The segments may count
    // frames from any origin (the decoder counts from the start of its stream): the first one begins with the
    // utterance; the cut counts from there. A word reaches the cut when it ends in its last `reach` frames. The line keeps at least one word: a single word that long is not split.
    static WordCut of(const std::vector<Segment> &segments, int frames, int reach = 3);

    // Whether a segment is a word of the text, not silence or noise.
    static bool isWord(const QString &segmentWord);
};

} // namespace platform::speech
