#pragma once

// Projects of generated media and measurements over mixed sound, for the mixdown, clip stream and
// player tests: loudness over windows, gaps, clicks, the frequency heard, gains against a reference.
#include "audiotestsignals.h"

#include "model/project.h"
#include "support/mediafixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace tovel::test {

constexpr TimeUs kSecond = 1000000;
constexpr int kMixRate = 48000;

// A generated audio file; fails the test when it cannot be made.
inline QString madeAudio(const AudioFixture &fixture)
{
    QString error;
    const QString path = makeAudio(fixture, &error);
    EXPECT_FALSE(path.isEmpty()) << error.toStdString();
    return path;
}

inline QString audioFixture(const QString &signal, double seconds, const QString &format = QStringLiteral("wav"),
                            double frequency = 440.0, double amplitude = 0.5, int sampleRate = kMixRate)
{
    AudioFixture fixture;
    fixture.signal = signal;
    fixture.seconds = seconds;
    fixture.format = format;
    fixture.frequency = frequency;
    fixture.amplitude = amplitude;
    fixture.sampleRate = sampleRate;
    return madeAudio(fixture);
}

// A linear sweep from `from` to `to` Hz over its length.
inline QString chirpFixture(double seconds, const QString &format, double from, double to, double amplitude = 0.5)
{
    AudioFixture fixture;
    fixture.signal = QStringLiteral("chirp");
    fixture.seconds = seconds;
    fixture.format = format;
    fixture.frequency = from;
    fixture.endFrequency = to;
    fixture.amplitude = amplitude;
    return madeAudio(fixture);
}

// 10 ms clicks of a 1 kHz tone at half scale, `bpm` a minute, the first at 0.
inline QString clicksFixture(double bpm, double seconds = 6.0)
{
    AudioFixture fixture;
    fixture.signal = QStringLiteral("clicks");
    fixture.bpm = bpm;
    fixture.frequency = 1000.0;
    fixture.amplitude = 0.5;
    fixture.seconds = seconds;
    return madeAudio(fixture);
}

inline Clip mediaClip(const QString &id, const QString &path, TimeUs startUs, TimeUs durationUs, TimeUs srcInUs = 0,
                      ClipType type = ClipType::Audio)
{
    Clip clip;
    clip.id = id;
    clip.type = type;
    clip.path = path;
    clip.timelineStartUs = startUs;
    clip.timelineDurationUs = durationUs;
    clip.srcInUs = srcInUs;
    clip.srcOutUs = srcInUs + durationUs;
    return clip;
}

inline Track trackOf(TrackType type, QList<Clip> clips)
{
    Track track;
    track.type = type;
    track.clips = std::move(clips);
    return track;
}

inline std::shared_ptr<const Project> snapshotOf(QList<Track> tracks, int sampleRate = kMixRate)
{
    Project project;
    project.sampleRate = sampleRate;
    project.tracks = std::move(tracks);
    return std::make_shared<const Project>(detachedProjectCopy(project));
}

// Pulls frames from startUs in blocks, each block starting where the frames so far end (as the
// playback clock counts), into one interleaved buffer.
using BlockSource = std::function<void(TimeUs startUs, int frames, int sampleRate, float *out)>;
inline std::vector<float> pullBlocks(const BlockSource &source, TimeUs startUs, qint64 frames, int blockFrames,
                                     int sampleRate = kMixRate)
{
    std::vector<float> out(2 * std::size_t(frames));
    for (qint64 done = 0; done < frames;) {
        const int n = int(std::min<qint64>(blockFrames, frames - done));
        source(startUs + done * 1000000 / sampleRate, n, sampleRate, out.data() + 2 * done);
        done += n;
    }
    return out;
}

inline std::vector<float> channelOf(const std::vector<float> &interleaved, int channel)
{
    std::vector<float> out(interleaved.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = interleaved[2 * i + std::size_t(channel)];
    return out;
}

inline std::size_t frameAt(TimeUs us, int sampleRate = kMixRate)
{
    return std::size_t(us * sampleRate / 1000000);
}

inline double rmsOf(const std::vector<float> &x, std::size_t begin, std::size_t end)
{
    end = std::min(end, x.size());
    if (end <= begin)
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = begin; i < end; ++i)
        sum += double(x[i]) * double(x[i]);
    return std::sqrt(sum / double(end - begin));
}

// The loudness of every window of `window` frames over [begin, end), for gap and level checks.
inline std::vector<double> windowRms(const std::vector<float> &x, std::size_t begin, std::size_t end,
                                     std::size_t window)
{
    std::vector<double> levels;
    for (std::size_t at = begin; at + window <= std::min(end, x.size()); at += window)
        levels.push_back(rmsOf(x, at, at + window));
    return levels;
}

// The largest jump of the second difference over [begin, end): a steady sine of frequency f and
// amplitude a stays below a (2 pi f / rate)^2; a click or a seam jumps far above.
inline double maxSecondDifference(const std::vector<float> &x, std::size_t begin, std::size_t end)
{
    double peak = 0.0;
    for (std::size_t i = std::max<std::size_t>(begin, 1); i + 1 < std::min(end, x.size()); ++i)
        peak = std::max(peak, std::fabs(double(x[i + 1]) - 2.0 * double(x[i]) + double(x[i - 1])));
    return peak;
}

// The frequency heard over [begin, end), from the times of its rising zero crossings (interpolated
// between samples); 0 when fewer than two crossings.
inline double frequencyOf(const std::vector<float> &x, std::size_t begin, std::size_t end, int sampleRate = kMixRate)
{
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    for (std::size_t i = std::max<std::size_t>(begin, 1); i < std::min(end, x.size()); ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double t = double(i - 1) + double(-x[i - 1]) / double(x[i] - x[i - 1]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2 || last <= first)
        return 0.0;
    return double(crossings - 1) * sampleRate / (last - first);
}

// The frequency of the median period between rising zero crossings over [begin, end): a block
// missing from the sound shortens or lengthens one period only, where a count over the whole range
// would shift. 0 when fewer than two crossings.
inline double medianPeriodFrequencyOf(const std::vector<float> &x, std::size_t begin, std::size_t end,
                                      int sampleRate = kMixRate)
{
    std::vector<double> periods;
    double previous = -1.0;
    for (std::size_t i = std::max<std::size_t>(begin, 1); i < std::min(end, x.size()); ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double t = double(i - 1) + double(-x[i - 1]) / double(x[i] - x[i - 1]);
            if (previous >= 0.0)
                periods.push_back(t - previous);
            previous = t;
        }
    }
    if (periods.empty())
        return 0.0;
    std::nth_element(periods.begin(), periods.begin() + std::ptrdiff_t(periods.size() / 2), periods.end());
    return sampleRate / periods[periods.size() / 2];
}

// The gain g that makes g x closest to y over [begin, end) (least squares).
inline double gainAgainst(const std::vector<float> &y, const std::vector<float> &x, std::size_t begin,
                          std::size_t end)
{
    double xy = 0.0;
    double xx = 0.0;
    for (std::size_t i = begin; i < std::min({end, x.size(), y.size()}); ++i) {
        xy += double(x[i]) * double(y[i]);
        xx += double(x[i]) * double(x[i]);
    }
    return xx > 0.0 ? xy / xx : 0.0;
}

// The first and one past the last frame louder than the threshold; {0, 0} for silence.
inline std::pair<std::size_t, std::size_t> soundingRange(const std::vector<float> &x, float threshold = 1e-3f)
{
    std::size_t first = x.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (std::fabs(x[i]) > threshold) {
            first = std::min(first, i);
            last = i + 1;
        }
    }
    return first < last ? std::make_pair(first, last) : std::make_pair(std::size_t(0), std::size_t(0));
}

} // namespace tovel::test
