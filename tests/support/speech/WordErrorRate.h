#pragma once

#include <QString>
#include <QStringList>

namespace testing_support {

// The most a recognition test lets the lines of one sentence differ from it, as a word error rate. Chosen from
// measurements (bench_word_error_rate) on sentences the recognizer never saw: over a dozen sentences the
// application gets about 0.05 on festival's voices, as the recognizer's own command line does, and no single
// sentence came back worse than 0.28; with the audio garbled on its way to the recognizer (buffers played
// backwards, same length and loudness) sentences came back at 0.57 to 1.3.
constexpr double wordErrorLimit = 0.35;

// How far a recognized text is from the text that was spoken, counted in words: the fewest substitutions,
// deletions and insertions that turn the one into the other. Both texts are compared as lower-case words
// without punctuation ("Friday." and "friday" are the same word).
struct WordErrors {
    int edits = 0; // substitutions + deletions + insertions
    int words = 0; // words in the spoken text

    // edits / words: 0 for a perfect transcript; above 1 when the recognizer adds many words. A spoken text
    // without words gives 0 for an empty transcript and 1 otherwise.
    double rate() const;
    WordErrors &operator+=(const WordErrors &other);

    static WordErrors between(const QString &spoken, const QString &recognized);
};

// The words of a text as the comparison sees them.
QStringList comparableWords(const QString &text);

} // namespace testing_support
