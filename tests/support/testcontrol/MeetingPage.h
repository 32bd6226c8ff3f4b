#pragma once

#include "support/testcontrol/AppUnderTest.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <chrono>

namespace testing_support {

// Clicks the History list's first row and waits until the meeting's page has come in: `pageItem` is shown and the
// sheet's pages have stopped moving (the sheet takes no clicks while a page slides in). When the page does not
// come, the failure says what the sheet was doing: where the click went and which item took its press, how many pages it holds,
// whether the row got chosen and the list was moving.
inline testing::AssertionResult openFirstMeetingPage(AppUnderTest &app, const QString &pageItem,
                                                     std::chrono::milliseconds patience)
{
    const QJsonObject click = app.request({{QStringLiteral("command"), QStringLiteral("click")},
                                           {QStringLiteral("object"), QStringLiteral("meetingRow.0")}});
    if (!click.value(QStringLiteral("ok")).toBool())
        return testing::AssertionFailure() << "no click: " << click.value(QStringLiteral("error")).toString().toStdString();
    const auto pageIn = [&] {
        return app.isShown(pageItem) && !app.read(QStringLiteral("stack"), QStringLiteral("busy")).toBool();
    };
    if (AppUnderTest::waitUntil(pageIn, patience))
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "the meeting's page did not come in: the press at " << click.value(QStringLiteral("x")).toDouble() << ","
           << click.value(QStringLiteral("y")).toDouble() << " of the sheet went to "
           << click.value(QStringLiteral("pressTakenBy")).toString().toStdString() << "; pages "
           << app.read(QStringLiteral("stack"), QStringLiteral("depth")).toInt() << ", busy "
           << app.read(QStringLiteral("stack"), QStringLiteral("busy")).toBool() << "; row chosen "
           << app.read(QStringLiteral("meetingRow.0"), QStringLiteral("chosen")).toBool() << "; list moving "
           << app.read(QStringLiteral("meetingList"), QStringLiteral("moving")).toBool() << "; "
           << pageItem.toStdString() << " shown " << app.isShown(pageItem);
}

} // namespace testing_support
