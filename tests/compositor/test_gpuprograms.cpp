/*
 * Draws tiny pictures through the runtime's built-in shader programs and compares the pixels read
 * back with the same formulas worked out on the CPU in doubles. A test body runs inside onGl,
 * which hands it the runtime and the GL functions; it uploads small colour tables as textures,
 * sets the uniforms, draws, and checks the result against a row-major table of expected colours.
 * The last tests leave pixels aside and look at how programs for effect pipelines are cached,
 * rebuilt and logged on failure. A change to a shader formula has to be repeated in the reference
 * arithmetic here.
 */
#include "compositor/effectpipeline.h"
#include "compositor/glruntime.h"
#include "compositor/gpuprograms.h"
#include "gltestutil.h"
#include "support/messagecapture.h"

#include <gtest/gtest.h>

#include <QMatrix4x4>
#include <QVector2D>

#include <array>
#include <cmath>
#include <vector>

using gltest::channel;
using gltest::drawProgram;
using gltest::imageFromTable;
using gltest::onGl;
using gltest::quantized;
using Rgba = std::array<double, 4>;

namespace {

// One 8-bit step, 1/255, plus a hundredth of a step so that a difference of exactly one step is
// not rejected by floating-point rounding.
constexpr double tolerance = 1.01 / 255.0;

// The reference arithmetic starts from quantized channels rather than the decimals in the tables,
// so that the rounding of the input is not counted against the shader's tolerance.
Rgba quantizedRgba(const Rgba &c)
{
    return {quantized(c[0]), quantized(c[1]), quantized(c[2]), quantized(c[3])};
}

// Expected colours are row-major, so pixel (1, 1) of a 2x2 picture is entry 3, and the table must
// hold at least w * h entries. They are clamped to 0..1 here, which lets callers pass formulas
// that overshoot. The text in what is streamed only when a check fails.
void expectPixels(const QImage &out, int w, int h, const std::vector<Rgba> &expected, const char *what)
{
    // A wrong size ends this helper before a pixel is read, but ASSERT returns only from the
    // function it stands in: the calling test carries on.
    ASSERT_EQ(out.size(), QSize(w, h)) << what;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(channel(out, x, y, c), std::clamp(expected[size_t(y * w + x)][size_t(c)], 0.0, 1.0),
                            tolerance)
                    << what << " pixel " << x << "," << y << " channel " << c;
}

// Asks the runtime again on each call instead of keeping the pointer, and relies on its cache to
// hand back the same program.
QOpenGLShaderProgram *layerProgram(GlRuntime *rt)
{
    return rt->builtinProgram(GpuPrograms::layerName, GpuPrograms::layerVertex, GpuPrograms::layerFragment);
}

} // namespace

TEST(GpuPrograms, BuiltinsCompileOnceAndBrokenOnesWarnOnEveryRequest)
{
    onGl([](GlRuntime *rt, QOpenGLExtraFunctions *) {
        QOpenGLShaderProgram *first = layerProgram(rt);
        // Inside the lambda a failed ASSERT leaves only the lambda, which is enough to keep the
        // null pointer from being used below.
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(layerProgram(rt), first);
        // The layer blend is linked with the layer's vertex shader, the other three with the
        // full-screen one; a varying renamed in one vertex shader therefore touches each fragment
        // shader paired with it.
        for (auto [name, vertex, fragment] :
             {std::tuple{GpuPrograms::layerBlendName, GpuPrograms::layerVertex, GpuPrograms::layerBlendFragment},
              std::tuple{GpuPrograms::backgroundBlurName, GpuPrograms::fullScreenVertex,
                         GpuPrograms::backgroundBlurFragment},
              std::tuple{GpuPrograms::nv12Name, GpuPrograms::fullScreenVertex, GpuPrograms::nv12Fragment},
              std::tuple{GpuPrograms::timeEchoBlendName, GpuPrograms::fullScreenVertex,
                         GpuPrograms::timeEchoBlendFragment}})
            EXPECT_NE(rt->builtinProgram(name, vertex, fragment), nullptr) << name.toStdString();

        // Capturing starts after the working programs were requested, so the count below concerns
        // the broken one alone.
        tovel::test::MessageCapture capture;
        // The name nope is declared nowhere, so the fragment shader cannot compile.
        const char *broken = "#version 330 core\nout vec4 fragColor;\nvoid main() { fragColor = nope; }\n";
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(rt->builtinProgram(QStringLiteral("__broken__"), GpuPrograms::fullScreenVertex, broken), nullptr);
        // Two requests give two messages: a failed built-in is tried and reported anew each time,
        // unlike the passes of a package, whose failure is remembered.
        EXPECT_EQ(capture.count(QStringLiteral("GlRuntime: builtin program '__broken__' failed: ")), 2);
    });
}

TEST(GpuPrograms, LayerPremultipliesWithOpacityAndMask)
{
    onGl([](GlRuntime *rt, QOpenGLExtraFunctions *f) {
        // Layer colours are straight, not premultiplied. The third has colour but alpha 0 and must
        // come out as all zeros.
        const std::vector<Rgba> layer = {{1, 0, 0, 0.5}, {0.2, 0.6, 1.0, 1.0}, {0.4, 0.4, 0.4, 0.0}, {1, 1, 1, 1}};
        // Only red counts as the mask value. Green and blue differ from it in the last two pixels,
        // so a shader reading another channel would fail: the last pixel has red 0 and green 1 and
        // must hide the layer when the mask is not inverted.
        const std::vector<Rgba> mask = {{1, 0, 0, 1}, {0.25, 0, 0, 1}, {0.5, 0.9, 0.9, 1}, {0, 1, 1, 1}};
        const GLuint layerTex = rt->uploadTexture(f, imageFromTable(2, 2, layer), false);
        const GLuint maskTex = rt->uploadTexture(f, imageFromTable(2, 2, mask), false);
        struct Case {
            double opacity;
            double hasMask;
            double invert;
        };
        // The last case sets invert without a mask, which must change nothing: the result is the
        // plain layer at opacity 0.8.
        for (const Case &c : {Case{0.5, 0, 0}, Case{1.0, 1, 0}, Case{0.8, 1, 1}, Case{0.8, 0, 1}}) {
            const QImage out = drawProgram(rt, f, layerProgram(rt), QSize(2, 2), {layerTex, maskTex},
                                           [&](QOpenGLShaderProgram *p) {
                                               p->setUniformValue("u_model", QMatrix4x4());
                                               p->setUniformValue("u_layer", 0);
                                               p->setUniformValue("u_mask", 1);
                                               p->setUniformValue("u_opacity", float(c.opacity));
                                               p->setUniformValue("u_hasMask", float(c.hasMask));
                                               p->setUniformValue("u_maskInvert", float(c.invert));
                                           });
            std::vector<Rgba> expected;
            // With opacity 0.8 and the mask inverted, pixel 1 has alpha 1 and mask 0.25, so a =
            // 0.8 * (1 - 0.25) = 0.6 and the colour (0.2, 0.6, 1.0) becomes (0.12, 0.36, 0.6,
            // 0.6), give or take the quantizing of 0.25.
            for (size_t i = 0; i < 4; ++i) {
                const Rgba s = quantizedRgba(layer[i]);
                double a = s[3] * c.opacity;
                if (c.hasMask > 0.5) {
                    const double m = quantized(mask[i][0]);
                    a *= c.invert > 0.5 ? 1 - m : m;
                }
                expected.push_back({s[0] * a, s[1] * a, s[2] * a, a});
            }
            expectPixels(out, 2, 2, expected, "layer");
        }
        // A half-transparent red at opacity 0.5: (1, 0, 0, 0.5) gives (0.25, 0, 0, 0.25), premultiplied.
        const QImage single = drawProgram(rt, f, layerProgram(rt), QSize(2, 2), {layerTex, maskTex},
                                          [&](QOpenGLShaderProgram *p) {
                                              // The sampler units are not set again. Uniform
                                              // values belong to the program object and last
                                              // between draws, and layerProgram returns the same
                                              // program as in the loop, so u_layer is still 0 and
                                              // u_mask still 1.
                                              p->setUniformValue("u_model", QMatrix4x4());
                                              p->setUniformValue("u_opacity", 0.5f);
                                              p->setUniformValue("u_hasMask", 0.0f);
                                              p->setUniformValue("u_maskInvert", 0.0f);
                                          });
        EXPECT_NEAR(channel(single, 0, 0, 0), 0.25, tolerance);
        EXPECT_NEAR(channel(single, 0, 0, 3), 0.25, tolerance);
        f->glDeleteTextures(1, &layerTex);
        f->glDeleteTextures(1, &maskTex);
    });
}

TEST(GpuPrograms, BlendModesCompositeOverTheCanvasCopy)
{
    onGl([](GlRuntime *rt, QOpenGLExtraFunctions *f) {
        QOpenGLShaderProgram *program =
            rt->builtinProgram(GpuPrograms::layerBlendName, GpuPrograms::layerVertex, GpuPrograms::layerBlendFragment);
        ASSERT_NE(program, nullptr);
        // Layer colours (straight) over canvas colours (premultiplied).
        const std::vector<Rgba> layer = {{0.5, 0.5, 0.5, 1}, {0.5, 0.2, 0.9, 0.6}, {1, 0, 0.3, 1}, {0.1, 0.7, 0.4, 0.5}};
        // Pixel 1 is stored premultiplied: (0.3, 0.1, 0.2) at alpha 0.5 stands for the straight
        // colour (0.6, 0.2, 0.4). Pixel 2 is fully transparent and exercises the guard against
        // dividing by zero alpha.
        const std::vector<Rgba> canvas = {{0.25, 0.75, 0.5, 1}, {0.3, 0.1, 0.2, 0.5}, {0, 0, 0, 0}, {0.6, 0.3, 0.9, 1}};
        const std::vector<Rgba> mask = {{1, 0, 0, 1}, {0.5, 0, 0, 1}, {0.2, 0, 0, 1}, {0.7, 0, 0, 1}};
        const GLuint layerTex = rt->uploadTexture(f, imageFromTable(2, 2, layer), false);
        const GLuint maskTex = rt->uploadTexture(f, imageFromTable(2, 2, mask), false);
        const GLuint dstTex = rt->uploadTexture(f, imageFromTable(2, 2, canvas), false);

        // Reference for one channel, both inputs straight. Overlay, mode 3, switches on the canvas
        // value and not on the layer's: base 0.25 with s 0.9 gives 2 * 0.25 * 0.9 = 0.45, whereas
        // switching on s would give 0.85.
        auto blend = [](int mode, double base, double s) {
            switch (mode) {
            case 1: return base * s;
            case 2: return 1 - (1 - base) * (1 - s);
            case 3: return base < 0.5 ? 2 * base * s : 1 - 2 * (1 - base) * (1 - s);
            case 5: return std::min(base, s);
            case 6: return std::max(base, s);
            default: return s;
            }
        };
        // Modes 0, 4 and 9 all take the default branch, the layer colour unchanged; 9 checks that
        // a number without a case of its own acts as a normal blend.
        for (int mode : {0, 1, 2, 3, 4, 5, 6, 9}) {
            for (double hasMask : {0.0, 1.0}) {
                const double opacity = 0.8;
                const QImage out = drawProgram(rt, f, program, QSize(2, 2), {layerTex, maskTex, dstTex},
                                               [&](QOpenGLShaderProgram *p) {
                                                   p->setUniformValue("u_model", QMatrix4x4());
                                                   p->setUniformValue("u_layer", 0);
                                                   p->setUniformValue("u_mask", 1);
                                                   p->setUniformValue("u_dst", 2);
                                                   p->setUniformValue("u_opacity", float(opacity));
                                                   p->setUniformValue("u_hasMask", float(hasMask));
                                                   p->setUniformValue("u_maskInvert", 0.0f);
                                                   p->setUniformValue("u_canvasSize", QVector2D(2, 2));
                                                   p->setUniformValue("u_blendMode", mode);
                                               });
                std::vector<Rgba> expected;
                for (size_t i = 0; i < 4; ++i) {
                    const Rgba src = quantizedRgba(layer[i]);
                    const Rgba dst = quantizedRgba(canvas[i]);
                    // Effective source alpha: the layer's own alpha times the opacity, times the
                    // mask's red when there is a mask.
                    double sa = src[3] * opacity * (hasMask > 0.5 ? quantized(mask[i][0]) : 1.0);
                    Rgba e;
                    for (size_t c = 0; c < 3; ++c) {
                        // The blend formulas need straight colour, so the canvas is divided by its
                        // alpha first. A transparent canvas pixel counts as black.
                        const double base = dst[3] > 0.0001 ? dst[c] / dst[3] : 0.0;
                        const double b = std::clamp(blend(mode, base, src[c]), 0.0, 1.0);
                        // Pixel 1 in mode 1 without a mask: base is 0.6, b = 0.6 * 0.5 = 0.3 and
                        // sa = 0.6 * 0.8 = 0.48, so red is 0.3 * 0.48 + 0.6 * 0.5 * 0.52 = 0.3,
                        // roughly, and alpha 0.48 + 0.5 * 0.52 = 0.74. The blended colour is
                        // weighted by sa alone, not by the canvas alpha, so multiplying over the
                        // transparent pixel 2 gives black at alpha 0.8.
                        e[c] = b * sa + base * dst[3] * (1 - sa);
                    }
                    e[3] = sa + dst[3] * (1 - sa);
                    expected.push_back(e);
                }
                // qPrintable points into a temporary that lives until the end of this statement,
                // long enough for the call; keeping the pointer in a variable would leave it
                // dangling.
                expectPixels(out, 2, 2, expected, qPrintable(QStringLiteral("blend mode %1").arg(mode)));
            }
        }
        // The overlay examples: 0.5 over 0.25 gives 0.25; 0.5 over 0.75 gives 0.75.
        const std::vector<Rgba> half = {{0.5, 0.5, 0.5, 1}, {0.5, 0.5, 0.5, 1}, {0.5, 0.5, 0.5, 1}, {0.5, 0.5, 0.5, 1}};
        const GLuint halfTex = rt->uploadTexture(f, imageFromTable(2, 2, half), false);
        // With an opaque layer, opacity 1 and no mask, sa is 1 and the output is the bare blend
        // result. The sampler units, u_dst on 2 among them, remain from the draws in the loop.
        const QImage overlay = drawProgram(rt, f, program, QSize(2, 2), {halfTex, maskTex, dstTex},
                                           [&](QOpenGLShaderProgram *p) {
                                               p->setUniformValue("u_model", QMatrix4x4());
                                               p->setUniformValue("u_opacity", 1.0f);
                                               p->setUniformValue("u_hasMask", 0.0f);
                                               p->setUniformValue("u_maskInvert", 0.0f);
                                               p->setUniformValue("u_canvasSize", QVector2D(2, 2));
                                               p->setUniformValue("u_blendMode", 3);
                                           });
        EXPECT_NEAR(channel(overlay, 0, 0, 0), 0.25, tolerance); // base 0.25
        EXPECT_NEAR(channel(overlay, 0, 0, 1), 0.75, tolerance); // base 0.75
        for (GLuint t : {layerTex, maskTex, dstTex, halfTex})
            f->glDeleteTextures(1, &t);
    });
}

namespace {

// Linear filtering of a row-major picture with clamp-to-edge, at texture coordinate (s, t).
Rgba sampleLinear(const std::vector<Rgba> &pixels, int w, int h, double s, double t)
{
    // Texel centres lie at half positions, so the middle of pixel 0 in a row of two, s = 0.25,
    // maps to x = 0 and returns that pixel unmixed.
    const double x = s * w - 0.5, y = t * h - 0.5;
    // floor, not a plain cast, because x can be negative: at s = 0, x is -0.5, which must give x0
    // = -1 and fx = 0.5. A cast would give 0 and a negative weight.
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    // Clamping the indices repeats the border pixel. For x0 = -1 both horizontal neighbours are
    // pixel 0, so the mix returns its colour.
    auto at = [&](int px, int py) {
        return quantizedRgba(pixels[size_t(std::clamp(py, 0, h - 1) * w + std::clamp(px, 0, w - 1))]);
    };
    Rgba out{};
    for (size_t c = 0; c < 4; ++c)
        out[c] = (at(x0, y0)[c] * (1 - fx) + at(x0 + 1, y0)[c] * fx) * (1 - fy)
               + (at(x0, y0 + 1)[c] * (1 - fx) + at(x0 + 1, y0 + 1)[c] * fx) * fy;
    return out;
}

// Computes a one-directional blur directly: for each pixel, 17 linear samples spread from -radius
// to +radius along the direction given by texelX and texelY, averaged with Gaussian weights. Alpha
// is averaged like the colour channels, with no premultiplying.
std::vector<Rgba> blurReference(const std::vector<Rgba> &pixels, int w, int h, double texelX, double texelY,
                                double radius)
{
    // The lower bound applies to the weights only, while the sample offsets keep the real radius.
    // Without it a radius of 0 would divide 0 by 0 at the centre tap.
    const double rp = std::max(radius, 0.5);
    std::vector<Rgba> out;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Rgba sum{};
            double weights = 0;
            for (int i = -8; i <= 8; ++i) {
                // A Gaussian over the tap number i, not the distance in pixels, with a deviation
                // of rp / 3. Radius 3 gives tap 1 the weight exp(-0.5) = 0.61 and tap 3 exp(-4.5)
                // = 0.011; at radius 8 that small weight is reached only at tap 8.
                const double wgt = std::exp(-double(i * i) / (2 * rp * rp / 9));
                const Rgba s = sampleLinear(pixels, w, h, (x + 0.5) / w + texelX * i * radius / 8,
                                            (y + 0.5) / h + texelY * i * radius / 8);
                for (size_t c = 0; c < 4; ++c)
                    sum[c] += wgt * s[c];
                weights += wgt;
            }
            // The centre tap alone contributes exp(0) = 1, so the sum of weights is at least 1 and
            // the lower bound never takes effect here.
            for (size_t c = 0; c < 4; ++c)
                sum[c] /= std::max(weights, 0.0001);
            out.push_back(sum);
        }
    }
    return out;
}

} // namespace

TEST(GpuPrograms, BackgroundBlurWeighs17TapsOverTheRadius)
{
    onGl([](GlRuntime *rt, QOpenGLExtraFunctions *f) {
        QOpenGLShaderProgram *program = rt->builtinProgram(GpuPrograms::backgroundBlurName,
                                                           GpuPrograms::fullScreenVertex,
                                                           GpuPrograms::backgroundBlurFragment);
        ASSERT_NE(program, nullptr);
        const std::vector<Rgba> square = {{1, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 0.5}, {1, 1, 1, 1}};
        const std::vector<Rgba> ramp = {{0, 0, 0, 1}, {0.2, 0.1, 1, 1}, {0.4, 0.9, 0, 1}, {0.6, 0.2, 0.3, 1},
                                        {1, 0.5, 0.7, 1}};
        struct Case {
            const std::vector<Rgba> *pixels;
            int w, h;
            double dirX, dirY, radius;
        };
        // Radius 8: taps one pixel apart; radius 0.25: all within a quarter pixel (the centre tap
        // dominates); radius 3: taps 3/8 pixel apart, between texels.
        for (const Case &c : {Case{&square, 2, 2, 1, 0, 8}, Case{&square, 2, 2, 0, 1, 8}, Case{&square, 2, 2, 1, 0, 0.25},
                              Case{&ramp, 5, 1, 1, 0, 3}, Case{&ramp, 5, 1, 1, 0, 8}}) {
            const GLuint input = rt->uploadTexture(f, imageFromTable(c.w, c.h, *c.pixels), false);
            // One pixel's step along the blur direction in texture coordinates, zero on the other
            // axis: (1, 0) on a picture two pixels wide gives (0.5, 0).
            const double texelX = c.dirX / c.w, texelY = c.dirY / c.h;
            const QImage out = drawProgram(rt, f, program, QSize(c.w, c.h), {input}, [&](QOpenGLShaderProgram *p) {
                p->setUniformValue("u_currentTexture", 0);
                p->setUniformValue("u_texel", QVector2D(float(texelX), float(texelY)));
                p->setUniformValue("u_radius", float(c.radius));
            });
            expectPixels(out, c.w, c.h, blurReference(*c.pixels, c.w, c.h, texelX, texelY, c.radius),
                         qPrintable(QStringLiteral("blur radius %1").arg(c.radius)));
            // At radius 0.25 the weights use 0.5, so the first neighbouring tap gets exp(-18),
            // about 0.00000002, and the output must equal the input. This check does not depend on
            // blurReference.
            if (c.radius < 1)
                expectPixels(out, c.w, c.h, *c.pixels, "tiny radius keeps the picture");
            f->glDeleteTextures(1, &input);
        }
    });
}

TEST(GpuPrograms, Nv12ConversionFullAndLimitedRange)
{
    onGl([](GlRuntime *rt, QOpenGLExtraFunctions *f) {
        struct Case {
            uchar y, u, v;
            Nv12ColorRange range;
            Nv12ColorMatrix matrix;
            Rgba expected; // exact values; the check allows for 8-bit steps
            // Scales the allowed error in units of about two 8-bit steps: 1 allows two steps, 2
            // allows four.
            double slack;
        };
        const double g = 0.5 - 0.4681 * 0.5; // BT.709 green of full-range (128, 128, 255): 0.266
        const auto bt709 = Nv12ColorMatrix::Bt709, bt601 = Nv12ColorMatrix::Bt601;
        const auto full = Nv12ColorRange::Full, limited = Nv12ColorRange::Limited;
        // Some expected values leave 0..1 on purpose and are clamped in the check. In the limited
        // rows 240 and 16 both lie 112 from the neutral 128, half of the 224 range: red of the
        // BT.709 row is 0.502 + 1.5748 * 0.5 = 1.29, clamped to 1, and blue of the BT.601 row is
        // 0.502 - 0.886, clamped to 0.
        const std::vector<Case> cases = {
            {0, 128, 128, full, bt709, {0, 0, 0, 1}, 2},
            {255, 128, 128, full, bt709, {1, 1, 1, 1}, 1},
            {128, 128, 255, full, bt709, {1, g, 0.5, 1}, 2},
            // Limited range: 16 is black and 235 white, whatever the matrix.
            {16, 128, 128, limited, bt709, {0, 0, 0, 1}, 1},
            {235, 128, 128, limited, bt709, {1, 1, 1, 1}, 1},
            {235, 128, 128, limited, bt601, {1, 1, 1, 1}, 1},
            {126, 128, 240, limited, bt709, {(126 - 16) / 219.0 + 1.5748 * 112 / 224.0,
                                          (126 - 16) / 219.0 - 0.4681 * 112 / 224.0, (126 - 16) / 219.0, 1}, 1},
            {126, 16, 128, limited, bt601, {(126 - 16) / 219.0, (126 - 16) / 219.0 + 0.344136 * 112 / 224.0,
                                         (126 - 16) / 219.0 - 1.772 * 112 / 224.0, 1}, 1},
        };
        for (const Case &c : cases) {
            // An NV12 frame of 2x2 is six bytes: four luma bytes, then one U and V pair shared by
            // the four pixels. All four output pixels must therefore have the same colour.
            QByteArray frame(4, char(c.y));
            frame.append(char(c.u));
            frame.append(char(c.v));
            FboHandle out = rt->nv12ToFbo(f, frame, 2, 2, YuvConversion::make(c.range, c.matrix));
            ASSERT_TRUE(out.isValid());
            const QImage pixels = rt->readPixels(f, out);
            // The framebuffer goes back to the runtime only after its pixels were read into the
            // image; the checks below use that image alone.
            rt->releaseFbo(out);
            for (int p = 0; p < 4; ++p)
                for (int ch = 0; ch < 4; ++ch)
                    EXPECT_NEAR(channel(pixels, p % 2, p / 2, ch), std::clamp(c.expected[size_t(ch)], 0.0, 1.0),
                                c.slack * 2.01 / 255)
                        << "y " << int(c.y) << " u " << int(c.u) << " v " << int(c.v) << " channel " << ch;
        }
    });
}

TEST(GpuPrograms, TimeEchoBlendWeighsTheNewerFrame)
{
    onGl([](GlRuntime *rt, QOpenGLExtraFunctions *f) {
        QOpenGLShaderProgram *program = rt->builtinProgram(GpuPrograms::timeEchoBlendName,
                                                           GpuPrograms::fullScreenVertex,
                                                           GpuPrograms::timeEchoBlendFragment);
        ASSERT_NE(program, nullptr);
        const std::vector<Rgba> over = {{1, 0.5, 0, 1}, {0.2, 0.9, 0.6, 0.5}, {1, 1, 1, 0}, {0.8, 0.8, 0.1, 1}};
        const std::vector<Rgba> base = {{0, 0.5, 1, 1}, {0.7, 0.1, 0.3, 0.4}, {0.5, 0.5, 0.5, 1}, {0.6, 0.9, 0.2, 0.8}};
        const GLuint overTex = rt->uploadTexture(f, imageFromTable(2, 2, over), false);
        const GLuint baseTex = rt->uploadTexture(f, imageFromTable(2, 2, base), false);
        // Mode 0 mixes, 1 adds and 2 screens the newer frame onto the base.
        for (int mode : {0, 1, 2}) {
            // 1.4 checks that the opacity is clamped: it must give the same picture as 1.0.
            for (double opacity : {0.0, 0.6, 1.4}) {
                const QImage out = drawProgram(rt, f, program, QSize(2, 2), {overTex, baseTex},
                                               [&](QOpenGLShaderProgram *p) {
                                                   p->setUniformValue("u_currentTexture", 0);
                                                   p->setUniformValue("u_texture1", 1);
                                                   p->setUniformValue("opacity", float(opacity));
                                                   // The mode is passed as a float here but as an int
                                                   // to the layer blend. The overload of
                                                   // setUniformValue picks the GL call, which has to
                                                   // match the type the shader declares.
                                                   p->setUniformValue("blendMode", float(mode));
                                               });
                std::vector<Rgba> expected;
                for (size_t i = 0; i < 4; ++i) {
                    const Rgba o = quantizedRgba(over[i]), b = quantizedRgba(base[i]);
                    // Pixel 1 at opacity 0.6 has a = 0.6 * 0.5 = 0.3. Its red, 0.2 over 0.7,
                    // becomes 0.7 * 0.7 + 0.2 * 0.3 = 0.55 in mode 0, 0.7 + 0.06 = 0.76 in mode 1
                    // and 1 - 0.3 * 0.94 = 0.718 in mode 2.
                    const double a = std::clamp(opacity, 0.0, 1.0) * o[3];
                    Rgba e;
                    for (size_t c = 0; c < 3; ++c) {
                        const double v = mode == 2 ? 1 - (1 - b[c]) * (1 - a * o[c])
                                       : mode == 1 ? b[c] + a * o[c]
                                                   : b[c] * (1 - a) + o[c] * a;
                        e[c] = std::clamp(v, 0.0, 1.0);
                    }
                    // Alpha is added in each mode, also when mixing: 0.4 + 0.3 = 0.7 for pixel 1,
                    // where ordinary compositing would give 0.58.
                    e[3] = std::clamp(b[3] + a, 0.0, 1.0);
                    expected.push_back(e);
                }
                expectPixels(out, 2, 2, expected, qPrintable(QStringLiteral("echo mode %1").arg(mode)));
                // With a = 0 all three formulas reduce to b, so the base must come through
                // whatever the mode.
                if (opacity == 0.0)
                    expectPixels(out, 2, 2, base, "opacity 0 keeps the base");
            }
        }
        f->glDeleteTextures(1, &overTex);
        f->glDeleteTextures(1, &baseTex);
    });
}

TEST(GpuPrograms, CopyReproducesTheTexture)
{
    onGl([](GlRuntime *rt, QOpenGLExtraFunctions *f) {
        // The colour channels exceed alpha, which no premultiplied pixel could have. Blending or
        // premultiplying during the copy would change them, red 0.3 to 0.06 for instance.
        const QImage one = imageFromTable(1, 1, {{0.3, 0.6, 0.9, 0.2}});
        const GLuint texture = rt->uploadTexture(f, one, false);
        FboHandle target = rt->acquireFbo(1, 1);
        ASSERT_TRUE(rt->copyToFbo(f, texture, target));
        // Compared without tolerance: a copy has no arithmetic that could excuse a step of
        // difference.
        EXPECT_EQ(rt->readPixels(f, target), one);
        rt->releaseFbo(target);
        f->glDeleteTextures(1, &texture);
    });
}

namespace {

// Builds a pipeline in memory, numbering the passes by their place in the list and giving them
// made-up file names. sourceSignature is not filled in, and valid is set by hand.
EffectPipeline pipelineOf(const QStringList &sources)
{
    EffectPipeline pipeline;
    for (int i = 0; i < sources.size(); ++i) {
        EffectPipeline::Pass pass;
        pass.passIndex = i;
        pass.fragmentShader = QStringLiteral("pass%1.frag").arg(i);
        pass.fragmentSource = sources[i];
        pipeline.passes.append(pass);
    }
    pipeline.valid = true;
    return pipeline;
}

const QString plainPass = QStringLiteral(
    "#version 330 core\nin vec2 v_texCoord;\nout vec4 fragColor;\nuniform sampler2D u_currentTexture;\n"
    "void main() { fragColor = texture(u_currentTexture, v_texCoord); }\n");
const QString redPass = QStringLiteral(
    "#version 330 core\nin vec2 v_texCoord;\nout vec4 fragColor;\nvoid main() { fragColor = vec4(1, 0, 0, 1); }\n");

} // namespace

TEST(GpuPrograms, PackagePassesAreCachedByKeyAndShaderTexts)
{
    onGl([](GlRuntime *rt, QOpenGLExtraFunctions *) {
        const EffectPipeline one = pipelineOf({plainPass});
        GpuProgramSet *a = rt->passProgram(QStringLiteral("pkg_a"), one);
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->ready);
        EXPECT_EQ(a->name, QStringLiteral("pkg_a"));
        EXPECT_EQ(a->signature, effectPipelineSignature(one));
        ASSERT_EQ(a->passPrograms.size(), 1u);
        // Kept so that the next request can be shown to return not just the same set but the same
        // compiled program inside it.
        QOpenGLShaderProgram *built = a->passPrograms[0].get();
        EXPECT_EQ(rt->passProgram(QStringLiteral("pkg_a"), one), a);
        EXPECT_EQ(a->passPrograms[0].get(), built) << "built once";

        // Same sources under another key: a set of its own.
        GpuProgramSet *b = rt->passProgram(QStringLiteral("pkg_b"), one);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(b, a);
        EXPECT_NE(b->passPrograms[0].get(), a->passPrograms[0].get());

        // A changed source, or an extra pass with the same first source, rebuilds the set.
        GpuProgramSet *changed = rt->passProgram(QStringLiteral("pkg_a"), pipelineOf({redPass}));
        ASSERT_NE(changed, nullptr);
        // From here on the test reads only the sets returned by the newer requests and no longer
        // touches a, whose key now belongs to other sources.
        EXPECT_EQ(changed->signature, effectPipelineSignature(pipelineOf({redPass})));
        EXPECT_NE(changed->signature, effectPipelineSignature(one));
        GpuProgramSet *twoPasses = rt->passProgram(QStringLiteral("pkg_a"), pipelineOf({redPass, plainPass}));
        ASSERT_NE(twoPasses, nullptr);
        EXPECT_EQ(twoPasses->passPrograms.size(), 2u);
        EXPECT_EQ(twoPasses->signature, effectPipelineSignature(pipelineOf({redPass, plainPass})));
        EXPECT_NE(twoPasses->signature, effectPipelineSignature(pipelineOf({redPass})));
        // The texts split differently between the passes are other sources.
        EXPECT_NE(effectPipelineSignature(pipelineOf({redPass + plainPass})), twoPasses->signature);
        // This pipeline, like the one above it, joins to the same text as twoPasses, and it also
        // has two passes. Hashing the joined text, even together with the number of passes, would
        // confuse them; the signature must mark where each text ends.
        EXPECT_NE(effectPipelineSignature(pipelineOf({redPass.left(20), redPass.mid(20) + plainPass})),
                  twoPasses->signature);

        // A pipeline read from a manifest carries its signature, which is used as it is.
        EffectPipeline signedOne = pipelineOf({plainPass});
        signedOne.sourceSignature = effectPipelineSignature(signedOne);
        GpuProgramSet *again = rt->passProgram(QStringLiteral("pkg_signed"), signedOne);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->signature, signedOne.sourceSignature);
    });
}

TEST(GpuPrograms, BrokenPackagePassesLogOnceUntilTheirTextsChange)
{
    onGl([](GlRuntime *rt, QOpenGLExtraFunctions *) {
        tovel::test::MessageCapture capture;
        EffectPipeline broken = pipelineOf({plainPass, QStringLiteral("#version 330 core\nvoid main() { oops }\n")});
        // Index and path are set apart from the list position, 1, and the generated name, so the
        // message must take both from the pass itself.
        broken.passes[1].passIndex = 7;
        broken.passes[1].fragmentShader = QStringLiteral("shaders/bad.frag");
        // Every layer of every frame asks again: the failure is remembered, not compiled and logged anew.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(rt->passProgram(QStringLiteral("pkg_bad"), broken), nullptr);
        EXPECT_EQ(capture.count(QStringLiteral("GlRuntime: fragment compile failed for pkg_bad pass 7 (shaders/bad.frag): ")),
                  1);

        // A pass calling a function it never defines compiles but fails to link.
        capture.clear();
        const EffectPipeline mismatched = pipelineOf({QStringLiteral(
            "#version 330 core\nout vec4 fragColor;\nvec4 missing();\nvoid main() { fragColor = missing(); }\n")});
        // Asked twice and logged once: link failures are remembered in the same way as compile
        // failures.
        EXPECT_EQ(rt->passProgram(QStringLiteral("pkg_link"), mismatched), nullptr);
        EXPECT_EQ(rt->passProgram(QStringLiteral("pkg_link"), mismatched), nullptr);
        EXPECT_EQ(capture.count(QStringLiteral("GlRuntime: link failed for pkg_link pass 0: ")), 1);

        // Once the package is mended it builds; broken again, it is compiled and logged again.
        EXPECT_NE(rt->passProgram(QStringLiteral("pkg_bad"), pipelineOf({plainPass, redPass})), nullptr);
        EXPECT_EQ(rt->passProgram(QStringLiteral("pkg_bad"), broken), nullptr);
        // The capture was cleared before the link case, so this one message comes from the latest
        // request. The working build in between replaced the remembered failure, and the old
        // broken texts were compiled afresh.
        EXPECT_EQ(capture.count(QStringLiteral("GlRuntime: fragment compile failed for pkg_bad pass 7 (shaders/bad.frag): ")),
                  1);
    });
}
