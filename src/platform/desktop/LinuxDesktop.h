#pragma once

#include "platform/desktop/Desktop.h"

namespace platform {

// The desktop on Linux: the clipboard of the running display, the freedesktop file manager interface
// (org.freedesktop.FileManager1.ShowItems on the session bus) with the folder opened as the fallback, and
// Qt's desktop services for addresses (xdg-open and the portal underneath).
class LinuxDesktop final : public Desktop {
public:
    void copyText(const QString &text) override;
    void revealFile(const QString &path, std::function<void(bool shown)> done) override;
    bool openUrl(const QUrl &url) override;
};

} // namespace platform
