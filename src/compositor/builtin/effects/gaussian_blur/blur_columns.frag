#version 330 core
// Vertical half of the separable Gaussian blur over the premultiplied rows; the result goes back
// to straight alpha, as effect results are kept.
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float u_blurRadius;

vec4 straight(vec4 c)
{
    return c.a > 0.0 ? vec4(c.rgb / c.a, c.a) : vec4(0.0);
}

void main()
{
    float radius = clamp(u_blurRadius, 0.0, 64.0);
    int taps = int(ceil(radius));
    if (taps < 1) {
        fragColor = straight(texture(u_currentTexture, v_texCoord));
        return;
    }
    float sigma = max(radius * 0.5, 0.5);
    float k = -0.5 / (sigma * sigma);
    vec2 texel = vec2(0.0, 1.0 / u_resolution.y);
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int i = -taps; i <= taps; ++i) {
        float w = exp(k * float(i * i));
        sum += texture(u_currentTexture, v_texCoord + texel * float(i)) * w;
        total += w;
    }
    fragColor = straight(sum / total);
}
