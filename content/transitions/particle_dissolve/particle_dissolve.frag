#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_fromTexture;
uniform sampler2D u_toTexture;
uniform vec2 u_resolution;
uniform float u_progress;
uniform float grain;
uniform float drift;

float hash(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }

// The outgoing picture breaks into specks that drift upwards and vanish one by one, each at a
// moment of its own, uncovering the incoming picture.
void main()
{
    vec2 aspect = vec2(u_resolution.x / u_resolution.y, 1.0);
    vec2 n = max(floor(grain + 0.5), 1.0) * aspect;
    // Specks rise as the transition goes on; a pixel shows the speck that has risen onto it.
    vec2 uv = v_texCoord + vec2(0.0, drift * u_progress);
    vec2 speck = floor(uv * n);
    float gone = hash(speck) * 0.8;
    bool shown = u_progress < gone + 0.2 * (1.0 - u_progress) && uv.y <= 1.0;
    fragColor = shown ? texture(u_fromTexture, uv) : texture(u_toTexture, v_texCoord);
}
