#pragma once

namespace gallery {

class Gallery;

// Each area of the application adds its scenes here.
void addStyleScenes(Gallery &gallery);
void addPanelScenes(Gallery &gallery);
void addHistoryScenes(Gallery &gallery);

} // namespace gallery
