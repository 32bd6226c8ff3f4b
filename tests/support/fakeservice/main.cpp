// orvinta-fake-service: the fake of the application's service as a program, for running the application (or
// an end-to-end test) against it. Usage: orvinta-fake-service [--port N] [--expires-in SECONDS|none]
// Prints "listening on http://127.0.0.1:N" once it accepts connections, and each e-mail code it sends.
#include "FakeService.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A fake of the Orvinta service on 127.0.0.1."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("The port to listen on (default: a free one)."),
                      QStringLiteral("port"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("expires-in"),
                      QStringLiteral("Access-token lifetime in seconds, or none (default 3600)."),
                      QStringLiteral("seconds"), QStringLiteral("3600")});
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(QStringLiteral("port")).toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(stderr, "invalid port\n");
        return 2;
    }
    testing_support::FakeService service;
    const QString expiresIn = parser.value(QStringLiteral("expires-in"));
    service.accounts().setExpiresIn(expiresIn == QLatin1String("none") ? std::nullopt
                                                                       : std::optional(expiresIn.toDouble()));
    service.accounts().setCodeListener([](const QString &email, const QString &code) {
        std::printf("email code for %s: %s\n", qPrintable(email), qPrintable(code));
        std::fflush(stdout);
    });
    if (!service.listen(quint16(port))) {
        std::fprintf(stderr, "cannot listen on port %u\n", port);
        return 1;
    }
    std::printf("listening on %s\n", qPrintable(service.url().toString()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
