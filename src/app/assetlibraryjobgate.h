#pragma once

#include "app/assetlibrary.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>

// Shared by the library and its pool jobs: a job hands its result over under the lock, and the
// library closes the gate under the same lock before it goes, so no result is ever posted to a
// library that is gone (results already posted are dropped with the library's events).
struct AssetLibrary::JobGate {
    explicit JobGate(AssetLibrary *library) : library(library) {}

    void post(std::function<void(AssetLibrary *)> apply)
    {
        QMutexLocker lock(&mutex);
        if (!library)
            return;
        AssetLibrary *target = library;
        QMetaObject::invokeMethod(
            target, [target, apply = std::move(apply)] { apply(target); }, Qt::QueuedConnection);
    }

    void close()
    {
        QMutexLocker lock(&mutex);
        library = nullptr;
    }

    QMutex mutex;
    AssetLibrary *library;
};
