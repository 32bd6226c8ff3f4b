#pragma once

#include "support/testcontrol/AppUnderTest.h"

class QCommandLineParser;
class QString;

namespace testing_support {
class PulseAudioControl;
}

#include <chrono>

// The application's test build driven through its control channel to an English meeting on the computer's sound
// (what the default sink, "virt" of scripts/services, plays), for the benchmarks on the real application.
namespace MeetingInApp {

inline constexpr std::chrono::seconds patience{60};

// The option --app PATH: the test build to run, this tree's by default (another tree's, to compare a change with
// what it changed within one run).
void addAppOption(QCommandLineParser &parser);
QString appPath(const QCommandLineParser &parser);

// Starts the program and chooses English on both sides and the computer's sound; false when a step failed.
bool launchForComputerSound(testing_support::AppUnderTest &app);
// Presses Start and waits until the meeting listens.
bool start(testing_support::AppUnderTest &app);
// Presses Stop and waits until Start can be pressed again.
bool stop(testing_support::AppUnderTest &app);
// Plays `wav` into the computer's speakers ("virt") and waits until it has been played and has become at least
// one more transcript row, every row final.
bool say(testing_support::AppUnderTest &app, testing_support::PulseAudioControl &pulse, const QString &wav);
// Waits until the recognizer's thread ("speech-engine") has ended, after a meeting has stopped: it frees the
// decoder's memory on its way out.
bool waitForRecognizerEnd(testing_support::AppUnderTest &app);

// The transcript's rows, and whether its last one is final (true when there is none).
int rows(testing_support::AppUnderTest &app);
bool lastRowIsFinal(testing_support::AppUnderTest &app);

} // namespace MeetingInApp
