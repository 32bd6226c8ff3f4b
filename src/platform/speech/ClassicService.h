#pragma once

#include "core/AppError.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace platform::speech {

class RecognitionRequest;

// Whether the user lets this application use speech recognition; `authorized` is the only usable answer. The
// values are the platform's raw integers, which the log shows.
enum class AuthorizationStatus { notDetermined = 0, denied = 1, restricted = 2, authorized = 3 };

// One result of a recognition task: the text recognized so far and whether it is the last one of its utterance.
struct RecognitionResult {
    QString formattedString;
    bool isFinal = false;
};

// Called with a result or an error (a domain and an integer code), on a thread of the recognizer's choosing,
// never inside the call that started or cancelled the task.
using RecognitionHandler =
    std::function<void(std::optional<RecognitionResult> result, std::optional<core::PlatformError> error)>;

// The running recognition of one request.
class RecognitionTask {
public:
    virtual ~RecognitionTask() = default;
    // Stops recognizing; the handler gets nothing more (a call already under way may still finish). Never blocks.
    virtual void cancel() = 0;
};

// The recognizer of one locale. Its calls never block and never call a handler themselves.
class Recognizer {
public:
    virtual ~Recognizer() = default;
    virtual bool isAvailable() const = 0;
    virtual bool supportsOnDeviceRecognition() const = 0;
    // Starts recognizing the audio appended to `request`, reporting to `handler`.
    virtual std::shared_ptr<RecognitionTask> recognitionTask(std::shared_ptr<RecognitionRequest> request,
                                                             RecognitionHandler handler) = 0;
};

// The classic speech recognizer: an authorization and a recognizer per locale.
class ClassicService {
public:
    virtual ~ClassicService() = default;

    virtual QCoro::Task<AuthorizationStatus> requestAuthorization() = 0;
    // The recognizer for a locale identifier such as "en-US", or nullptr when this system has none for it.
    virtual std::shared_ptr<Recognizer> makeRecognizer(const QString &localeIdentifier) = 0;
};

} // namespace platform::speech
