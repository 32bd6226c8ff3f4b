#include "ui/app/WindowFit.h"

#include "ui/app/AfterFirstFrame.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QScreen>

#include <algorithm>

namespace ui {

namespace {

// `length` within [least, room], `least` winning when the room is smaller.
int shrunk(int length, int least, int room)
{
    return std::max(least, std::min(length, room));
}

// The start of a span of `length` moved into [from, to): as little as it must, its start on the area when it is
// longer than the area.
int within(int start, int length, int from, int to)
{
    return std::max(from, std::min(start, to - length));
}

QScreen *screenOf(const QWindow &window)
{
    if (QScreen *screen = QGuiApplication::screenAt(window.geometry().center()))
        return screen;
    return window.screen() ? window.screen() : QGuiApplication::primaryScreen();
}

void fit(QWindow &window, const QMargins &frame, bool keepsPlace)
{
    const QScreen *screen = screenOf(window);
    if (!screen)
        return;
    const QRect content = WindowFit::fitted(window.geometry(), window.minimumSize(), screen->availableGeometry(),
                                            frame, keepsPlace);
    if (content.size() != window.size())
        window.resize(content.size());
    if (keepsPlace && content.topLeft() != window.position())
        window.setPosition(content.topLeft());
}

} // namespace

QRect WindowFit::fitted(const QRect &content, const QSize &least, const QRect &area, const QMargins &frame,
                        bool keepsPlace)
{
    const QSize size(shrunk(content.width(), least.width(), area.width() - frame.left() - frame.right()),
                     shrunk(content.height(), least.height(), area.height() - frame.top() - frame.bottom()));
    if (!keepsPlace)
        return QRect(content.topLeft(), size);
    const int frameWidth = size.width() + frame.left() + frame.right();
    const int frameHeight = size.height() + frame.top() + frame.bottom();
    const int x = within(content.x() - frame.left(), frameWidth, area.left(), area.left() + area.width());
    const int y = within(content.y() - frame.top(), frameHeight, area.top(), area.top() + area.height());
    return QRect(QPoint(x + frame.left(), y + frame.top()), size);
}

void WindowFit::keepOnScreen(QQuickWindow &window, bool keepsPlace, QObject *context)
{
    fit(window, frameAllowance, keepsPlace);
    // Once shown, the window manager has framed the window and placed it: its frame is known, and a frame that
    // stands off the area is moved onto it.
    afterFirstFrame(window, context, [window = QPointer<QQuickWindow>(&window)] {
        if (!window)
            return;
        const QRect area = screenOf(*window)->availableGeometry();
        if (!area.contains(window->frameGeometry()))
            fit(*window, window->frameMargins(), true);
    });
}

} // namespace ui
