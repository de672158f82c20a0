#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_fromTexture;
uniform sampler2D u_toTexture;
uniform vec2 u_resolution;
uniform float u_progress;
uniform float direction;

const int TAPS = 16;

vec2 frameStep(float degrees)
{
    vec2 d = vec2(cos(radians(degrees)), sin(radians(degrees)));
    return d / max(abs(d.x), abs(d.y));
}

// The sides pushed as one strip, so both pictures at a place: the outgoing one before the seam,
// the incoming one after it.
vec4 strip(vec2 uv, vec2 d, float p)
{
    vec2 fromUv = uv - d * p;
    bool inFrom = all(greaterThanEqual(fromUv, vec2(0.0))) && all(lessThanEqual(fromUv, vec2(1.0)));
    return inFrom ? texture(u_fromTexture, fromUv) : texture(u_toTexture, uv + d * (1.0 - p));
}

// A fast camera swing: the pictures rush past along the direction, smeared by motion blur.
void main()
{
    vec2 d = frameStep(direction);
    float p = smoothstep(0.0, 1.0, u_progress);
    float smear = 0.25 * max(sin(3.14159265 * u_progress), 0.0);
    vec4 sum = vec4(0.0);
    for (int i = 0; i < TAPS; ++i)
        sum += strip(v_texCoord, d, p + smear * (float(i) / float(TAPS - 1) - 0.5) * (1.0 - abs(2.0 * p - 1.0)));
    fragColor = sum / float(TAPS);
}
