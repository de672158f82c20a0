// The retimer run over a continuous stream in uneven pieces, at fixed and changing speeds.
#include "mixtestutil.h"

#include "playback/audioretimer.h"

#include <gtest/gtest.h>

#include <random>

using namespace tovel;
using namespace tovel::test;

namespace {

constexpr double kTone = 440.0;
constexpr double kAmplitude = 0.5;

// Feeds `seconds` of a steady sine in pieces of random length, taking the output as it comes, with
// the speed given by speedAt(output seconds so far), as a clip's ramp sets it.
std::vector<float> retime(AudioRetimer &retimer, double seconds, const std::function<double(double)> &speedAt)
{
    std::mt19937 random(5);
    std::uniform_int_distribution<int> piece(1, 3000);
    const qint64 total = qint64(seconds * kMixRate);
    std::vector<float> in;
    std::vector<float> out;
    std::vector<float> pulled(2 * 8192);
    double phase = 0.0;
    for (qint64 fed = 0; fed < total;) {
        const int n = int(std::min<qint64>(piece(random), total - fed));
        in.resize(2 * std::size_t(n));
        for (int i = 0; i < n; ++i) {
            in[2 * i] = in[2 * i + 1] = float(kAmplitude * std::sin(phase));
            phase += 2.0 * M_PI * kTone / kMixRate;
        }
        retimer.setSpeed(speedAt(double(out.size() / 2) / kMixRate));
        EXPECT_TRUE(retimer.push(in.data(), n));
        fed += n;
        for (int got; (got = retimer.pull(pulled.data(), 8192)) > 0;)
            out.insert(out.end(), pulled.begin(), pulled.begin() + 2 * got);
    }
    return channelOf(out, 0);
}

} // namespace

TEST(AudioRetimer, KeepsPitchAndLevelAtEverySpeed)
{
    for (const double speed : {0.5, 0.75, 1.5, 2.0, 3.0, 0.3}) {
        SCOPED_TRACE(speed);
        AudioRetimer retimer;
        ASSERT_TRUE(retimer.start(kMixRate, speed));
        const double seconds = 4.0;
        const std::vector<float> out = retime(retimer, seconds, [speed](double) { return speed; });
        // All of the input comes out, less what the stages still hold (a window or so each, in
        // their own time: more at low speeds).
        const double shortfall = seconds * kMixRate / speed - double(out.size());
        EXPECT_GE(shortfall, 0.0);
        EXPECT_LT(shortfall, 0.4 * kMixRate);
        const std::size_t end = out.size() - 4096;
        EXPECT_NEAR(frequencyOf(out, 0, end), kTone, 1.0);
        for (const double level : windowRms(out, 0, end, 480))
            ASSERT_NEAR(level, kAmplitude / std::sqrt(2.0), 0.06);
        const double smooth = kAmplitude * std::pow(2.0 * M_PI * kTone / kMixRate, 2.0);
        EXPECT_LT(maxSecondDifference(out, 0, end), 3.0 * smooth);
    }
}

TEST(AudioRetimer, FollowsASpeedChangeWithoutASeam)
{
    AudioRetimer retimer;
    ASSERT_TRUE(retimer.start(kMixRate, 1.0));
    // 2 s at speed 1, then a ramp to 3 over 2 s of output: the ramp takes 4 s of input, so 6 s of
    // input last 4 s.
    const auto speedAt = [](double t) { return t < 2.0 ? 1.0 : t < 4.0 ? 1.0 + (t - 2.0) : 3.0; };
    const std::vector<float> out = retime(retimer, 6.0, speedAt);
    EXPECT_NEAR(double(out.size()) / kMixRate, 4.0, 0.06);
    const std::size_t end = out.size() - 4096;
    for (const double level : windowRms(out, 0, end, 480))
        ASSERT_NEAR(level, kAmplitude / std::sqrt(2.0), 0.06);
    const double smooth = kAmplitude * std::pow(2.0 * M_PI * kTone / kMixRate, 2.0);
    EXPECT_LT(maxSecondDifference(out, 0, end), 3.0 * smooth);
    EXPECT_NEAR(frequencyOf(out, 0, end), kTone, 1.0);
}

TEST(AudioRetimer, RefusesBadInputAndRestartsEmpty)
{
    AudioRetimer retimer;
    float sample[2] = {0.1f, 0.1f};
    EXPECT_FALSE(retimer.push(sample, 1)) << "not started";
    EXPECT_EQ(retimer.pull(sample, 1), 0);
    EXPECT_FALSE(retimer.start(0, 1.5));
    EXPECT_FALSE(retimer.isRunning());

    ASSERT_TRUE(retimer.start(kMixRate, 1.5));
    EXPECT_FALSE(retimer.push(nullptr, 10));
    EXPECT_FALSE(retimer.push(sample, 0));
    std::vector<float> level(2 * 8192, 0.25f);
    // The filters hand out a piece once the next one has come in.
    ASSERT_TRUE(retimer.push(level.data(), 8192));
    ASSERT_TRUE(retimer.push(level.data(), 8192));
    std::vector<float> out(2 * 8192);
    EXPECT_GT(retimer.pull(out.data(), 8192), 0);
    // A restart drops whatever the old chain held.
    ASSERT_TRUE(retimer.start(kMixRate, 1.5));
    EXPECT_EQ(retimer.pull(out.data(), 8192), 0);
}
