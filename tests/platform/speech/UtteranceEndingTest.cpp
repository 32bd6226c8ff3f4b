// Where utterances end, given the voice detector's verdicts in audio time: lines of ordinary length at sentence
// pauses only, and lines of bounded length for a speaker who never pauses long.
#include "platform/speech/UtteranceEnding.h"

#include <gtest/gtest.h>

#include <vector>

using platform::speech::UtteranceEnding;

namespace {

constexpr double rate = 1000; // frames per second: one frame a millisecond
constexpr int step = 50;      // ms of audio per buffer
// Sentence pause 0.5 s; from 8 s a phrase pause of 0.3 s; from 12 s any pause; at most 15 s.
const UtteranceEnding::Limits limits{0.15, 0.5, 8.0, 0.3, 12.0, 15.0};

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
    // The detector reports silence 150 ms into a pause; a pause is measured from there on.
    const struct {
        const char *what;
        std::vector<Stretch> stretches;
        std::vector<int> ends;
    } cases[] = {
        {"silence alone makes no line", {{5000, false}}, {}},
        {"a sentence pause ends a short line", {{2000, true}, {1000, false}}, {2400}},
        {"a phrase pause does not end a short line", {{2000, true}, {300, false}, {2000, true}, {1000, false}},
         {4700}},
        {"each of two sentences is a line", {{1500, true}, {600, false}, {1500, true}, {600, false}}, {1900, 4000}},
        {"past the bounded length a phrase pause ends the line", {{9000, true}, {300, false}, {1000, true}}, {9200}},
        {"past the bounded length a shorter pause does not",
         {{9000, true}, {100, false}, {2000, true}, {1000, false}}, {11300}},
        {"past the long length any pause ends the line", {{12500, true}, {50, false}, {1000, true}}, {12550}},
        {"speech without a single pause is cut at the longest length", {{40000, true}}, {15000, 30000}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(endings(c.stretches), c.ends) << c.what;
}

TEST(UtteranceEnding, ASpeakerWhoNeverPausesLongGetsBoundedLines)
{
    // Ten minutes of speech in 3-s phrases, the pauses between them heard as silence for `pause` ms.
    const struct {
        int pause;
        int shortest, longest; // a line's length: it ends at the first pause that is enough past a length
    } cases[] = {
        {200, 8000, 8000 + 3200},   // phrase pauses, enough from 8 s on
        {50, 12000, 12000 + 3050},  // pauses the detector barely hears, enough from 12 s on
    };
    for (const auto &c : cases) {
        const auto ends = endings(briefPauses(3000, c.pause, 600000));
        ASSERT_GE(ends.size(), 40u) << c.pause;
        int begin = 0;
        for (const int end : ends) {
            EXPECT_GE(end - begin, c.shortest) << c.pause;
            EXPECT_LE(end - begin, c.longest) << c.pause;
            begin = end;
        }
        EXPECT_GE(begin, 600000 - c.longest) << "the last line ended long before the speech did";
    }
}

TEST(UtteranceEnding, TellsWhichLinesWereCutWhereTheSpeakerMayNotHavePaused)
{
    const struct {
        const char *what;
        std::vector<Stretch> stretches;
        bool withinSpeech;
    } cases[] = {
        {"at a sentence pause", {{2000, true}, {1000, false}}, false},
        {"past the bounded length at a phrase pause", {{9000, true}, {300, false}, {1000, true}}, false},
        {"past the long length at a pause the detector barely heard", {{12500, true}, {50, false}, {1000, true}}, true},
        {"at the longest length in speech", {{16000, true}}, true},
    };
    for (const auto &c : cases) {
        UtteranceEnding ending(limits, rate);
        bool ended = false;
        for (const auto &stretch : c.stretches) {
            for (int fed = 0; fed < stretch.milliseconds && !ended; fed += step)
                ended = ending.feed(step, stretch.speech);
        }
        ASSERT_TRUE(ended) << c.what;
        EXPECT_EQ(ending.endedWithinSpeech(), c.withinSpeech) << c.what;
    }
}
