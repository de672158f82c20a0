#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float radius;
uniform float focus;
uniform float band;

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

// Keeps a horizontal band sharp and blurs more and more above and below it: a miniature look.
void main()
{
    float away = max(0.0, abs(v_texCoord.y - focus) - 0.5 * band);
    float r = max(radius, 0.0) * smoothstep(0.0, 0.3, away);
    vec4 sum = premultiplied(v_texCoord);
    for (int i = 1; i < TAPS; ++i) {
        float f = sqrt(float(i) / float(TAPS));
        float a = float(i) * 2.39996;
        sum += premultiplied(v_texCoord + vec2(cos(a), sin(a)) * f * r / u_resolution);
    }
    fragColor = straight(sum / float(TAPS));
}
