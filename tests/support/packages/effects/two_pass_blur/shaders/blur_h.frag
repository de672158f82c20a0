#version 330 core
// Tent-weighted nine-tap blur, horizontally into the half-size buffer.
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float radius;

void main()
{
    vec2 texel = vec2(1.0 / u_resolution.x, 0.0);
    float spread = max(radius, 0.0) / 4.0;
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int i = -4; i <= 4; ++i) {
        float w = 5.0 - abs(float(i));
        sum += texture(u_currentTexture, v_texCoord + texel * float(i) * spread) * w;
        total += w;
    }
    fragColor = sum / total;
}
