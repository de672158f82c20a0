#pragma once

#include <QByteArrayView>
#include <QMetaMethod>

class QObject;

// A method that a scene-graph item calls on the object feeding it, found by name and parameter
// count: the controller's methods are typed, a script object's take and give variants.
struct SourceMethod {
    QMetaMethod method;
    bool takesVariants = false;

    bool isValid() const { return method.isValid(); }
};

// The last method of `source` with that name and parameter count; invalid without one.
SourceMethod findSourceMethod(const QObject *source, QByteArrayView name, int parameterCount);
