// The screens take their stores and view-models in typed properties: given an object of another type, or none,
// making a screen is a load error that names the property, never a screen silently made around a null store.
#include "ui/translate/TranslateViewModel.h"

#include "ui/support/AccountSheetStores.h"
#include "ui/support/FakeTranslateScreenParts.h"
#include "ui/support/QmlTestEngine.h"

#include <QQmlComponent>

#include <gtest/gtest.h>

namespace {

TEST(TypedScreensTest, AScreenGivenAnObjectOfAnotherTypeOrNoneFailsToLoad)
{
    testing_support::AccountSheetStores sheet;
    AccountStore &account = sheet.account;
    CloudSync &sync = sheet.sync;
    testing_support::FakeDiagnosticReports &reports = sheet.reports;
    testing_support::FakeTranslateScreenParts parts;
    TranslateViewModel screen(parts.parts(), {sheet.settings, &sheet.bench.clock, QLocale(QStringLiteral("en_US"))});
    QObject stranger;

    const auto object = [](auto *pointer) { return QVariant::fromValue(pointer); };
    const struct {
        const char *file;
        QVariantMap properties;
        const char *refused; // the property the load error names; null: the screen is made
    } cases[] = {
        {"account/AccountView.qml",
         {{"account", object(&account)}, {"sync", object(&sync)}, {"reports", object(&reports)}},
         nullptr},
        {"account/AccountView.qml",
         {{"account", object(&sync)}, {"sync", object(&sync)}, {"reports", object(&reports)}},
         "account"},
        {"account/AccountView.qml", {{"account", object(&account)}, {"reports", object(&reports)}}, "sync"},
        {"translate/TranslateView.qml", {{"model", object(&screen)}, {"reports", object(&reports)}}, nullptr},
        {"translate/TranslateView.qml", {{"model", object(&stranger)}, {"reports", object(&reports)}}, "model"},
        {"translate/TranslateView.qml", {{"model", object(&parts.meeting)}}, "model"},
    };
    auto engine = testing_support::makeQmlEngine();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        SCOPED_TRACE(QStringList(c.properties.keys()).join(',').toStdString());
        QQmlComponent component(engine.get(), QUrl(QStringLiteral("qrc:/Orvinta/qml/") + QString::fromLatin1(c.file)));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        std::unique_ptr<QObject> view(component.createWithInitialProperties(c.properties));
        const QString errors = component.errorString();
        if (!c.refused) {
            EXPECT_TRUE(view && errors.isEmpty()) << errors.toStdString();
            continue;
        }
        EXPECT_FALSE(errors.isEmpty());
        EXPECT_TRUE(errors.contains(QLatin1String(c.refused))) << errors.toStdString();
    }
}

} // namespace
