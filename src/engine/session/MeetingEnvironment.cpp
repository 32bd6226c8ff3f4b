#include "engine/session/MeetingEnvironment.h"

#include "engine/audio/MicrophoneCapture.h"
#include "engine/audio/SystemAudioCapture.h"
#include "engine/speech/LiveTranscriber.h"
#include "platform/translation/LinuxService.h"

MeetingEnvironment MeetingEnvironment::standard()
{
    MeetingEnvironment environment;
    environment.clock = &core::Clock::system();
    environment.makeCapture = [clock = environment.clock](AudioSource source) -> std::shared_ptr<AudioCapture> {
        if (source == AudioSource::microphone)
            return std::make_shared<MicrophoneCapture>(*clock);
        return std::make_shared<SystemAudioCapture>(*clock);
    };
    environment.makeTranscriber = [](AppLanguage language) { return std::make_shared<LiveTranscriber>(language); };
    environment.translation = std::make_shared<platform::translation::LinuxService>();
    return environment;
}
