#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_fromTexture;
uniform sampler2D u_toTexture;
uniform vec2 u_resolution;
uniform float u_progress;
uniform float scale;
uniform float softness;

float hash(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }

// Value noise: hashed lattice values blended smoothly, in 0 .. 1.
float noise(vec2 p)
{
    vec2 i = floor(p);
    vec2 f = p - i;
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), f.x), mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0)), f.x), f.y);
}

// 0 where the edge has not reached m (0 .. 1) yet, 1 behind it; the edge runs from before 0 at
// progress 0 to past 1 at progress 1, so both ends show one side only.
float reveal(float m, float p, float softness)
{
    float s = max(softness, 0.0001);
    return 1.0 - smoothstep(p * (1.0 + s) - s, p * (1.0 + s), m);
}

// The incoming picture spreads like ink in water, through the low places of a cloudy noise first.
void main()
{
    vec2 p = v_texCoord * vec2(u_resolution.x / u_resolution.y, 1.0) * scale;
    float m = 0.5 * noise(p) + 0.3 * noise(p * 2.1 + 7.0) + 0.2 * noise(p * 4.3 + 3.0);
    float t = reveal(clamp((m - 0.15) / 0.7, 0.0, 1.0), u_progress, softness);
    fragColor = mix(texture(u_fromTexture, v_texCoord), texture(u_toTexture, v_texCoord), t);
}
