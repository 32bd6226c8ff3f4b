#pragma once

#include "platform/audio/AudioFormat.h"

namespace platform::speech {

// The audio the speech engine decodes: 16 kHz mono 16-bit.
inline audio::AudioFormat engineAudioFormat()
{
    return audio::AudioFormat::int16(16000, 1);
}

} // namespace platform::speech
