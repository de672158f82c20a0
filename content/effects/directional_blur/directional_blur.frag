#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float blurLength;
uniform float angle;

const int TAPS = 25;

// Averages the picture along a line through each point, as a fast camera move smears it.
void main()
{
    float a = radians(angle);
    vec2 d = vec2(cos(a), sin(a)) * max(blurLength, 0.0) / u_resolution;
    vec4 sum = vec4(0.0);
    for (int i = 0; i < TAPS; ++i)
        sum += texture(u_currentTexture, v_texCoord + d * (float(i) / float(TAPS - 1) - 0.5));
    fragColor = sum / float(TAPS);
}
