#pragma once

#include <QString>
#include <QVariant>

#include <functional>

class QObject;

// The program's settings (the application's default QSettings) as every part of the program reads
// and writes them. The settings library writes under a lock file and waits for as long as another
// process holds it, which on the interface thread freezes the window; so a write here is kept in
// memory at once and goes to the file only while no other process holds the lock: tried at once,
// again on a timer for as long as the lock is held, and a last time as the application object goes.
// Reads see what is still kept back. Callable from any thread; the retries run on the application
// object's thread.
namespace SettingsStore {

QVariant value(const QString &key, const QVariant &fallback = QVariant());
void setValue(const QString &key, const QVariant &value);
void remove(const QString &key);

// Writes what is kept back unless another process holds the lock; true when nothing is kept back.
bool writeKeptBack();
bool keepsBack();
// Runs done once nothing is kept back (at once when nothing is), on context's thread, unless context
// is gone by then.
void whenWritten(QObject *context, std::function<void()> done);

} // namespace SettingsStore
