/*
 * Hands out recognizers that behave as a test scripted them and records each task they start. The
 * service and its recognizers share one State through a shared_ptr, and its mutex guards each
 * access made here. A test scripts a locale, the code under test makes a recognizer for it and
 * starts a task, and the test then fetches that task to send results through its handler.
 */
#include "support/speech/FakeClassicService.h"

namespace testing_support {

namespace {

class FakeRecognizer final : public platform::speech::Recognizer {
public:
    using AddTask = std::function<void(std::shared_ptr<FakeRecognitionTask>)>;
    FakeRecognizer(FakeClassicService::RecognizerScript script, AddTask addTask) : m_script(script), m_addTask(std::move(addTask)) {}

    bool isAvailable() const override { return m_script.available; }
    bool supportsOnDeviceRecognition() const override { return m_script.onDevice; }
    std::shared_ptr<platform::speech::RecognitionTask> recognitionTask(std::shared_ptr<platform::speech::RecognitionRequest> request,
                                                                       platform::speech::RecognitionHandler handler) override
    {
        // The task is recorded before it is returned, so lastTask already finds it when the caller
        // gets it.
        auto task = std::make_shared<FakeRecognitionTask>(std::move(request), std::move(handler));
        m_addTask(task);
        return task;
    }

private:
    FakeClassicService::RecognizerScript m_script;
    AddTask m_addTask;
};

} // namespace

FakeClassicService::FakeClassicService() : m_state(std::make_shared<State>()) {}

void FakeClassicService::setAuthorization(platform::speech::AuthorizationStatus status)
{
    std::lock_guard lock(m_state->mutex);
    m_state->authorization = status;
}

void FakeClassicService::setRecognizer(const QString &locale, RecognizerScript script)
{
    std::lock_guard lock(m_state->mutex);
    m_state->recognizers[locale] = script;
}

void FakeClassicService::removeRecognizer(const QString &locale)
{
    std::lock_guard lock(m_state->mutex);
    m_state->recognizers.erase(locale);
}

QCoro::Task<platform::speech::AuthorizationStatus> FakeClassicService::requestAuthorization()
{
    // Nothing is awaited while the lock is held, so the coroutine cannot suspend with the mutex
    // locked.
    std::lock_guard lock(m_state->mutex);
    ++m_state->authorizationRequests;
    co_return m_state->authorization;
}

std::shared_ptr<platform::speech::Recognizer> FakeClassicService::makeRecognizer(const QString &localeIdentifier)
{
    std::lock_guard lock(m_state->mutex);
    const auto it = m_state->recognizers.find(localeIdentifier);
    if (it == m_state->recognizers.end())
        return nullptr;
    // The recognizer gets a copy of the script, so a later setRecognizer or removeRecognizer
    // affects only recognizers made afterwards. The callback holds the state rather than the
    // service, and takes the lock itself because it runs later, from recognitionTask.
    return std::make_shared<FakeRecognizer>(it->second, [state = m_state](std::shared_ptr<FakeRecognitionTask> task) {
        std::lock_guard lock(state->mutex);
        state->tasks.push_back(std::move(task));
    });
}

std::vector<std::shared_ptr<FakeRecognitionTask>> FakeClassicService::tasks() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->tasks;
}

std::shared_ptr<FakeRecognitionTask> FakeClassicService::lastTask() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->tasks.empty() ? nullptr : m_state->tasks.back();
}

int FakeClassicService::authorizationRequests() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->authorizationRequests;
}

} // namespace testing_support
