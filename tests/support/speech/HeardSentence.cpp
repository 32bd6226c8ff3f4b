/*
 * Turns a sentence's line range back into text and checks that text against what was spoken, using
 * the word error rate.
 */
#include "support/speech/HeardSentence.h"

#include "support/speech/WordErrorRate.h"

#include <gtest/gtest.h>

namespace testing_support {

QString HeardSentence::recognized(const QStringList &lines) const
{
    if (firstLine < 0 || endLine > lines.size() || firstLine >= endLine)
        return {};
    return lines.mid(firstLine, endLine - firstLine).join(QLatin1Char(' '));
}

void expectUnderstood(const std::vector<HeardSentence> &heard, const QStringList &lines, double limit)
{
    for (const HeardSentence &sentence : heard) {
        const QString text = sentence.recognized(lines);
        const double rate = WordErrors::between(sentence.spoken, text).rate();
        EXPECT_LT(sentence.firstLine, sentence.endLine) << "no line for \"" << sentence.spoken.toStdString() << "\"";
        EXPECT_LE(rate, limit) << "spoken \"" << sentence.spoken.toStdString() << "\", recognized \""
                               << text.toStdString() << "\": word error rate " << rate;
    }
}

} // namespace testing_support
