// The send button as the account sheet lays it out (in a window, so layouts are done as when drawn): beside the copy button in a centred row, and alone at the
// left of a form section. A failure text that appears under it moves neither button.
#include "FakeDiagnosticReports.h"

#include "services/api/CloudError.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"
#include "support/desktop/FakeDesktop.h"
#include "ui/support/QmlTestEngine.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace {

// One arrangement of the two buttons: a name for the failure trace and a whole QML document whose
// root is a window.
struct Layout {
    const char *what;
    const char *qml;
};

// Each root takes the reports as a required property, and the copy button is named here so that
// the test can find it. The two differ in what could push a button: the row is centred on its own
// width, the column is fixed at x 12 and lets the text grow to 396.
const Layout layouts[] = {
    {"a centred row", R"(
        import QtQuick
        import QtQuick.Layouts
        import Orvinta
        Window {
            id: root
            required property DiagnosticReports reports
            width: 420; height: 200; visible: true
            Item { anchors.fill: parent
            RowLayout {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 16
                DiagnosticsButton { objectName: "copy"; Layout.alignment: Qt.AlignTop; reports: root.reports }
                SendReportButton { Layout.alignment: Qt.AlignTop; reports: root.reports; maximumTextWidth: 180 }
            }
            }
        })"},
    {"a form section", R"(
        import QtQuick
        import Orvinta
        Window {
            id: root
            required property DiagnosticReports reports
            width: 420; height: 200; visible: true
            Item { anchors.fill: parent
            Column {
                x: 12
                DiagnosticsButton { objectName: "copy"; reports: root.reports }
                SendReportButton { reports: root.reports; maximumTextWidth: 396; failureAlignment: Qt.AlignLeft }
            }
            }
        })"},
};

} // namespace

TEST(SendReportButtonView, aFailureTextMovesNoButton)
{
    testing_support::FakeDesktop desktop;
    testing_support::ManualClock clock;
    testing_support::FakeDiagnosticReports reports(desktop, clock);
    // Stays set for the whole loop, so the press in either layout ends in the failure text.
    reports.failure = std::make_exception_ptr(CloudError::networkError());
    // Declared after the reports, so the engine and the windows made from it go first and QML
    // never outlives the object it points to.
    auto engine = testing_support::makeQmlEngine();
    for (const auto &layout : layouts) {
        SCOPED_TRACE(layout.what);
        QQmlComponent component(engine.get());
        component.setData(layout.qml, QUrl(QStringLiteral("qrc:/SendReportButtonViewTest.qml")));
        // A required property has to be given at creation; without it the component would not
        // create the window.
        std::unique_ptr<QObject> root(
            component.createWithInitialProperties({{QStringLiteral("reports"), QVariant::fromValue(&reports)}}));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        auto *send = root->findChild<QQuickItem *>(QStringLiteral("sendReport"));
        auto *copy = root->findChild<QQuickItem *>(QStringLiteral("copy"));
        auto *failure = root->findChild<QQuickItem *>(QStringLiteral("sendReportFailure"));
        ASSERT_TRUE(send && copy && failure);
        auto *window = send->window();
        ASSERT_NE(window, nullptr);
        // The window has to be exposed before the first positions are worth taking.
        ASSERT_TRUE(testing_support::runUntil([&] { return window->isExposed(); }));
        window->grabWindow(); // laid out as drawn
        // Scene positions, not positions in the parent, so a shift of the surrounding row or
        // column counts as well.
        const QPointF sendAt = send->mapToScene({}), copyAt = copy->mapToScene({});

        // Emits the button's signal directly, with no mouse event and no dependence on where the
        // button lies.
        QMetaObject::invokeMethod(send, "clicked");
        ASSERT_TRUE(testing_support::runUntil([&] { return failure->isVisible(); }));
        // Only a text wider than the button can test the centred row: if a 100 wide button grew to
        // 180 with its text, the row would start 40 further left.
        ASSERT_GT(failure->width(), send->width()) << "the failure text is narrower than the button";
        // Lays the window out again with the text visible; without it the positions compared could
        // be the old ones.
        window->grabWindow();
        EXPECT_EQ(send->mapToScene({}), sendAt);
        EXPECT_EQ(copy->mapToScene({}), copyAt);
    }
}
