#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float blurLength;
uniform float angle;

const int TAPS = 25;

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

// Averages the picture along a line through each point, as a fast camera move smears it.
void main()
{
    float a = radians(angle);
    vec2 d = vec2(cos(a), sin(a)) * max(blurLength, 0.0) / u_resolution;
    vec4 sum = vec4(0.0);
    for (int i = 0; i < TAPS; ++i)
        sum += premultiplied(v_texCoord + d * (float(i) / float(TAPS - 1) - 0.5));
    fragColor = straight(sum / float(TAPS));
}
