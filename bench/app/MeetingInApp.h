#pragma once

#include "support/testcontrol/AppUnderTest.h"

#include <chrono>

// The application's test build driven through its control channel to an English meeting on the computer's sound
// (what the default sink, "virt" of scripts/services, plays), for the benchmarks on the real application.
namespace MeetingInApp {

inline constexpr std::chrono::seconds patience{60};

// Starts the program and chooses English on both sides and the computer's sound; false when a step failed.
bool launchForComputerSound(testing_support::AppUnderTest &app);
// Presses Start and waits until the meeting listens.
bool start(testing_support::AppUnderTest &app);
// Presses Stop and waits until Start can be pressed again.
bool stop(testing_support::AppUnderTest &app);

} // namespace MeetingInApp
