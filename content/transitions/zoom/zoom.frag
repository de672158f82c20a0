#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_fromTexture;
uniform sampler2D u_toTexture;
uniform vec2 u_resolution;
uniform float u_progress;
uniform float strength;

// The outgoing picture zooms in towards the viewer while the incoming one settles from the same
// enlargement down to its own size; the two cross-fade over the middle half.
void main()
{
    float s = max(strength, 0.0);
    vec2 c = v_texCoord - 0.5;
    vec2 fromUv = 0.5 + c / (1.0 + s * u_progress);
    vec2 toUv = 0.5 + c / (1.0 + s * (1.0 - u_progress));
    float t = smoothstep(0.25, 0.75, u_progress);
    fragColor = mix(texture(u_fromTexture, fromUv), texture(u_toTexture, toUv), t);
}
