/*
 * Scores recognized text against spoken text by counting word edits. Both texts are first reduced
 * to lower-case words, so case and punctuation do not count as errors.
 */
#include "support/speech/WordErrorRate.h"

#include <algorithm>
#include <vector>

namespace testing_support {

QStringList comparableWords(const QString &text)
{
    QStringList words;
    QString word;
    for (const QChar c : text.toLower()) {
        // The apostrophe stays inside a word: "Don't stop!" gives "don't" and "stop".
        if (c.isLetterOrNumber() || c == QLatin1Char('\'')) {
            word.append(c);
        } else if (!word.isEmpty()) {
            words.append(word);
            word.clear();
        }
    }
    if (!word.isEmpty())
        words.append(word);
    return words;
}

double WordErrors::rate() const
{
    // With no spoken words there is nothing to divide by, so any recognized word counts as a full
    // error.
    if (words == 0)
        return edits == 0 ? 0.0 : 1.0;
    return static_cast<double>(edits) / words;
}

WordErrors &WordErrors::operator+=(const WordErrors &other)
{
    // Adding counts weights texts by length: 1 of 2 plus 0 of 8 gives 0.1, not the mean 0.25.
    edits += other.edits;
    words += other.words;
    return *this;
}

WordErrors WordErrors::between(const QString &spoken, const QString &recognized)
{
    const QStringList reference = comparableWords(spoken);
    const QStringList hypothesis = comparableWords(recognized);
    // Levenshtein distance over words, one row at a time.
    std::vector<int> previous(hypothesis.size() + 1);
    std::vector<int> current(hypothesis.size() + 1);
    for (qsizetype j = 0; j <= hypothesis.size(); ++j)
        previous[j] = static_cast<int>(j);
    for (qsizetype i = 1; i <= reference.size(); ++i) {
        current[0] = static_cast<int>(i);
        for (qsizetype j = 1; j <= hypothesis.size(); ++j) {
            const int substitution = previous[j - 1] + (reference[i - 1] == hypothesis[j - 1] ? 0 : 1);
            current[j] = std::min({substitution, previous[j] + 1, current[j - 1] + 1});
        }
        std::swap(previous, current);
    }
    // The swap leaves the last finished row in `previous`, which also holds when there are no
    // spoken words. "the cat sat" heard as "the cat" gives 1 edit over 3 words.
    return {previous[hypothesis.size()], static_cast<int>(reference.size())};
}

} // namespace testing_support
