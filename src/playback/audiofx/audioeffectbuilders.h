#pragma once

#include "playback/audiofx/bitcrusherprocessor.h"

#include <functional>

namespace tovel {
class ChainProcessor;
}

// The signal graphs behind the audio effect processor ids. Each builder fills an empty chain with
// its processors in signal order, sets the values the effect keeps fixed and binds the parameter
// names a package may address.
namespace tovel::audiofx {

void buildEq3(ChainProcessor &chain);
void buildCompressor(ChainProcessor &chain);
void buildTape(ChainProcessor &chain);
void buildLimiter(ChainProcessor &chain);
void buildGate(ChainProcessor &chain);
void buildDeEsser(ChainProcessor &chain);
void buildLeveler(ChainProcessor &chain);
void buildPitch(ChainProcessor &chain);
void buildDarkLord(ChainProcessor &chain);
void buildTremolo(ChainProcessor &chain);
void buildVibrato(ChainProcessor &chain);
void buildFlanger(ChainProcessor &chain);
void buildBandLimit(ChainProcessor &chain);
void buildWalkie(ChainProcessor &chain);
void buildMegaphone(ChainProcessor &chain);
void buildUnderwater(ChainProcessor &chain);
void buildMuffled(ChainProcessor &chain);
void buildBitCrush(ChainProcessor &chain, BitCrusherProcessor::Mode mode);
std::function<void(ChainProcessor &)> makeBitCrushBuilder(BitCrusherProcessor::Mode mode);
void buildVinyl(ChainProcessor &chain);
void buildCrystalizer(ChainProcessor &chain);
void buildEcho(ChainProcessor &chain);
void buildChorus(ChainProcessor &chain);
void buildPhaser(ChainProcessor &chain);
void buildAutoPan(ChainProcessor &chain);
void buildStereoWiden(ChainProcessor &chain);

} // namespace tovel::audiofx
