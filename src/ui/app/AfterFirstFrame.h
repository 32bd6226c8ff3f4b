#pragma once

#include <functional>

class QObject;
class QQuickWindow;

namespace ui {

// Runs `action` once on `context`'s thread after `window` has put its first frame on the screen: for start-up
// work that the first screen does not show (the window icon, the first update check), so that it does not hold
// up that frame. Nothing runs when `context` is gone by then; a window that never draws never runs it.
void afterFirstFrame(QQuickWindow &window, QObject *context, std::function<void()> action);

} // namespace ui
