#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QObject;
class QQuickWindow;

namespace ui {

// Keeps a window within the free area of its screen (the screen less the desktop's panels), as a laptop at a
// scale of 125-200 % needs: a window whose height does not fit is made as tall as the area allows, never less than
// its least size; a frame that stands partly off the area is moved onto it. Where not even the least size fits,
// the window keeps that size with its top (title bar) on the screen.
class WindowFit {
public:
    // Room kept for the window manager's frame while it is not known yet (before the window is first shown): a
    // title bar and thin borders.
    static constexpr QMargins frameAllowance{4, 32, 4, 4};

    // Where the content of a window at `content` (its least size `least`) stands once its frame, `frame` around
    // it, is within `area`. The size shrinks to the area (not below `least`); when `keepsPlace` the place moves
    // only as far as the frame must, else it is left as it is (the window manager chooses it).
    static QRect fitted(const QRect &content, const QSize &least, const QRect &area, const QMargins &frame,
                        bool keepsPlace);

    // Fits `window` into its screen's free area now, before it is shown (leaving its place to the window manager
    // unless `keepsPlace`), and again once its first frame is on the screen and the window manager's frame is
    // known. `context` ends the second fit when it goes away first.
    static void keepOnScreen(QQuickWindow &window, bool keepsPlace, QObject *context);
};

} // namespace ui
