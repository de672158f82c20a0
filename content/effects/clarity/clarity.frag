#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float amount;
uniform float radius;

float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

const int TAPS = 16;

// Local contrast: each value is pushed away from the average brightness of a wide neighbourhood,
// which brings out texture without the halos of a strong sharpen.
void main()
{
    vec4 c = texture(u_currentTexture, v_texCoord);
    float sum = 0.0;
    for (int i = 0; i < TAPS; ++i) {
        float f = sqrt((float(i) + 0.5) / float(TAPS));
        float a = float(i) * 2.39996;
        sum += luma(texture(u_currentTexture, v_texCoord + vec2(cos(a), sin(a)) * f * radius / u_resolution).rgb);
    }
    float detail = luma(c.rgb) - sum / float(TAPS);
    fragColor = vec4(clamp(c.rgb + detail * max(amount, 0.0), 0.0, 1.0), c.a);
}
