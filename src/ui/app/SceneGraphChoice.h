#pragma once

namespace ui {

// The window is drawn by Qt Quick's software renderer, which repaints only what changed: a running meeting
// changes a few small areas a second (the level meter, the newest line, the elapsed time), and the OpenGL
// renderer would draw the whole window for each of them, on the processor where the OpenGL driver is a software
// rasterizer, as on machines without a graphics driver. It also spares the start-up loading the OpenGL driver
// and compiling its shaders. The user's own QT_QUICK_BACKEND wins. Call before the first window is made.
void preferSoftwareSceneGraph();

} // namespace ui
