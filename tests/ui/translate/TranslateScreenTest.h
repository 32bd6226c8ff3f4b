/*
 * Puts a TranslateViewModel on the fakes of FakeTranslateScreenParts and gives tests short
 * builders for readiness items and transcript lines. A test prepares the fakes and settings first,
 * because show() already runs the first refresh, then acts on the screen and reads what the fakes
 * recorded in calls. Settings and clock belong to the fixture, so a second show() in one test
 * meets what the first one left behind.
 */
#pragma once

#include "core/MemorySettings.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"
#include "support/QtPrinters.h"
#include "ui/support/FakeTranslateScreenParts.h"
#include "ui/translate/TranslateViewModel.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace testing_support {

inline constexpr AppLanguage ja = AppLanguage::japanese;
inline constexpr AppLanguage en = AppLanguage::english;
inline constexpr AppLanguage zh = AppLanguage::chinese;
using Kind = ReadinessKind;
using State = ReadinessState;
using Phase = LiveMeeting::Phase;

inline MeetingReadiness::Item item(Kind kind, State state)
{
    return MeetingReadiness::Item{kind, state};
}

// The two requirements of Japanese to English, both in `state`.
inline QList<MeetingReadiness::Item> japaneseToEnglish(State speech, State translation)
{
    return {item(Kind::speech(ja), speech), item(Kind::translation(ja, en), translation)};
}

inline LiveMeeting::Line line(const QString &original, const QString &translation = {}, bool isFinal = true,
                                 bool isMine = false)
{
    // A new id on every call, so two lines with equal text still differ.
    return LiveMeeting::Line{QUuid::createUuid(), original, translation, isMine, isFinal, QDateTime()};
}

// The translate screen on fake parts, settings in memory, an English system and the manual clock. Its two list
// models are checked by Qt's model tester through every test.
class TranslateScreenTest : public ::testing::Test, protected FakeTranslateScreenParts {
protected:
    TranslateViewModel &show(platform::Capabilities capabilities = {})
    {
        // The testers watch the old screen's models, so they go before that screen is replaced.
        testers = {};
        screen = std::make_unique<TranslateViewModel>(
            parts(), TranslateViewModel::Environment{settings, &clock, QLocale(QStringLiteral("en_US")), capabilities});
        screen->appear();
        testers = {std::make_unique<QAbstractItemModelTester>(screen->transcript(), fatal),
                   std::make_unique<QAbstractItemModelTester>(screen->readinessCard(), fatal)};
        // Lets the work that appear() queued run, as far as a closed gate allows.
        drainEvents();
        return *screen;
    }

    void makeAllReady() { readiness.setItems(japaneseToEnglish(State::ready(), State::ready())); }

    // The calls other than the panel's.
    QStringList callsButThePanel() const
    {
        QStringList others = calls;
        others.removeIf([](const QString &call) { return call.startsWith(QLatin1String("panel")); });
        return others;
    }

    core::MemorySettings settings;
    ManualClock clock;
    std::unique_ptr<TranslateViewModel> screen;
    static constexpr auto fatal = QAbstractItemModelTester::FailureReportingMode::Fatal;
    // Declared after the screen and therefore destroyed before it, the order show() also keeps.
    std::array<std::unique_ptr<QAbstractItemModelTester>, 2> testers;
};

} // namespace testing_support
