#pragma once

#include <QString>

// GLSL texts of the built-in programs and the names they are cached under in the GL runtime.
// Every layer and effect drawing of the system goes through these; the attribute, varying and
// uniform names are relied on by the renderer, the effect executor and package shaders.
namespace GpuPrograms {

// Names in the runtime's program map.
inline const QString layerName = QStringLiteral("__layer__");
inline const QString layerPremultipliedName = QStringLiteral("__layer_premultiplied__");
inline const QString layerBlendName = QStringLiteral("__layer_blend__");
inline const QString backgroundBlurName = QStringLiteral("__bg_blur__");
inline const QString nv12Name = QStringLiteral("__nv12__");
inline const QString layerNv12Name = QStringLiteral("__layer_nv12__");
inline const QString layerNv12OpaqueName = QStringLiteral("__layer_nv12_opaque__");
inline const QString layerBlendNv12Name = QStringLiteral("__layer_blend_nv12__");
inline const QString timeEchoBlendName = QStringLiteral("__time_echo_blend__");

// The key of an effect package's programs. Prefixed, as transitions' keys are ("transition:" and the
// kind), so that no package id can name a built-in program or a transition's programs.
inline QString effectProgramKey(const QString &packageId)
{
    return QStringLiteral("effect:") + packageId;
}

// Vertex shaders. Both take a_position (location 0) and a_texCoord (location 1) and pass
// v_texCoord on; the layer one places the quad with the u_model matrix.
extern const char *const layerVertex;
extern const char *const fullScreenVertex;

// Fragment shaders.
extern const char *const layerFragment;      // u_layer, u_mask, u_opacity, u_hasMask, u_maskInvert
extern const char *const layerPremultipliedFragment; // the same uniforms, for premultiplied pictures
extern const char *const layerBlendFragment; // plus u_dst, u_canvasSize, u_blendMode
extern const char *const backgroundBlurFragment; // u_currentTexture, u_texel, u_radius (17 taps)
// u_y, u_uv, and the conversion uniforms u_yuvOffset (vec3), u_yuvScale (vec3), u_yuvToRgb (mat3).
extern const char *const nv12Fragment;
// A video frame drawn from its planes as a layer: the NV12 uniforms, then u_mask, u_opacity,
// u_hasMask and u_maskInvert as in layerFragment.
extern const char *const layerNv12Fragment;
// A video frame drawn from its planes in a blend mode: the NV12 uniforms and those of layerBlendFragment
// but u_layer.
extern const char *const layerBlendNv12Fragment;
extern const char *const timeEchoBlendFragment; // u_currentTexture, u_texture1, opacity, blendMode
extern const char *const copyFragment;          // u_currentTexture

} // namespace GpuPrograms
