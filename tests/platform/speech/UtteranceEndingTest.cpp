// Where utterances end, given the voice detector's verdicts in audio time: whole lines at sentence pauses, and lines
// of bounded length for a speaker who never pauses long.
#include "platform/speech/UtteranceEnding.h"

#include <gtest/gtest.h>

#include <vector>

using platform::speech::UtteranceEnding;

namespace {

constexpr double rate = 1000; // frames per second: one frame a millisecond
constexpr int step = 50;      // ms of audio per buffer
const UtteranceEnding::Limits limits{0.15, 0.3, 8.0, 15.0};

struct Stretch {
    int milliseconds;
    bool speech;
};

// Feeds the stretches buffer by buffer; the times (ms of audio) at which an utterance ended.
std::vector<int> endings(const std::vector<Stretch> &stretches)
{
    UtteranceEnding ending(limits, rate);
    std::vector<int> ends;
    int now = 0;
    for (const auto &stretch : stretches) {
        for (int fed = 0; fed < stretch.milliseconds; fed += step) {
            now += step;
            if (ending.feed(step, stretch.speech))
                ends.push_back(now);
        }
    }
    return ends;
}

// A speaker who pauses only briefly: `speech` ms of speech, then the detector's short-pause verdict for `pause`
// ms, again and again for `total` ms.
std::vector<Stretch> briefPauses(int speech, int pause, int total)
{
    std::vector<Stretch> stretches;
    for (int at = 0; at < total; at += speech + pause)
        stretches.insert(stretches.end(), {{speech, true}, {pause, false}});
    return stretches;
}

} // namespace

TEST(UtteranceEnding, EndsLinesWhereAListenerExpects)
{
    // The detector reports silence 150 ms into a pause, so a 300-ms sentence pause is heard 150 ms after that.
    const struct {
        const char *what;
        std::vector<Stretch> stretches;
        std::vector<int> ends;
    } cases[] = {
        {"silence alone makes no line", {{5000, false}}, {}},
        {"a sentence pause ends a short line", {{2000, true}, {1000, false}}, {2200}},
        {"a pause shorter than a sentence pause keeps the line", {{2000, true}, {100, false}, {2000, true}, {1000, false}},
         {4300}},
        {"a line past the bounded length ends at the first short pause", {{9000, true}, {50, false}, {1000, true}},
         {9050}},
        {"a short pause before the bounded length does not end it",
         {{7000, true}, {100, false}, {2000, true}, {50, false}}, {9150}},
        {"speech without a single pause is cut at the longest length", {{40000, true}}, {15000, 30000}},
        {"each of two sentences is a line", {{1500, true}, {400, false}, {1500, true}, {400, false}}, {1700, 3600}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(endings(c.stretches), c.ends) << c.what;
}

TEST(UtteranceEnding, ASpeakerWhoNeverPausesLongGetsBoundedLines)
{
    // Ten minutes of speech in 3-s phrases with 200-ms pauses (each heard as silence for its last 50 ms).
    const auto ends = endings(briefPauses(3000, 50, 600000));
    ASSERT_GE(ends.size(), 50u);
    int begin = 0;
    for (const int end : ends) {
        // A line ends at the first short pause past 8 s: it holds at most one 3-s phrase more.
        EXPECT_GE(end - begin, 8000);
        EXPECT_LE(end - begin, 8000 + 3050);
        begin = end;
    }
    EXPECT_GE(begin, 600000 - 11050) << "the last line before the end of the speech ended long before it";
}
