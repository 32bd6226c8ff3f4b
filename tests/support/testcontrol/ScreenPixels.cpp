#include "support/testcontrol/ScreenPixels.h"

#include "app/testcontrol/TextContrast.h"
#include "support/testcontrol/AppUnderTest.h"
#include "ui/style/Contrast.h"

#include <QDir>
#include <QJsonObject>
#include <QProcess>

#include <algorithm>

namespace testing_support::ScreenPixels {

QImage grabScreen()
{
    QProcess import;
    import.start(QStringLiteral("import"), {QStringLiteral("-silent"), QStringLiteral("-window"), QStringLiteral("root"),
                                            QStringLiteral("png:-")});
    if (!import.waitForFinished(30000) || import.exitStatus() != QProcess::NormalExit || import.exitCode() != 0)
        return {};
    return QImage::fromData(import.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
}

QRect areaOf(AppUnderTest &app, const QString &object, int margin)
{
    const QJsonObject found = app.find(object);
    if (!found.value(QStringLiteral("ok")).toBool() || !found.value(QStringLiteral("visible")).toBool())
        return {};
    // The place is in the application's units; the screen is grabbed in pixels, more of them on a scaled screen.
    const double scale = found.value(QStringLiteral("devicePixelRatio")).toDouble(1.0);
    const auto pixels = [&](const char *key) { return qRound(found.value(QLatin1String(key)).toDouble() * scale); };
    const QRect area(pixels("x"), pixels("y"), pixels("width"), pixels("height"));
    return area.adjusted(-margin, -margin, margin, margin);
}

namespace {

// The screen within `area` once it has stopped changing (a menu or a page still sliding in, a frame not yet
// drawn): two screenshots in a row agree. Each screenshot takes its own time; after `attempts` the last stands.
QImage settled(const QRect &area, int attempts = 30)
{
    QImage last = grabScreen().copy(area);
    for (int attempt = 1; attempt < attempts; ++attempt) {
        QImage next = grabScreen().copy(area);
        if (next == last)
            break;
        last = std::move(next);
    }
    return last;
}

} // namespace

QImage grab(AppUnderTest &app, const QString &object, int margin)
{
    // A window that has just been shown may not have drawn yet, and two screenshots of the screen under it agree:
    // the item's window draws a frame asked for now, after which the screen shows the item as it is.
    const QJsonObject redraw = app.request({{QStringLiteral("command"), QStringLiteral("redraw")},
                                            {QStringLiteral("object"), object}});
    if (!redraw.value(QStringLiteral("ok")).toBool())
        return {};
    const qint64 before = redraw.value(QStringLiteral("frames")).toInteger();
    if (!AppUnderTest::waitUntil(
            [&] { return app.find(object).value(QStringLiteral("frames")).toInteger() > before; }))
        return {};
    const QRect area = areaOf(app, object, margin);
    if (area.isEmpty())
        return {};
    return settled(area);
}

void keepScreen(const QString &name)
{
    const QString folder = qEnvironmentVariable("ORVINTA_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    const QImage screen = grabScreen();
    settled(screen.rect()).save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

QColor background(const QImage &image)
{
    return testcontrol::TextContrast::commonestColour(image, image.rect()).value_or(QColor(Qt::black));
}

double strongestContrast(const QImage &image)
{
    const QColor back = background(image);
    double strongest = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            strongest = std::max(strongest, ui::Contrast::ratio(QColor(image.pixel(x, y)), back));
    return strongest;
}

} // namespace testing_support::ScreenPixels
