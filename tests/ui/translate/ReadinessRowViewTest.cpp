// The setup card's rows as drawn: a requirement that is being checked, or downloaded without a known share, shows
// a progress indicator a person can see at the row's right end.
#include "support/EventLoop.h"
#include "ui/support/FakeTranslateScreenParts.h"
#include "ui/translate/ReadinessCardModel.h"
#include "ui/support/QmlTestEngine.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace {

using Kind = ReadinessKind;
using State = ReadinessState;

// The pixels in `area` of `image` that differ clearly from the area's top left pixel (the card behind).
int drawnPixels(const QImage &image, const QRect &area)
{
    const QColor behind = image.pixelColor(area.topLeft());
    int drawn = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - behind.red()) + std::abs(c.green() - behind.green()) +
                    std::abs(c.blue() - behind.blue()) > 60)
                ++drawn;
        }
    }
    return drawn;
}

// The item named `name` among the items drawn under `item`.
QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

TEST(ReadinessRowView, checkingAndDownloadingWithoutAShareShowAVisibleIndicator)
{
    QStringList calls;
    testing_support::FakeMeetingReadiness readiness(calls);
    readiness.setItems({MeetingReadiness::Item{Kind::speech(AppLanguage::japanese), State::checking()},
                        MeetingReadiness::Item{Kind::translation(AppLanguage::japanese, AppLanguage::english),
                                               State::downloading()}});
    ReadinessCardModel card(readiness);
    auto engine = testing_support::makeQmlEngine();
    QQmlComponent component(engine.get());
    component.setData(R"qml(
        import QtQuick
        import Orvinta
        Window {
            id: root
            required property ReadinessCardModel card
            width: 460; height: 300; visible: true
            color: Theme.windowBackground
            ReadinessCard { objectName: "card"; x: 16; y: 16; width: 428; card: root.card }
        })qml", QUrl(QStringLiteral("qrc:/ReadinessRowViewTest.qml")));
    std::unique_ptr<QObject> root(component.createWithInitialProperties(
        {{QStringLiteral("card"), QVariant::fromValue(&card)}}));
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    ASSERT_TRUE(window && testing_support::runUntil([&] { return window->isExposed(); }));
    window->grabWindow();
    const QImage image = window->grabWindow();

    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        auto *title = findItem(window->contentItem(), QStringLiteral("readinessTitle.%1").arg(row));
        auto *rowItem = title ? title->parentItem()->parentItem() : nullptr;
        ASSERT_NE(rowItem, nullptr);
        // The row's right end, where its accessory stands.
        const QRectF inScene = rowItem->mapRectToScene(QRectF(0, 0, rowItem->width(), rowItem->height()));
        const QRect accessory = QRectF(inScene.right() - 30, inScene.top() + 2, 30, inScene.height() - 4)
                                    .toAlignedRect()
                                    .intersected(image.rect());
        // A 16-pixel ring, drawn in part: well over the few pixels of a dot.
        EXPECT_GE(drawnPixels(image, accessory), 30);
    }
}
