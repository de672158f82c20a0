/*
 * Keeps one constant table of effect settings, keyed first by processor id and then by parameter
 * name, behind an accessor that builds it on the first call and hands out the same object
 * afterwards. Both keys are plain strings, so the compiler does not notice when one stops matching
 * a name used elsewhere.
 */
#pragma once

// Typical parameter values for each audio effect processor id, as effect packages would push them:
// the workload of the real-time checks and of the benchmark.
#include <QMap>
#include <QString>
#include <QStringList>

namespace tovel::test {

// Look up with value() or contains(): value("eq3").value("mid") gives -2, while an unknown id
// gives an empty map and an unknown parameter gives 0, which looks just like a real zero such as
// the flanger's "invert".
inline const QMap<QString, QMap<QString, float>> &typicalAudioEffectSettings()
{
    // QMap keeps its keys sorted, so a loop over the table starts at "autopan" and then
    // "bandlimit", whatever order the rows are written in. A second row with the same id would
    // replace the first, not merge with it.
    static const QMap<QString, QMap<QString, float>> settings = {
        {"eq3", {{"low", 3}, {"mid", -2}, {"high", 4}}},
        {"compressor", {{"threshold", -18}, {"ratio", 4}, {"attack", 5}, {"release", 80}, {"makeup", 1.5f}}},
        {"tape", {{"threshold", 0.3f}, {"ratio", 3}, {"attack", 10}, {"release", 120}}},
        {"limiter", {{"drive", 2}, {"ceiling", 0.9f}}},
        {"gate", {{"threshold", 0.05f}, {"ratio", 8}, {"attack", 1}, {"release", 60}}},
        {"deesser", {{"intensity", 0.6f}, {"amount", 0.5f}, {"frequency", 0.5f}}},
        {"leveler", {{"strength", 6}, {"peak", 0.9f}}},
        {"pitch", {{"pitch", 1.5f}}},
        {"darklord", {{"pitch", 0.7f}, {"echo_delay", 120}, {"echo_decay", 0.4f}, {"grit", 0.3f}}},
        {"tremolo", {{"rate", 6}, {"depth", 0.7f}}},
        {"vibrato", {{"rate", 5}, {"depth", 0.5f}}},
        {"flanger", {{"speed", 0.4f}, {"delay", 3}, {"depth", 2}, {"regen", 30}, {"mix", 60}, {"phase", 90}, {"invert", 0}}},
        {"bandlimit", {{"low_cut", 300}, {"high_cut", 3400}}},
        {"walkie", {{"low_cut", 400}, {"high_cut", 3000}, {"grit", 0.4f}}},
        {"megaphone", {{"center", 1500}, {"width", 1200}, {"grit", 0.3f}}},
        {"underwater", {{"cutoff", 500}, {"wet", 0.8f}, {"motion", 0.3f}}},
        {"muffled", {{"cutoff", 800}, {"gain", 1.2f}}},
        {"bitcrush", {{"bits", 6}, {"samples", 4}, {"mix", 0.8f}}},
        {"bitcrush_log", {{"bits", 5}, {"samples", 2}, {"mix", 0.8f}}},
        {"vinyl", {{"highpass", 200}, {"lowpass", 6000}, {"wobble", 0.8f}, {"flutter", 0.3f}}},
        {"crystalizer", {{"intensity", 2}, {"colors", 64}}},
        {"echo", {{"delay", 250}, {"decay", 0.5f}, {"in_gain", 0.9f}, {"out_gain", 0.9f}}},
        {"chorus", {{"in_gain", 0.9f}, {"out_gain", 0.9f}, {"delay", 25}, {"decay", 0.5f}, {"speed", 1.2f}, {"depth", 3}}},
        {"phaser", {{"in_gain", 0.9f}, {"out_gain", 0.9f}, {"delay", 2}, {"decay", 0.5f}, {"speed", 0.6f}}},
        {"autopan", {{"rate", 0.8f}, {"amount", 0.8f}, {"level_in", 1}, {"level_out", 1}}},
        {"stereowiden", {{"delay", 20}, {"feedback", 0.3f}, {"crossfeed", 0.4f}, {"drymix", 1}}},
    };
    return settings;
}

} // namespace tovel::test
