/*
 * Maps processor ids to the functions that fill a chain, in one table that creating, checking and
 * listing all read. An id is thereby known to hasEffectProcessor() exactly when
 * createEffectChain() has a builder for it.
 */
#include "playback/audiofx/audioeffectregistry.h"

#include "playback/audiofx/audioeffectbuilders.h"

#include <QHash>

#include <functional>

namespace tovel {

namespace {

using Builder = std::function<void(ChainProcessor &)>;

const QHash<QString, Builder> &audioEffectBuilders()
{
    using namespace audiofx;
    // Local to the function, so the first caller builds it and threads arriving meanwhile wait. A
    // Builder takes just the chain; buildBitCrush() also needs a mode, hence the two entries that
    // store what makeBitCrushBuilder() returns for theirs.
    static const QHash<QString, Builder> builders = {
        {QStringLiteral("eq3"), buildEq3},
        {QStringLiteral("compressor"), buildCompressor},
        {QStringLiteral("tape"), buildTape},
        {QStringLiteral("limiter"), buildLimiter},
        {QStringLiteral("gate"), buildGate},
        {QStringLiteral("deesser"), buildDeEsser},
        {QStringLiteral("leveler"), buildLeveler},
        {QStringLiteral("pitch"), buildPitch},
        {QStringLiteral("darklord"), buildDarkLord},
        {QStringLiteral("tremolo"), buildTremolo},
        {QStringLiteral("vibrato"), buildVibrato},
        {QStringLiteral("flanger"), buildFlanger},
        {QStringLiteral("bandlimit"), buildBandLimit},
        {QStringLiteral("walkie"), buildWalkie},
        {QStringLiteral("megaphone"), buildMegaphone},
        {QStringLiteral("underwater"), buildUnderwater},
        {QStringLiteral("muffled"), buildMuffled},
        {QStringLiteral("bitcrush"), makeBitCrushBuilder(BitCrusherProcessor::Mode::Linear)},
        {QStringLiteral("bitcrush_log"), makeBitCrushBuilder(BitCrusherProcessor::Mode::Log)},
        {QStringLiteral("vinyl"), buildVinyl},
        {QStringLiteral("crystalizer"), buildCrystalizer},
        {QStringLiteral("echo"), buildEcho},
        {QStringLiteral("chorus"), buildChorus},
        {QStringLiteral("phaser"), buildPhaser},
        {QStringLiteral("autopan"), buildAutoPan},
        {QStringLiteral("stereowiden"), buildStereoWiden},
    };
    return builders;
}

} // namespace

std::unique_ptr<ChainProcessor> createEffectChain(const QString &processorId)
{
    const auto &builders = audioEffectBuilders();
    const auto it = builders.constFind(processorId);
    if (it == builders.constEnd())
        return nullptr;
    // A new chain on each call, so two effects with one id get separate chains. The caller still
    // has to prepare it before processing.
    auto chain = std::make_unique<ChainProcessor>();
    (*it)(*chain);
    return chain;
}

bool hasEffectProcessor(const QString &processorId)
{
    // The rack skips specs by this test when it pushes values, and by a null chain when it builds.
    // Both must agree, or values would reach the wrong chain.
    return audioEffectBuilders().contains(processorId);
}

QStringList audioEffectProcessorIds()
{
    QStringList ids = audioEffectBuilders().keys();
    // QHash promises no key order, so without sorting the list could differ between runs.
    ids.sort(Qt::CaseSensitive);
    return ids;
}

} // namespace tovel
