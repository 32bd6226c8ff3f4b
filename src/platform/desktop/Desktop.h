#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace platform {

// What the application asks of the desktop around it: the clipboard, the file manager and the browser.
// Main-thread calls; none of them waits for the outcome except openUrl's hand-over.
class Desktop {
public:
    virtual ~Desktop() = default;

    // Puts plain text on the clipboard.
    virtual void copyText(const QString &text) = 0;
    // Shows the file selected in the file manager; where that cannot be done, opens its folder. `done` (when
    // given) hears afterwards, on the main thread, whether either was done: false when nothing on this desktop
    // could show the file.
    virtual void revealFile(const QString &path, std::function<void(bool shown)> done) = 0;
    // Opens an address in the user's browser (or whatever handles its scheme). False when nothing took it.
    virtual bool openUrl(const QUrl &url) = 0;
};

} // namespace platform
