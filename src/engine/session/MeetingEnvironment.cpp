#include "engine/session/MeetingEnvironment.h"

#include "engine/audio/MicrophoneCapture.h"
#include "engine/audio/SystemAudioCapture.h"
#include "engine/speech/LiveTranscriber.h"

MeetingEnvironment MeetingEnvironment::system(SpeechEnvironment speech,
                                              std::shared_ptr<platform::translation::Service> translation)
{
    MeetingEnvironment environment;
    environment.makeCapture = [](AudioSource source) -> std::shared_ptr<AudioCapture> {
        if (source == AudioSource::microphone)
            return std::make_shared<MicrophoneCapture>();
        return std::make_shared<SystemAudioCapture>();
    };
    environment.makeTranscriber = [speech](AppLanguage language) { return std::make_shared<LiveTranscriber>(language, speech); };
    environment.translation = std::move(translation);
    environment.clock = speech.clock;
    environment.settings = speech.settings;
    environment.capabilities = speech.capabilities;
    return environment;
}
