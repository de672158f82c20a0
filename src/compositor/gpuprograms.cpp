/*
 * Supplies the GLSL sources as plain strings; nothing is compiled here, so a misspelt name in a
 * shader shows up only when the program is built or its uniforms are set. Both vertex shaders hand
 * v_texCoord to the fragment stage, which lets either be paired with any fragment text below. The
 * layer shaders all write premultiplied colour, whatever form they read. Code shared between
 * shaders sits in macros of string literals, joined by the compiler after the #version line, which
 * GLSL requires to come first. The header's extern declarations must be seen here, because a const
 * pointer at namespace scope otherwise has internal linkage and other files could not link to it.
 */
#include "compositor/gpuprograms.h"

namespace GpuPrograms {

// There is no separate projection step, so u_model alone must take the quad's corners all the way
// to clip space, with scale, rotation and position combined. For a quad from -1 to 1, a horizontal
// scale of 0.5 and a shift of 0.5 send x = -1 to 0 and x = 1 to 1, the right half of the viewport.
// The texture coordinates bypass the matrix, so picture and mask stay fixed to the quad however it
// is placed.
const char *const layerVertex = R"(#version 330 core
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_texCoord;
uniform mat4 u_model;
out vec2 v_texCoord;
void main()
{
    v_texCoord = a_texCoord;
    gl_Position = u_model * vec4(a_position, 0.0, 1.0);
}
)";

// Positions are already clip coordinates: a quad from -1 to 1 fills whatever viewport is set, so
// the caller chooses the output area through the viewport and not through a uniform. The attribute
// locations equal those of layerVertex, so one vertex layout serves both.
const char *const fullScreenVertex = R"(#version 330 core
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_texCoord;
out vec2 v_texCoord;
void main()
{
    v_texCoord = a_texCoord;
    gl_Position = vec4(a_position, 0.0, 1.0);
}
)";

// Straight-alpha layer in, premultiplied out, for blending with (1, 1 - source alpha) or (1, 1).
const char *const layerFragment = R"(#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_layer;
uniform sampler2D u_mask;
uniform float u_opacity;
uniform float u_hasMask;
uniform float u_maskInvert;
void main()
{
    vec4 c = texture(u_layer, v_texCoord);
    float a = c.a * u_opacity;
    if (u_hasMask > 0.5) {
        float m = texture(u_mask, v_texCoord).r;
        a *= mix(m, 1.0 - m, u_maskInvert);
    }
    fragColor = vec4(c.rgb * a, a);
}
)";

// For pictures that already hold premultiplied colour (transition sides and the results of
// transition pipelines): scaled by opacity and mask alone, so that colour is not multiplied by
// alpha a second time.
const char *const layerPremultipliedFragment = R"(#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_layer;
uniform sampler2D u_mask;
uniform float u_opacity;
uniform float u_hasMask;
uniform float u_maskInvert;
void main()
{
    float k = u_opacity;
    if (u_hasMask > 0.5) {
        float m = texture(u_mask, v_texCoord).r;
        k *= mix(m, 1.0 - m, u_maskInvert);
    }
    fragColor = texture(u_layer, v_texCoord) * k;
}
)";

// The blend-mode composite of a layer colour over the canvas, written with blending off. u_dst holds
// the canvas as it was before the draw, read at the fragment's own pixel: a copy of it, or the
// target itself where a texture barrier lets each fragment read the pixel it writes.
#define TOVEL_LAYER_BLEND                                                                                  \
    "uniform sampler2D u_mask;\n"                                                                          \
    "uniform sampler2D u_dst;\n"                                                                           \
    "uniform float u_opacity;\n"                                                                           \
    "uniform float u_hasMask;\n"                                                                           \
    "uniform float u_maskInvert;\n"                                                                        \
    "uniform vec2 u_canvasSize;\n"                                                                         \
    "uniform int u_blendMode;\n"                                                                           \
    "vec3 blendChannels(vec3 base, vec3 s)\n"                                                              \
    "{\n"                                                                                                  \
    "    if (u_blendMode == 1)\n"                                                                          \
    "        return base * s;\n"                                                                           \
    "    if (u_blendMode == 2)\n"                                                                          \
    "        return 1.0 - (1.0 - base) * (1.0 - s);\n"                                                     \
    "    if (u_blendMode == 3) {\n"                                                                        \
    "        vec3 low = 2.0 * base * s;\n"                                                                 \
    "        vec3 high = 1.0 - 2.0 * (1.0 - base) * (1.0 - s);\n"                                          \
    "        return mix(high, low, vec3(lessThan(base, vec3(0.5))));\n"                                    \
    "    }\n"                                                                                              \
    "    if (u_blendMode == 5)\n"                                                                          \
    "        return min(base, s);\n"                                                                       \
    "    if (u_blendMode == 6)\n"                                                                          \
    "        return max(base, s);\n"                                                                       \
    "    return s;\n"                                                                                      \
    "}\n"                                                                                                  \
    "vec4 blendOverCanvas(vec4 src)\n"                                                                     \
    "{\n"                                                                                                  \
    "    float sa = src.a * u_opacity;\n"                                                                  \
    "    if (u_hasMask > 0.5) {\n"                                                                         \
    "        float m = texture(u_mask, v_texCoord).r;\n"                                                   \
    "        sa *= mix(m, 1.0 - m, u_maskInvert);\n"                                                       \
    "    }\n"                                                                                              \
    "    vec4 dst = texelFetch(u_dst, ivec2(gl_FragCoord.xy), 0);\n"                                       \
    "    vec3 dstRgb = dst.a > 0.0001 ? dst.rgb / dst.a : vec3(0.0);\n"                                    \
    "    vec3 blended = clamp(blendChannels(dstRgb, src.rgb), 0.0, 1.0);\n"                                \
    "    float outA = sa + dst.a * (1.0 - sa);\n"                                                          \
    "    vec3 outRgb = blended * sa + dstRgb * dst.a * (1.0 - sa);\n"                                      \
    "    return vec4(outRgb, outA);\n"                                                                     \
    "}\n"

// Expects straight alpha from u_layer, since blendOverCanvas multiplies by alpha itself. The
// canvas is premultiplied, so it is divided by its alpha before the mode's formula, with near-zero
// alpha kept out of the division. Multiply (1) with canvas 0.4 at alpha 0.8, source 0.5 and
// opacity 0.5: base 0.5, blended 0.25, alpha 0.5 + 0.8 * 0.5 = 0.9, colour 0.125 + 0.2 = 0.325.
// Modes without a branch, such as 0 and 4, give plain source-over. The result already contains the
// canvas, so GL blending would count it twice. u_dst must line up with the target pixel for pixel.
const char *const layerBlendFragment = R"(#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_layer;
)" TOVEL_LAYER_BLEND R"(
void main()
{
    fragColor = blendOverCanvas(texture(u_layer, v_texCoord));
}
)";

// One direction of the background blur: 17 taps spanning u_radius pixels to each side.
const char *const backgroundBlurFragment = R"(#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_texel;
uniform float u_radius;
void main()
{
    float r = u_radius;
    float rp = max(r, 0.5);
    float denominator = 2.0 * rp * rp / 9.0;
    vec4 sum = vec4(0.0);
    float weights = 0.0;
    for (int i = -8; i <= 8; ++i) {
        float fi = float(i);
        float w = exp(-fi * fi / denominator);
        sum += w * texture(u_currentTexture, v_texCoord + u_texel * fi * (r / 8.0));
        weights += w;
    }
    fragColor = sum / max(weights, 0.0001);
}
)";

// YUV to RGB with the frame's range and matrix: rgb = u_yuvToRgb * ((yuv - u_yuvOffset) * u_yuvScale),
// shared by the frame conversion and the layer drawn from its planes.
#define TOVEL_NV12_TO_RGB                                                                                  \
    "uniform sampler2D u_y;\n"                                                                             \
    "uniform sampler2D u_uv;\n"                                                                            \
    "uniform vec3 u_yuvOffset;\n"                                                                          \
    "uniform vec3 u_yuvScale;\n"                                                                           \
    "uniform mat3 u_yuvToRgb;\n"                                                                           \
    "vec3 nv12Rgb(vec2 at)\n"                                                                              \
    "{\n"                                                                                                  \
    "    vec3 yuv = vec3(texture(u_y, at).r, texture(u_uv, at).rg);\n"                                     \
    "    return clamp(u_yuvToRgb * ((yuv - u_yuvOffset) * u_yuvScale), 0.0, 1.0);\n"                       \
    "}\n"

// Both planes are sampled at the same normalised position, so the smaller chroma plane is
// stretched by its texture's filter. The offset is subtracted before scaling and is therefore in
// sampled units from 0 to 1: with a luma offset of 16/255 and scale of 255/219, byte 16 becomes 0
// and byte 235 becomes 1. The matrix columns weigh Y, U and V in that order, so a transposed
// upload would mix the channels wrongly. The clamp catches YUV combinations that lie outside RGB.
// With alpha 1 the result is valid as both straight and premultiplied colour.
const char *const nv12Fragment = R"(#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
)" TOVEL_NV12_TO_RGB R"(
void main()
{
    fragColor = vec4(nv12Rgb(v_texCoord), 1.0);
}
)";

// Video has no alpha of its own, so coverage is opacity times mask alone. With opacity 0.8, a mask
// value of 0.25 and u_maskInvert 1, the mask counts as 0.75 and alpha is 0.6; a white pixel is
// then written as 0.6 in all four channels. Being premultiplied, the colour needs a source blend
// factor of one; a factor of source alpha would darken it a second time. The mask is read at the
// picture's own coordinates, so it moves and turns with the layer. With u_hasMask at 0 the
// contents of u_mask have no effect.
const char *const layerNv12Fragment = R"(#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_mask;
uniform float u_opacity;
uniform float u_hasMask;
uniform float u_maskInvert;
)" TOVEL_NV12_TO_RGB R"(
void main()
{
    float a = u_opacity;
    if (u_hasMask > 0.5) {
        float m = texture(u_mask, v_texCoord).r;
        a *= mix(m, 1.0 - m, u_maskInvert);
    }
    fragColor = vec4(nv12Rgb(v_texCoord) * a, a);
}
)";

// A video frame drawn from its planes in a blend mode, in the same draw: no picture of its own first.
const char *const layerBlendNv12Fragment = R"(#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
)" TOVEL_NV12_TO_RGB TOVEL_LAYER_BLEND R"(
void main()
{
    fragColor = blendOverCanvas(vec4(nv12Rgb(v_texCoord), 1.0));
}
)";

#undef TOVEL_NV12_TO_RGB
#undef TOVEL_LAYER_BLEND

// Blends a newer frame (u_currentTexture) over the accumulated older ones (u_texture1).
const char *const timeEchoBlendFragment = R"(#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform sampler2D u_texture1;
uniform float opacity;
uniform float blendMode;
void main()
{
    vec4 over = texture(u_currentTexture, v_texCoord);
    vec4 base = texture(u_texture1, v_texCoord);
    float a = clamp(opacity, 0.0, 1.0) * over.a;
    vec3 rgb;
    if (blendMode > 1.5)
        rgb = 1.0 - (1.0 - base.rgb) * (1.0 - a * over.rgb);
    else if (blendMode > 0.5)
        rgb = base.rgb + a * over.rgb;
    else
        rgb = mix(base.rgb, over.rgb, a);
    fragColor = vec4(clamp(rgb, 0.0, 1.0), clamp(base.a + a, 0.0, 1.0));
}
)";

// Passes all four channels through untouched, so straight colour stays straight and premultiplied
// stays premultiplied. With GL blending on, the target's old contents could mix into the copy. If
// source and target have the same size and the coordinates run from 0 to 1, samples fall on texel
// centres (pixel 0 of 100 reads at 0.005), so even linear filtering returns exact values; with
// different sizes the texture's filter does the scaling.
const char *const copyFragment = R"(#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
void main()
{
    fragColor = texture(u_currentTexture, v_texCoord);
}
)";

} // namespace GpuPrograms
