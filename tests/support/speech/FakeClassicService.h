#pragma once

#include "platform/speech/ClassicService.h"
#include "platform/speech/RecognitionRequest.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace testing_support {

// A recognition task that reports only what the test tells it to, on the test's thread.
class FakeRecognitionTask final : public platform::speech::RecognitionTask {
public:
    FakeRecognitionTask(std::shared_ptr<platform::speech::RecognitionRequest> request,
                        platform::speech::RecognitionHandler handler)
        : m_request(std::move(request)), m_handler(std::move(handler))
    {
    }

    void cancel() override { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }
    const std::shared_ptr<platform::speech::RecognitionRequest> &request() const { return m_request; }

    // Calls the handler as the recognizer would; also after cancel, as a callback already under way would.
    void sendResult(const QString &text, bool isFinal) { m_handler(platform::speech::RecognitionResult{text, isFinal}, std::nullopt); }
    void sendError(const QString &domain, int code) { m_handler(std::nullopt, core::PlatformError(domain, code, QStringLiteral("scripted"))); }
    // Calls the handler with neither a result nor an error.
    void sendNothing() { m_handler(std::nullopt, std::nullopt); }

private:
    std::shared_ptr<platform::speech::RecognitionRequest> m_request;
    platform::speech::RecognitionHandler m_handler;
    std::atomic<bool> m_cancelled{false};
};

// The classic recognizer as a test scripts it: the authorization answer, which locales have a recognizer and
// whether it is available and on-device; it keeps every task it starts.
class FakeClassicService final : public platform::speech::ClassicService {
public:
    struct RecognizerScript {
        bool available = true;
        bool onDevice = true;
    };

    FakeClassicService();

    void setAuthorization(platform::speech::AuthorizationStatus status);
    void setRecognizer(const QString &locale, RecognizerScript script);
    void removeRecognizer(const QString &locale);

    QCoro::Task<platform::speech::AuthorizationStatus> requestAuthorization() override;
    std::shared_ptr<platform::speech::Recognizer> makeRecognizer(const QString &localeIdentifier) override;

    // Every task started so far, oldest first.
    std::vector<std::shared_ptr<FakeRecognitionTask>> tasks() const;
    std::shared_ptr<FakeRecognitionTask> lastTask() const;
    int authorizationRequests() const;

private:
    struct State {
        mutable std::mutex mutex;
        platform::speech::AuthorizationStatus authorization = platform::speech::AuthorizationStatus::authorized;
        std::map<QString, RecognizerScript> recognizers;
        std::vector<std::shared_ptr<FakeRecognitionTask>> tasks;
        int authorizationRequests = 0;
    };
    std::shared_ptr<State> m_state;
};

} // namespace testing_support
