// Scenes of the diagnostics buttons: both in every state of their labels, and the copy button as the error
// banner draws it (its symbol alone); the message that says where the log file is when none could show it.
#include "Gallery.h"
#include "Scenes.h"

#include "core/Clock.h"
#include "services/api/CloudError.h"

#include "support/desktop/FakeDesktop.h"
#include "ui/diagnostics/FakeDiagnosticReports.h"

#include <QQuickItem>

namespace gallery {

void addDiagnosticsScenes(Gallery &gallery)
{
    testing_support::FakeDesktop desktop;
    core::Clock &clock = core::Clock::system(); // no time passes while a scene is drawn
    testing_support::FakeDiagnosticReports sending(desktop, clock);
    sending.sendGate.emplace();
    testing_support::FakeDiagnosticReports sent(desktop, clock);
    testing_support::FakeDiagnosticReports failing(desktop, clock);
    failing.failure = std::make_exception_ptr(CloudError::networkError());

    gallery.render(QStringLiteral("diagnostics-buttons"), QUrl(QStringLiteral("qrc:/gallery/DiagnosticsButtons.qml")),
                   {{QStringLiteral("sending"), QVariant::fromValue(&sending)},
                    {QStringLiteral("sent"), QVariant::fromValue(&sent)},
                    {QStringLiteral("failing"), QVariant::fromValue(&failing)}},
                   true);
    gallery.render(QStringLiteral("log-file-dialog"), QUrl(QStringLiteral("qrc:/gallery/LogFileDialogScene.qml")), {},
                   true, [](QQuickItem &root) { QMetaObject::invokeMethod(&root, "showMessage"); });
}

} // namespace gallery
