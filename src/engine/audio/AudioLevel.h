#pragma once

#include "platform/audio/AudioBuffer.h"

// The display level of a buffer, 0...1: the root mean square of its first channel in decibels, mapped linearly
// from -50 dB (0) to -5 dB (1). A buffer without float samples or without frames has level 0. One pass over the
// first channel, no allocation; callable on any thread.
float audioLevel(const platform::audio::AudioBuffer &buffer);
