#pragma once

#include "support/speech/WordErrorRate.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace testing_support {

// A sentence played during a meeting and the lines it became: the meeting's lines [firstLine, endLine).
struct HeardSentence {
    QString spoken;
    qsizetype firstLine = 0;
    qsizetype endLine = 0;

    // Its lines out of all the meeting's lines, joined with spaces.
    QString recognized(const QStringList &lines) const;
};

// Checks each sentence against the lines it became (out of `lines`, the meeting's lines in order): at least one
// line, and a word error rate of at most `limit`. A failure names the sentence, what was recognized and the rate.
void expectUnderstood(const std::vector<HeardSentence> &heard, const QStringList &lines, double limit = wordErrorLimit);

} // namespace testing_support
