/*
 * Draws QML scenes one at a time in a fresh view and turns each window into a picture. Every call
 * to render sends the scene through renderOnce three times: it loads the scene, lets the caller
 * prepare it and hands the window to save. The application-wide palette is swapped between the
 * passes and put back after the last one. Contrast is measured in each pass that loads, but a file
 * is written only when the pass is to be kept. Failures, shortfalls and the count of pictures add
 * up across calls.
 */
#include "Gallery.h"

#include "app/testcontrol/TextContrast.h"
#include "ui/style/AppAppearance.h"

#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QSettings>

#include <cstdio>

namespace gallery {

namespace {

// An image counts as drawn when it holds more than one colour.
bool drawsSomething(const QImage &image)
{
    if (image.isNull())
        return false;
    const QRgb first = image.pixel(0, 0);
    // Samples every third pixel both ways, so a difference that lies only between the samples goes
    // unseen.
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

// The palette of a qt6ct colour scheme file: its active, inactive and disabled colours, each a list of the
// palette's roles in Qt's order.
QPalette qt6ctPalette(const QString &path)
{
    QSettings scheme(path, QSettings::IniFormat);
    QPalette palette;
    const std::pair<const char *, QPalette::ColorGroup> groups[] = {
        {"ColorScheme/active_colors", QPalette::Active},
        {"ColorScheme/inactive_colors", QPalette::Inactive},
        {"ColorScheme/disabled_colors", QPalette::Disabled}};
    for (const auto &[key, group] : groups) {
        const QStringList colours = scheme.value(QString::fromLatin1(key)).toStringList();
        // A short list leaves the remaining roles as they were made, and entries past the last
        // role are ignored. A missing file or key gives an empty list and changes nothing.
        for (int role = 0; role < colours.size() && role < QPalette::NColorRoles; ++role)
            palette.setColor(group, QPalette::ColorRole(role), QColor(colours.at(role).trimmed()));
    }
    return palette;
}

} // namespace

Gallery::Gallery(QQmlEngine &engine, const QString &folder) : m_engine(engine), m_folder(folder)
{
    m_folder.mkpath(QStringLiteral("."));
}

void Gallery::render(const QString &name, const QUrl &source, const QVariantMap &properties, bool bothPalettes,
                     const Prepare &prepare)
{
    // `prepare` runs again in each of the three passes, so what it changes outside the view, such
    // as a model or a clock, carries over into the next pass.
    renderOnce(name, source, properties, prepare, true);
    const QPalette light = QGuiApplication::palette();
    // The palette the application gives itself when the desktop prefers dark, and a dark desktop's own.
    QGuiApplication::setPalette(ui::AppAppearance::darkPalette());
    renderOnce(name + QStringLiteral("-dark"), source, properties, prepare, bothPalettes);
    QGuiApplication::setPalette(qt6ctPalette(QStringLiteral("/usr/share/qt6ct/colors/darker.conf")));
    renderOnce(name + QStringLiteral("-darker"), source, properties, prepare, bothPalettes);
    QGuiApplication::setPalette(light);
}

void Gallery::renderOnce(const QString &name, const QUrl &source, const QVariantMap &properties,
                         const Prepare &prepare, bool keep)
{
    QQuickView view(&m_engine, nullptr);
    view.setResizeMode(QQuickView::SizeViewToRootObject);
    view.setColor(Qt::transparent);
    // Has to come before setSource, which creates the root object with these values.
    view.setInitialProperties(properties);
    view.setSource(source);
    if (view.status() != QQuickView::Ready || !view.rootObject()) {
        for (const auto &error : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        m_failures << name;
        return;
    }
    view.show();
    if (prepare)
        prepare(*view.rootObject());
    // A scene that opens a window of its own (a dialog) names it as the one to draw.
    auto *drawn = qobject_cast<QQuickWindow *>(view.rootObject()->property("drawnWindow").value<QObject *>());
    save(name, drawn ? *drawn : static_cast<QQuickWindow &>(view), keep);
}

void Gallery::save(const QString &name, QQuickWindow &window, bool keep)
{
    QCoreApplication::processEvents();
    const QImage image = window.grabWindow();
    // Measured before the check of `keep`, so a dark pass whose picture is dropped still reports
    // its weak texts.
    for (const auto &text : testcontrol::TextContrast::measure(window, image)) {
        if (text.fallsShort())
            m_shortfalls << name + QStringLiteral(": ") + text.describe();
    }
    if (!keep)
        return;
    const QString path = m_folder.filePath(name + QStringLiteral(".png"));
    // A null image from a failed grab also ends here, since drawsSomething() answers false for it.
    if (!drawsSomething(image) || !image.save(path)) {
        std::fprintf(stderr, "%s: nothing drawn or not written\n", qPrintable(name));
        m_failures << name;
        return;
    }
    ++m_written;
    std::printf("%s\n", qPrintable(path));
}

} // namespace gallery
