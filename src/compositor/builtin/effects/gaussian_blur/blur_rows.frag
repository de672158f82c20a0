#version 330 core
// Horizontal half of a separable Gaussian blur (sigma = radius / 2, taps out to the radius). The
// source holds straight alpha; the sums are taken over premultiplied colour, so that the colour of
// transparent pixels never bleeds into the edges, and stored premultiplied for the second pass.
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float u_blurRadius;

vec4 premultiplied(vec2 uv)
{
    vec4 c = texture(u_currentTexture, uv);
    return vec4(c.rgb * c.a, c.a);
}

void main()
{
    float radius = clamp(u_blurRadius, 0.0, 64.0);
    int taps = int(ceil(radius));
    if (taps < 1) {
        fragColor = premultiplied(v_texCoord);
        return;
    }
    float sigma = max(radius * 0.5, 0.5);
    float k = -0.5 / (sigma * sigma);
    vec2 texel = vec2(1.0 / u_resolution.x, 0.0);
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int i = -taps; i <= taps; ++i) {
        float w = exp(k * float(i * i));
        sum += premultiplied(v_texCoord + texel * float(i)) * w;
        total += w;
    }
    fragColor = sum / total;
}
