#pragma once

#include "core/AppError.h"
#include "core/MemorySettings.h"
#include "core/TaskHandle.h"
#include "engine/log/AppLog.h"
#include "engine/translation/Translator.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"
#include "support/translation/FakeTranslationService.h"

#include <gtest/gtest.h>

#include <memory>

// A translator over the fake engine and a manual clock, and helpers that run calls as tasks the test can look at
// without waiting: a reply that nobody answers shows up as "pending" instead of hanging the test.
class TranslatorFixture : public ::testing::Test {
protected:
    using Fake = testing_support::FakeTranslationService;

    static constexpr AppLanguage ja = AppLanguage::japanese;
    static constexpr AppLanguage en = AppLanguage::english;
    static constexpr AppLanguage zh = AppLanguage::chinese;

    // What the test tore down (a host, the translator) cancels its tasks, and they end on the event loop: they end
    // here, while the clock and the fake engine they use still live, not in the next test or never.
    ~TranslatorFixture() override { testing_support::drainEvents(); }

    // Installed mode unless the platform lacks installed sessions or the switch is set.
    std::unique_ptr<Translator> makeTranslator(bool installedTranslation = true)
    {
        platform::Capabilities capabilities;
        capabilities.installedTranslation = installedTranslation;
        return std::make_unique<Translator>(fake, clock, &settings, capabilities);
    }
    std::unique_ptr<Translator> makeHostedTranslator() { return makeTranslator(false); }

    static core::TaskHandle<QString> startTranslation(Translator &translator, QString text, AppLanguage from,
                                                      AppLanguage to)
    {
        return core::spawn([&translator, text, from, to](core::CancelToken token) {
            return translator.translate(text, from, to, token);
        });
    }

    static core::TaskHandle<void> startPreparation(Translator &translator, AppLanguage from, AppLanguage to)
    {
        return core::spawn([&translator, from, to](core::CancelToken token) {
            return translator.prepare(from, to, token);
        });
    }

    // What a call has come to once the events have run: its translation, "done" for a finished preparation,
    // "error:<description>", or "pending".
    template<typename T>
    static QString outcome(const core::TaskHandle<T> &call)
    {
        testing_support::drainEvents();
        if (!call.isFinished())
            return QStringLiteral("pending");
        try {
            if constexpr (std::is_void_v<T>) {
                testing_support::await(joined(call));
                return QStringLiteral("done");
            } else {
                return testing_support::await(joined(call));
            }
        } catch (...) {
            return QStringLiteral("error:") + core::describe(std::current_exception());
        }
    }

    static QString translated(const QString &text, AppLanguage to) { return Fake::translationOf(text, to.languageIdentifier()); }

    static int logLinesContaining(const QString &part)
    {
        const auto lines = AppLog::shared().memoryLines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const QString &l) { return l.contains(part); }));
    }

    std::shared_ptr<Fake> fake = std::make_shared<Fake>();
    testing_support::ManualClock clock;
    core::MemorySettings settings;

private:
    template<typename T>
    static QCoro::Task<T> joined(core::TaskHandle<T> call)
    {
        co_return co_await call.join();
    }
};
