/*
 * Builds the parts of a meeting from one speech environment and a translation engine, with
 * factories that make a new capture or recognizer per call.
 */
#include "engine/session/MeetingEnvironment.h"

#include "engine/audio/MicrophoneCapture.h"
#include "engine/audio/SystemAudioCapture.h"
#include "engine/speech/LiveTranscriber.h"

MeetingEnvironment MeetingEnvironment::system(SpeechEnvironment speech,
                                              std::shared_ptr<platform::translation::Service> translation)
{
    MeetingEnvironment environment;
    // Settled first, because the capture factory below dereferences this pointer.
    environment.clock = speech.clock ? speech.clock : &core::Clock::system();
    environment.makeCapture = [clock = environment.clock](AudioSource source) -> std::shared_ptr<AudioCapture> {
        if (source == AudioSource::microphone)
            return std::make_shared<MicrophoneCapture>(*clock);
        // Every source but the microphone lands here; MeetingSession splits "both" into single
        // sources before it asks.
        return std::make_shared<SystemAudioCapture>(*clock);
    };
    environment.makeTranscriber = [speech](AppLanguage language) { return std::make_shared<LiveTranscriber>(language, speech); };
    environment.translation = std::move(translation);
    environment.settings = speech.settings;
    environment.capabilities = speech.capabilities;
    return environment;
}
