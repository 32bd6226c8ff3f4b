#pragma once

class QQuickWindow;

namespace firstframe {

// The environment variable that turns the mark on.
inline constexpr char markVariable[] = "ORVINTA_FIRST_FRAME_MARK";

// When ORVINTA_FIRST_FRAME_MARK is set, writes one line to the standard error when `window` has shown its first
// frame: "first-frame <CLOCK_MONOTONIC nanoseconds>", so a launcher can time the start-up to the first frame on
// the clock it read before the launch. Does nothing otherwise.
void markFirstFrame(QQuickWindow *window);

} // namespace firstframe
