/*
 * Gives the abstract processor base its out-of-line virtual destructor.
 */
#include "playback/audiofx/audioeffectprocessor.h"

namespace tovel {

AudioEffectProcessor::~AudioEffectProcessor() = default;

} // namespace tovel
