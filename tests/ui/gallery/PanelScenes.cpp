// Scenes of the floating subtitle panel: its bubble with no, one and two lines, over another application.
// (The panel window itself is transparent around the bubble, which an offscreen grab cannot show.)
#include "Gallery.h"
#include "Scenes.h"

#include "ui/panel/SubtitleOverlayModel.h"

#include "ui/style/TextFit.h"

#include <cstdio>

namespace gallery {

namespace {

SubtitleRow row(const QString &original, const QString &translation = {}, bool isFinal = true)
{
    return SubtitleRow{QUuid::createUuid(), original, translation, false, isFinal};
}

// Too long for two lines at full size, short enough for two lines at a smaller one.
const QString longTranslation = QStringLiteral(
    "So the plan is to ship the first version to our pilot customers at the end of next month, then listen.");
// Too long for two lines even at the smallest size: its end is shown after "…".
const QString veryLongTranslation = longTranslation + QStringLiteral(
    " If anything blocks the pilot we move the date, but only after we have talked to every customer on the "
    "list and agreed with them on what comes next.");

} // namespace

void addPanelScenes(Gallery &gallery)
{
    struct Scene {
        const char *name;
        QList<SubtitleRow> lines;
    };
    const Scene scenes[] = {
        {"panel-empty", {}},
        {"panel-one-line-untranslated", {row(QStringLiteral("はじめまして、田中です。"), {}, false)}},
        {"panel-one-line", {row(QStringLiteral("はじめまして、田中です。"), QStringLiteral("Nice to meet you, I'm Tanaka."))}},
        {"panel-two-lines",
         {row(QStringLiteral("はじめまして、田中です。"), QStringLiteral("Nice to meet you, I'm Tanaka.")),
          row(QStringLiteral("今日はよろしくお願いします。"), QStringLiteral("Thank you for your time today."))}},
        {"panel-two-lines-previous-untranslated",
         {row(QStringLiteral("はじめまして、田中です。")),
          row(QStringLiteral("今日はよろしくお願いします。"), QStringLiteral("Thank you for your time today."))}},
        {"panel-long-line-shrinks",
         {row(QStringLiteral("来月末に最初の版をパイロット顧客に出します。"), longTranslation)}},
        {"panel-very-long-line-cut",
         {row(QStringLiteral("来月末に最初の版をパイロット顧客に出します。"), veryLongTranslation)}},
    };
    // A minute of speech still being spoken as one line, before and after its translation arrives.
    QString monologue;
    for (int i = 1; i <= 12; ++i)
        monologue += QStringLiteral("Then in week %1 we look at the numbers again and decide what to change. ").arg(i);
    monologue += QStringLiteral("And these are the words being said right now");
    const Scene spoken[] = {
        {"panel-long-line-being-spoken", {row(QStringLiteral("Good morning, everyone.")), row(monologue, {}, false)}},
        {"panel-long-line-being-spoken-translated",
         {row(QStringLiteral("Good morning, everyone."), QStringLiteral("Good morning, everyone.")),
          row(monologue, monologue, false)}},
    };
    for (const auto &scene : spoken) {
        SubtitleOverlayModel overlay;
        overlay.setLines(scene.lines);
        gallery.render(QString::fromLatin1(scene.name), QUrl(QStringLiteral("qrc:/gallery/PanelOnDesktop.qml")),
                       {{QStringLiteral("overlay"), QVariant::fromValue(&overlay)}}, true);
    }
    for (const auto &scene : scenes) {
        SubtitleOverlayModel overlay;
        overlay.setLines(scene.lines);
        gallery.render(QString::fromLatin1(scene.name), QUrl(QStringLiteral("qrc:/gallery/PanelOnDesktop.qml")),
                       {{QStringLiteral("overlay"), QVariant::fromValue(&overlay)}});
        // For the person looking: the size the large text was drawn at (the bubble's text width is 688 px).
        QFont font;
        font.setPixelSize(overlay.latest().pixelSize);
        font.setWeight(static_cast<QFont::Weight>(overlay.latest().weight));
        std::printf("  large text at %d px\n", ui::TextFit::pixelSize(overlay.latest().text, font, 688, 2, 0.7));
    }
}

} // namespace gallery
