#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float u_time;
uniform float amount;
uniform float rate;

// A punch-in on every beat: the picture jumps larger and eases back before the next pulse.
void main()
{
    float phase = fract(u_time * max(rate, 0.0));
    float zoom = 1.0 + max(amount, 0.0) * pow(1.0 - phase, 3.0);
    fragColor = texture(u_currentTexture, 0.5 + (v_texCoord - 0.5) / zoom);
}
