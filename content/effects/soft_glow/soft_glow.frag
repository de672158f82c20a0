#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float amount;
uniform float radius;

const int TAPS = 24;

// The bright parts of a blurred copy are screened over the picture, so lights bloom softly.
void main()
{
    vec4 c = texture(u_currentTexture, v_texCoord);
    vec3 sum = vec3(0.0);
    for (int i = 0; i < TAPS; ++i) {
        float f = sqrt((float(i) + 0.5) / float(TAPS));
        float a = float(i) * 2.39996;
        vec3 s = texture(u_currentTexture, v_texCoord + vec2(cos(a), sin(a)) * f * radius / u_resolution).rgb;
        sum += s * smoothstep(0.35, 0.9, dot(s, vec3(0.2126, 0.7152, 0.0722)));
    }
    vec3 glow = sum / float(TAPS) * clamp(amount, 0.0, 1.0) * 1.5;
    fragColor = vec4(1.0 - (1.0 - c.rgb) * (1.0 - clamp(glow, 0.0, 1.0)), c.a);
}
