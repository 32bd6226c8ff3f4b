#pragma once

namespace gallery {

class Gallery;

// Each area of the application adds its scenes here.
void addStyleScenes(Gallery &gallery);
void addPanelScenes(Gallery &gallery);
void addRootScenes(Gallery &gallery);
void addTranslateScenes(Gallery &gallery);
void addDiagnosticsScenes(Gallery &gallery);
void addAccountScenes(Gallery &gallery);
void addHistoryScenes(Gallery &gallery);

} // namespace gallery
