// Where a line cut in the middle of speech ends, given the decoder's segmentation of it: after the last word that
// ended before the cut; what follows goes to the next line.
#include "platform/speech/WordCut.h"

#include <gtest/gtest.h>

using platform::speech::WordCut;

TEST(WordCut, EndsTheLineAfterItsLastWholeWord)
{
    const struct {
        const char *what;
        std::vector<WordCut::Segment> segments;
        int keptWords, carriedFrom;
    } cases[] = {
        {"the cut goes through the last word: it begins the next line",
         {{"<s>", 0, 4}, {"buy", 5, 30}, {"new", 31, 60}, {"thin", 61, 99}}, 2, 61},
        {"a word that ends just before the cut counts as reaching it",
         {{"buy", 0, 30}, {"new", 31, 97}}, 1, 31},
        {"the cut falls in a pause: every word stays, the pause goes on",
         {{"buy", 0, 30}, {"new", 31, 60}, {"<sil>", 61, 99}}, 2, 61},
        {"noise between the last two words goes on with the last one",
         {{"buy", 0, 30}, {"[NOISE]", 31, 40}, {"the(2)", 41, 99}}, 1, 31},
        {"the line's only word is not taken from it", {{"<s>", 0, 9}, {"hello", 10, 99}}, 1, 100},
        {"nothing but silence: nothing to carry", {{"<s>", 0, 9}, {"<sil>", 10, 99}}, 0, 100},
        {"frames counted from the start of the stream",
         {{"<s>", 2000, 2004}, {"buy", 2005, 2030}, {"new", 2031, 2099}}, 1, 31},
    };
    for (const auto &c : cases) {
        const auto cut = WordCut::of(c.segments, 100);
        EXPECT_EQ(cut.keptWords, c.keptWords) << c.what;
        EXPECT_EQ(cut.carriedFrom, c.carriedFrom) << c.what;
    }
}
