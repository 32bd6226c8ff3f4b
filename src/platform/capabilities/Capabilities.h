#pragma once

namespace platform {

// What this system offers beyond the basics. The code asks these instead of checking an operating-system
// version: `speechAnalyzer` (the on-device analyzer with its model inventory) and `installedTranslation`
// (translation sessions for installed language pairs, without a host).
struct Capabilities {
    bool speechAnalyzer = true;
    bool installedTranslation = true;

    // The capabilities of this Linux build: both present.
    static Capabilities current() { return {}; }
};

} // namespace platform
