#include "ai/ortoutputcheck.h"
#include "ai/ortruntime.h"
#include "ai/ortsessionoptions.h"
#include "ai/sessionionames.h"
#include "support/messagecapture.h"
#include "support/standinmodels.h"
#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <array>
#include <memory>
#include <optional>

namespace {

using tovel::test::MessageCapture;

// Gives the path as encoded bytes for the plain char pointer that Ort::Session is handed. That
// pointer is good only while the returned array lives.
QByteArray identityModel()
{
    return QFile::encodeName(
        QDir(tovel::test::standinModelDir(QStringLiteral("deepfilternet3"))).filePath(QStringLiteral("deepfilter.onnx")));
}

// The runtime placed next to the test programs, loaded once for the whole binary.
class OrtSession : public tovel::test::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        QString error;
        ASSERT_TRUE(OrtRuntime::ensureLoaded(&error)) << error.toStdString();
        // An unset variable and an empty one both read as an empty array, so whether it was set is
        // recorded apart from its value.
        m_hadPreference = qEnvironmentVariableIsSet("TOVEL_ORT_EP");
        m_preference = qgetenv("TOVEL_ORT_EP");
    }
    void TearDown() override
    {
        if (m_hadPreference)
            qputenv("TOVEL_ORT_EP", m_preference);
        else
            qunsetenv("TOVEL_ORT_EP");
    }
    // Takes effect on the next call into OrtRuntime: the tests switch the preference several times
    // in one process and expect the outcome to follow.
    static void prefer(const QString &variant) { qputenv("TOVEL_ORT_EP", variant.toLocal8Bit()); }

    // Runs the identity stand-in once on three frames and gives its first output.
    static std::vector<float> runOnce(Ort::Session &session)
    {
        // These strings must stay alive until Run returns, since the name arrays below hold
        // pointers into them.
        const std::vector<std::string> in = sessionIoNames(session, true);
        const std::vector<std::string> out = sessionIoNames(session, false);
        // The tensors borrow these buffers without copying, so the vectors must outlive the run.
        // The sizes match the shapes: 1 x 1 x 3 x 32 is 96 floats and 1 x 2 x 3 x 96 is 576.
        std::vector<float> erb(3 * 32, 0.25f), complexFeatures(2 * 3 * 96, 0.5f);
        const std::array<int64_t, 4> erbShape{1, 1, 3, 32}, specShape{1, 2, 3, 96};
        const Ort::MemoryInfo &memory = OrtRuntime::cpuMemoryInfo();
        std::array<Ort::Value, 2> inputs{
            Ort::Value::CreateTensor<float>(memory, erb.data(), erb.size(), erbShape.data(), 4),
            Ort::Value::CreateTensor<float>(memory, complexFeatures.data(), complexFeatures.size(), specShape.data(), 4)};
        const std::array<const char *, 2> inNames{in[0].c_str(), in[1].c_str()};
        const std::array<const char *, 2> outNames{out[0].c_str(), out[1].c_str()};
        // Results come back in the order of outNames, so results[0] belongs to the session's first
        // output.
        std::vector<Ort::Value> results =
            session.Run(Ort::RunOptions{nullptr}, inNames.data(), inputs.data(), 2, outNames.data(), 2);
        const float *gains = results[0].GetTensorData<float>();
        return std::vector<float>(gains, gains + results[0].GetTensorTypeAndShapeInfo().GetElementCount());
    }

private:
    bool m_hadPreference = false;
    QByteArray m_preference;
};

// Compares addresses, not contents: two equal but separate objects would fail here.
TEST_F(OrtSession, SharedEnvironmentAndCpuMemoryAreMadeOnce)
{
    EXPECT_EQ(&OrtRuntime::sharedEnv(), &OrtRuntime::sharedEnv());
    EXPECT_EQ(&OrtRuntime::cpuMemoryInfo(), &OrtRuntime::cpuMemoryInfo());
    EXPECT_EQ(OrtRuntime::cpuMemoryInfo().GetAllocatorName(), "Cpu");
    EXPECT_EQ(OrtRuntime::cpuMemoryInfo().GetAllocatorType(), OrtArenaAllocator);
    EXPECT_EQ(OrtRuntime::cpuMemoryInfo().GetMemoryType(), OrtMemTypeDefault);
    EXPECT_EQ(OrtRuntime::loadedVariant(), QStringLiteral("cpu"));
    EXPECT_TRUE(OrtRuntime::isAvailable());
}

// Demands a session that really runs for each preference, even where the wanted provider cannot be
// used. The fallback may show itself in one warning, not in a failure.
TEST_F(OrtSession, EveryPreferenceGivesAWorkingCpuSessionWithItsLogLine)
{
    struct Case {
        QString preference;
        QString effective;
        std::optional<QString> warning; // the one warning expected; none at all otherwise
    };
    // effectiveVariant() is empty for auto and cpu but repeats a named preference, even tpu9000,
    // which ends up on the CPU. It therefore tells what was asked for, not what runs the model.
    const std::vector<Case> cases{
        {QStringLiteral("auto"), QString(), std::nullopt},
        {QStringLiteral("cpu"), QString(), std::nullopt},
        {QStringLiteral("cuda"), QStringLiteral("cuda"),
         QStringLiteral("[denoise] cuda could not be set up (%1). Falling back to CPU; if the message mentions loading "
                        "a shared library, the installed ONNX Runtime has no cuda provider.")},
        {QStringLiteral("openvino"), QStringLiteral("openvino"),
         QStringLiteral("[denoise] openvino could not be set up (%1). Falling back to CPU; if the message mentions "
                        "loading a shared library, the installed ONNX Runtime has no openvino provider.")},
        {QStringLiteral("tpu9000"), QStringLiteral("tpu9000"),
         QStringLiteral("[denoise] tpu9000 is not a provider this runtime offers; using CPU. Install the matching "
                        "Acceleration addon, or set the preference back to Auto.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.preference.toStdString());
        prefer(c.preference);
        EXPECT_EQ(OrtRuntime::effectiveVariant(), c.effective);
        MessageCapture capture;
        std::unique_ptr<Ort::Session> session;
        QString error;
        Ort::Env &env = OrtRuntime::sharedEnv();
        const QByteArray model = identityModel();
        ASSERT_TRUE(OrtRuntime::createSessionsWithCpuRetry(env, "denoise", false, &error,
                                                           [&](const Ort::SessionOptions &options) {
                                                               // Assigning through the captured reference lets the
                                                               // session outlive the callback, and a repeated
                                                               // attempt would replace the earlier one.
                                                               session = std::make_unique<Ort::Session>(
                                                                   env, model.constData(), options);
                                                           }))
            << error.toStdString();
        ASSERT_TRUE(session);
        // The inputs were 0.25 and 0.5, so a buffer merely echoed back would not pass.
        EXPECT_EQ(runOnce(*session), std::vector<float>(3 * 32, 1.0f));

        const QStringList warnings = capture.warnings();
        if (c.warning) {
            ASSERT_EQ(warnings.size(), 1);
            if (c.warning->contains(QStringLiteral("%1"))) {
                // The runtime's own reason stands in the brackets.
                const QStringList parts = c.warning->split(QStringLiteral("%1"));
                EXPECT_TRUE(warnings[0].startsWith(parts[0])) << warnings[0].toStdString();
                EXPECT_TRUE(warnings[0].endsWith(parts[1])) << warnings[0].toStdString();
                // The template still counts the two characters of %1, so the reason must be at
                // least three characters long; empty brackets fail.
                EXPECT_GT(warnings[0].size(), c.warning->size());
            } else {
                EXPECT_EQ(warnings[0], *c.warning);
            }
        } else {
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
        }
        // No provider was enabled and nothing was retried.
        for (const QString &line : capture.infos())
            EXPECT_FALSE(line.startsWith(QStringLiteral("[denoise]"))) << line.toStdString();
    }
}

// Plays an engine that keeps a session for the whole process and registers a releaser for it.
// releaseShared() has to run that releaser, since a session must not outlive its environment.
TEST_F(OrtSession, ReleasingTheSharedObjectsDropsTheEnginesSessionsFirstAndAUseMakesThemAnew)
{
    const QByteArray model = identityModel();
    const auto open = [&] {
        Ort::Env &env = OrtRuntime::sharedEnv();
        Ort::SessionOptions options;
        return std::make_unique<Ort::Session>(env, model.constData(), options);
    };
    // As a process-wide engine holds its session; the releaser outlives this test.
    auto held = std::make_shared<std::unique_ptr<Ort::Session>>(open());
    // The lambda copies both shared pointers and so keeps them alive after the test body ends;
    // references would be left dangling.
    auto releasedWith = std::make_shared<int>(0);
    OrtRuntime::addSessionReleaser([held, releasedWith] {
        // Counts a release only while a session is held, so a later call on the emptied holder
        // changes nothing.
        if (*held)
            ++*releasedWith;
        held->reset();
    });
    ASSERT_EQ(runOnce(**held), std::vector<float>(3 * 32, 1.0f));

    OrtRuntime::releaseShared();
    EXPECT_EQ(*releasedWith, 1);
    EXPECT_FALSE(*held);
    // The next use after a release finds a new environment and memory description.
    std::unique_ptr<Ort::Session> again = open();
    EXPECT_EQ(runOnce(*again), std::vector<float>(3 * 32, 1.0f));
    // This session was never given to a releaser, so the test drops it by hand before the
    // environment goes.
    again.reset();
    OrtRuntime::releaseShared();
    EXPECT_EQ(*releasedWith, 1);
}

// Each attempt fails because the file does not exist, so the number of callback calls shows
// whether a retry took place: two under auto, one when cpu or cuda was named.
TEST_F(OrtSession, CpuRetryFollowsThePreference)
{
    const QByteArray missing = QFile::encodeName(tempPath(QStringLiteral("missing.onnx")));
    struct Case {
        QString preference;
        int attempts;
        bool retryLine;
    };
    for (const Case &c : {Case{QStringLiteral("auto"), 2, true}, Case{QStringLiteral("cpu"), 1, false},
                          Case{QStringLiteral("cuda"), 1, false}}) {
        SCOPED_TRACE(c.preference.toStdString());
        prefer(c.preference);
        MessageCapture capture;
        int attempts = 0;
        QString error;
        Ort::Env &env = OrtRuntime::sharedEnv();
        std::unique_ptr<Ort::Session> session;
        EXPECT_FALSE(OrtRuntime::createSessionsWithCpuRetry(env, "face", false, &error,
                                                            [&](const Ort::SessionOptions &options) {
                                                                // Counted before the constructor, which throws for
                                                                // the missing file.
                                                                ++attempts;
                                                                session = std::make_unique<Ort::Session>(
                                                                    env, missing.constData(), options);
                                                            }));
        EXPECT_EQ(attempts, c.attempts);
        EXPECT_TRUE(error.contains(QString::fromLocal8Bit(missing))) << error.toStdString();
        int retried = 0;
        for (const QString &line : capture.infos())
            retried += line.startsWith(QStringLiteral("[face] the auto-selected execution provider could not create a "
                                                      "session ("));
        EXPECT_EQ(retried, c.retryLine ? 1 : 0);
    }
    // Exceptions other than the runtime's pass through.
    prefer(QStringLiteral("auto"));
    // std::bad_alloc is no Ort::Exception, so it must neither be swallowed nor be turned into a
    // false return, even under auto, the preference that retries.
    EXPECT_THROW(OrtRuntime::createSessionsWithCpuRetry(OrtRuntime::sharedEnv(), "face", false, nullptr,
                                                        [](const Ort::SessionOptions &) { throw std::bad_alloc(); }),
                 std::bad_alloc);
}

// runOnce pairs its tensors with names by position, so the order matters: with the two swapped,
// the 96-float tensor would be fed as feat_spec.
TEST_F(OrtSession, SessionNamesComeInSessionOrder)
{
    Ort::Session session(OrtRuntime::sharedEnv(), identityModel().constData(), Ort::SessionOptions());
    EXPECT_EQ(sessionIoNames(session, true), (std::vector<std::string>{"feat_erb", "feat_spec"}));
    EXPECT_EQ(sessionIoNames(session, false), (std::vector<std::string>{"erb_gains", "coefs"}));
}

// Feeds hand-made tensors to checkOrtOutputs and compares the verdict and the exact message,
// without running a model.
TEST_F(OrtSession, OutputsAreCheckedBeforeTheyAreRead)
{
    const Ort::MemoryInfo &memory = OrtRuntime::cpuMemoryInfo();
    std::vector<float> floats(24, 0.0f);
    std::vector<int64_t> ints(24, 0);
    // The float tensors all view the one 24-float buffer, so the product of a shape must not
    // exceed 24: {1, 2, 10} uses 20 of them.
    const auto tensor = [&](std::vector<int64_t> shape) {
        size_t count = 1;
        for (int64_t d : shape)
            count *= static_cast<size_t>(d);
        return Ort::Value::CreateTensor<float>(memory, floats.data(), count, shape.data(), shape.size());
    };
    const std::vector<int64_t> intShape{2, 12};
    struct Case {
        const char *name;
        // A function rather than a ready list, since Ort::Value can be moved but not copied, and
        // the cases are copied into their vector.
        std::function<std::vector<Ort::Value>()> outputs;
        // In order: element type, rank (-1 accepts any), number of values, and a flag that makes
        // the number exact instead of a minimum.
        std::vector<OrtOutputNeed> needs;
        QString error;
    };
    // A braced list would copy its elements, which Ort::Value forbids, so the value is moved in.
    const auto one = [](Ort::Value v) {
        std::vector<Ort::Value> list;
        list.push_back(std::move(v));
        return list;
    };
    const std::vector<Case> cases{
        {"enough", [&] { return one(tensor({1, 2, 12})); }, {{ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, 3, 24}}, QString()},
        {"more than read", [&] { return one(tensor({1, 2, 12})); }, {{ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, -1, 20}},
         QString()},
        {"exactly as many", [&] { return one(tensor({1, 2, 12})); },
         {{ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, 3, 24, true}}, QString()},
        {"more than a fixed shape holds", [&] { return one(tensor({1, 2, 12})); },
         {{ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, -1, 20, true}},
         QStringLiteral("m.onnx output out holds 24 values; 20 are expected.")},
        {"too few values", [&] { return one(tensor({1, 2, 10})); }, {{ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, -1, 24}},
         QStringLiteral("m.onnx output out holds 20 values; 24 are read.")},
        {"wrong rank", [&] { return one(tensor({2, 12})); }, {{ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, 3, 24}},
         QStringLiteral("m.onnx output out has rank 2; expected 3.")},
        {"wrong type",
         [&] {
             return one(Ort::Value::CreateTensor<int64_t>(memory, ints.data(), ints.size(), intShape.data(), 2));
         },
         {{ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, -1, 1}}, QStringLiteral("m.onnx output out is not a float tensor.")},
        {"missing output", [&] { return one(tensor({24})); },
         {{ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, -1, 1}, {ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, -1, 1}},
         QStringLiteral("m.onnx returned 1 outputs; expected 2.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A marker that must survive success: the check may write to the error only when it
        // refuses.
        QString error = QStringLiteral("untouched");
        const bool ok = checkOrtOutputs(c.outputs(), {"out", "second"}, c.needs, QStringLiteral("m.onnx"), &error);
        EXPECT_EQ(ok, c.error.isEmpty());
        EXPECT_EQ(error, c.error.isEmpty() ? QStringLiteral("untouched") : c.error);
    }
}

} // namespace
