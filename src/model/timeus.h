#pragma once

#include <QtGlobal>

namespace tovel {

// Every time inside the engine: a signed count of microseconds. At the QML boundary times cross as
// double seconds.
using TimeUs = qint64;

// Registers TimeUs for queued signal and slot arguments; safe to call more than once.
void registerTimeUsMetaType();

} // namespace tovel
