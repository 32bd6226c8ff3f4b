#pragma once

class QQuickWindow;

namespace firstframe {

// The environment variable that turns the marks on.
inline constexpr char markVariable[] = "ORVINTA_FIRST_FRAME_MARK";

// When ORVINTA_FIRST_FRAME_MARK is set, writes to the standard error when `window` has shown its first frame:
//   "first-frame <CLOCK_MONOTONIC nanoseconds>", so a launcher can time the start-up to the first frame on the
//   clock it read before the launch;
//   "first-frame-shared-object <path>" for each shared object loaded at that moment (the program first);
//   "first-frame-threads <n>", the threads of the process at that moment;
// then, from the window's own thread once that frame is out, what the first screen is made of:
//   "first-screen-type <class> <n>" for each type of item in the window, "first-screen-objects <n>" (every object
//   under the window, items or not) and "first-screen-items <n>", the last line.
// Does nothing otherwise.
void markFirstFrame(QQuickWindow *window);

// When ORVINTA_FIRST_FRAME_MARK is set, writes "stage <name> <CLOCK_MONOTONIC nanoseconds>" to the standard error:
// the end of a stage of the start-up, for the start-up benchmark's breakdown. Does nothing otherwise.
void markStage(const char *name);

} // namespace firstframe
