#include "Gallery.h"

#include "ui/style/AppAppearance.h"

#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>

#include <cstdio>

namespace gallery {

namespace {

// An image counts as drawn when it holds more than one colour.
bool drawsSomething(const QImage &image)
{
    if (image.isNull())
        return false;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

} // namespace

Gallery::Gallery(QQmlEngine &engine, const QString &folder) : m_engine(engine), m_folder(folder)
{
    m_folder.mkpath(QStringLiteral("."));
}

void Gallery::render(const QString &name, const QUrl &source, const QVariantMap &properties, bool bothPalettes,
                     const Prepare &prepare)
{
    renderOnce(name, source, properties, prepare);
    if (!bothPalettes)
        return;
    const QPalette light = QGuiApplication::palette();
    // The palette the application gives itself when the desktop prefers dark.
    QGuiApplication::setPalette(ui::AppAppearance::darkPalette());
    renderOnce(name + QStringLiteral("-dark"), source, properties, prepare);
    QGuiApplication::setPalette(light);
}

void Gallery::renderOnce(const QString &name, const QUrl &source, const QVariantMap &properties,
                         const Prepare &prepare)
{
    QQuickView view(&m_engine, nullptr);
    view.setResizeMode(QQuickView::SizeViewToRootObject);
    view.setColor(Qt::transparent);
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
    save(name, drawn ? *drawn : static_cast<QQuickWindow &>(view));
}

void Gallery::save(const QString &name, QQuickWindow &window)
{
    QCoreApplication::processEvents();
    const QImage image = window.grabWindow();
    const QString path = m_folder.filePath(name + QStringLiteral(".png"));
    if (!drawsSomething(image) || !image.save(path)) {
        std::fprintf(stderr, "%s: nothing drawn or not written\n", qPrintable(name));
        m_failures << name;
        return;
    }
    ++m_written;
    std::printf("%s\n", qPrintable(path));
}

} // namespace gallery
