#pragma once

#include "core/Settings.h"
#include "core/TaskHandle.h"
#include "engine/readiness/Readiness.h"
#include "support/EventLoop.h"
#include "support/speech/FakeSpeech.h"
#include "support/speech/LogWatch.h"
#include "support/translation/FakeTranslationService.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

inline void PrintTo(const ReadinessState &state, std::ostream *os)
{
    *os << state.text().toStdString();
}

inline void PrintTo(const ReadinessKind &kind, std::ostream *os)
{
    *os << kind.label().toStdString();
}

namespace testing_support {

inline constexpr AppLanguage ja = AppLanguage::japanese;
inline constexpr AppLanguage en = AppLanguage::english;
inline constexpr AppLanguage zh = AppLanguage::chinese;

using Kind = Readiness::Kind;
using State = Readiness::State;

// How many times a signal was emitted since the counter was made.
class SignalCount {
public:
    template<typename Signal>
    SignalCount(const Readiness &readiness, Signal signal)
    {
        QObject::connect(&readiness, signal, [this] { ++m_count; });
    }
    int operator()() const { return m_count; }

private:
    int m_count = 0;
};

// A Readiness on the fake speech services, the fake translation engine and the manual clock, with the
// settings of the test program (emptied of our keys at the end) and a watch on the "readiness" log lines.
class ReadinessTest : public ::testing::Test {
protected:
    enum class Classic { missing, unavailable, onServers, onDevice };
    enum class Model { supported, installed };

    ~ReadinessTest() override
    {
        drainEvents(); // what the test set going ends while the fakes and the clock still exist
        readiness.reset();
        core::Settings::standard().remove(QString::fromLatin1(Readiness::classicSpeechKey));
        core::Settings::standard().remove(QString::fromLatin1(SpeechEnvironment::forceClassicSpeechKey));
    }

    // `analyzerSystem`: whether the system offers the on-device analyzer.
    Readiness &make(bool analyzerSystem = true)
    {
        readiness = std::make_unique<Readiness>(translation, speech.environment(analyzerSystem), core::Settings::standard());
        return *readiness;
    }

    void scriptClassic(AppLanguage language, Classic classic)
    {
        if (classic == Classic::missing)
            speech.classic.removeRecognizer(language.speechLocaleIdentifier());
        else
            speech.classic.setRecognizer(language.speechLocaleIdentifier(),
                                         {classic != Classic::unavailable, classic == Classic::onDevice});
    }
    // The analyzer knows a model for the language, installed or not.
    void scriptModel(AppLanguage language, Model model)
    {
        speech.analyzer.setSupported(language.speechLocaleIdentifier(), language.speechLocaleIdentifier(),
                                     model == Model::installed);
    }
    void storeClassic(const QStringList &codes)
    {
        core::Settings::standard().setStringList(QString::fromLatin1(Readiness::classicSpeechKey), codes);
    }
    QJsonValue storedClassic() const
    {
        return core::Settings::standard().value(QString::fromLatin1(Readiness::classicSpeechKey));
    }
    void forceClassicSpeech() { core::Settings::standard().setBool(QString::fromLatin1(SpeechEnvironment::forceClassicSpeechKey), true); }

    // The installation requests that were started. (Checks ask for requests too, to learn whether a model is
    // installed, but never start them.)
    std::vector<std::shared_ptr<FakeInstallationRequest>> installations() const
    {
        std::vector<std::shared_ptr<FakeInstallationRequest>> started;
        for (const auto &request : speech.analyzer.installationRequests) {
            if (request->downloadCalls() > 0)
                started.push_back(request);
        }
        return started;
    }

    // The store's log lines since the test began, as "LEVEL message".
    QStringList logLines() const { return watch.lines(QStringLiteral("readiness")); }

    // Starts an entry of the store and lets it run until it waits or ends.
    core::TaskHandle<void> begin(std::function<QCoro::Task<void>()> entry)
    {
        auto handle = core::spawn([entry = std::move(entry)](core::CancelToken) { return entry(); });
        drainEvents();
        return handle;
    }

    FakeSpeech speech;
    std::shared_ptr<FakeTranslationService> translation = std::make_shared<FakeTranslationService>();
    LogWatch watch;
    std::unique_ptr<Readiness> readiness;
};

} // namespace testing_support
