#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float strength;
uniform float centerX;
uniform float centerY;

const int TAPS = 24;

// Colour weighted by coverage, so that the colour of transparent pixels never bleeds in.
vec4 premultiplied(vec2 uv)
{
    vec4 c = texture(u_currentTexture, uv);
    return vec4(c.rgb * c.a, c.a);
}

vec4 straight(vec4 c)
{
    return c.a > 0.0 ? vec4(c.rgb / c.a, c.a) : vec4(0.0);
}

// Averages along the line from the centre point, as a zoom during the exposure would.
void main()
{
    vec2 c = vec2(centerX, centerY);
    vec4 sum = vec4(0.0);
    for (int i = 0; i < TAPS; ++i) {
        float scale = 1.0 - max(strength, 0.0) * float(i) / float(TAPS - 1);
        sum += premultiplied(c + (v_texCoord - c) * scale);
    }
    fragColor = straight(sum / float(TAPS));
}
