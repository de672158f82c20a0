#pragma once

// Fault injection and counters for the media tests. They exist only in builds with tests
// (TOVEL_MEDIA_TEST_HOOKS); release builds carry none of it. This machine has no VA-API device, so
// the hardware decoding path is exercised with a stand-in decoder whose failures are injected here.
#ifdef TOVEL_MEDIA_TEST_HOOKS

namespace mediatesthooks {

// Back to the defaults: no stand-in, no injected failure, counters at zero.
void reset();

// When on, the hardware decoder that a reader opens is a software decoder flagged as hardware
// (after the same rule, environment and configuration checks, and counted as a device attempt).
void setStandInHardwareDecoder(bool on);
bool standInHardwareDecoder();
// The stand-in fails (as a hardware decoder does) on the frame after this many frames; -1: never.
void setHardwareFailureAfterFrames(int frames);
// Called per frame a hardware decoder delivers; true when this frame is to fail.
bool hardwareFrameFails();

// VA-API device creations tried (also those of the stand-in).
int hardwareDeviceAttempts();
void countHardwareDeviceAttempt();

// Video and audio seeks made by decoders.
int videoSeeks();
void countVideoSeek();
int audioSeeks();
void countAudioSeek();

// NV12 read-ahead steps posted to workers and started by them: the difference is what waits.
int nv12PrefetchPosted();
int nv12PrefetchStarted();
void countNv12PrefetchPosted();
void countNv12PrefetchStarted();

// Packets that the video, audio and waveform readers were handed for a stream they do not decode.
int unusedPackets();
void countUnusedPacket();

} // namespace mediatesthooks

#endif
