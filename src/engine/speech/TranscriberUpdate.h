#pragma once

#include "core/AsyncStream.h"

#include <QString>

// One recognition result of a speech back end: the text of the current utterance and whether it is the line's
// last one.
struct TranscriberUpdate {
    QString text;
    bool isFinal = false;
    bool operator==(const TranscriberUpdate &) const = default;
};

// Partial and final updates in order; ends normally after stop or with the error the back end gave up with.
using TranscriberStream = core::AsyncStream<TranscriberUpdate>;
