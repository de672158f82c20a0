#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_fromTexture;
uniform sampler2D u_toTexture;
uniform vec2 u_resolution;
uniform float u_progress;
uniform float radius;

const int TAPS = 24;

// Both pictures blurred by the same amount, greatest half-way, over a disc of taps laid out on a
// golden-angle spiral.
vec4 blurred(sampler2D image, vec2 uv, float r)
{
    vec4 sum = texture(image, uv);
    for (int i = 1; i < TAPS; ++i) {
        float f = sqrt(float(i) / float(TAPS));
        float a = float(i) * 2.39996;
        sum += texture(image, uv + vec2(cos(a), sin(a)) * f * r / u_resolution);
    }
    return sum / float(TAPS);
}

void main()
{
    float r = max(radius, 0.0) * max(sin(3.14159265 * u_progress), 0.0);
    vec4 a = blurred(u_fromTexture, v_texCoord, r);
    vec4 b = blurred(u_toTexture, v_texCoord, r);
    fragColor = mix(a, b, smoothstep(0.2, 0.8, u_progress));
}
