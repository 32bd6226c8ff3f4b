#include "ui/app/AppEnvironment.h"

#include <QQmlEngine>

AppEnvironment::AppEnvironment(Parts parts, QObject *parent) : QObject(parent), m_parts(parts)
{
    // Objects that QML reaches through a property stay C++'s, whatever the garbage collector thinks of them.
    for (QObject *object : {static_cast<QObject *>(session()), static_cast<QObject *>(readiness()),
                            static_cast<QObject *>(account()), static_cast<QObject *>(sync()),
                            static_cast<QObject *>(updates()), static_cast<QObject *>(subtitles()),
                            static_cast<QObject *>(modelContext())})
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
}
