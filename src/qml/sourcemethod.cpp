/*
 * Scans an object's meta-object for a method and notes whether its first parameter is a QVariant.
 */
#include "qml/sourcemethod.h"

#include <QObject>
#include <QVariant>

SourceMethod findSourceMethod(const QObject *source, QByteArrayView name, int parameterCount)
{
    SourceMethod found;
    if (!source)
        return found;
    const QMetaObject *meta = source->metaObject();
    // Inherited methods have the lower indexes, so scanning on past a match lets a derived class's
    // redeclaration win.
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.parameterCount() == parameterCount && method.name() == name) {
            found.method = method;
            found.takesVariants = method.parameterMetaType(0) == QMetaType::fromType<QVariant>();
        }
    }
    return found;
}
