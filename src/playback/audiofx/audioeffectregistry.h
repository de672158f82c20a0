#pragma once

#include "playback/audiofx/chainprocessor.h"

#include <QString>
#include <QStringList>

#include <memory>

// The fixed, built-in registry of audio effect processor ids (lower case, compared exactly). Built
// once on first use and read-only afterwards, so it may be queried from any thread.
namespace tovel {

// A fresh, unprepared chain for the id, or null for an id that is not registered.
std::unique_ptr<ChainProcessor> createEffectChain(const QString &processorId);
bool hasEffectProcessor(const QString &processorId);
// Every registered id, sorted.
QStringList audioEffectProcessorIds();

} // namespace tovel
