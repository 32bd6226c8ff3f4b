#pragma once

#include "platform/desktop/Desktop.h"

#include <QStringList>
#include <QUrl>

#include <functional>

namespace testing_support {

// A desktop that records what it was asked to do. openUrl and revealFile succeed unless told otherwise; openUrl
// tells the listener (a test's stand-in for the browser).
class FakeDesktop final : public platform::Desktop {
public:
    void copyText(const QString &text) override { copied.append(text); }
    void revealFile(const QString &path, std::function<void(bool shown)> done) override
    {
        revealed.append(path);
        if (done)
            done(reveals);
    }
    bool openUrl(const QUrl &url) override
    {
        opened.append(url);
        if (onOpen)
            onOpen(url);
        return opens;
    }

    QStringList copied;
    QStringList revealed;
    QList<QUrl> opened;
    bool opens = true;
    bool reveals = true; // whether a file manager (or a folder opener) shows what revealFile asks for
    std::function<void(const QUrl &)> onOpen;
};

} // namespace testing_support
