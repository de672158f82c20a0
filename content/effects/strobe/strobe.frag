#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float u_time;
uniform float amount;
uniform float rate;

// Short white flashes at a steady rate, each fading out quickly.
void main()
{
    vec4 c = texture(u_currentTexture, v_texCoord);
    float phase = fract(u_time * max(rate, 0.0));
    float flash = clamp(amount, 0.0, 1.0) * exp(-phase * 8.0);
    fragColor = vec4(mix(c.rgb, vec3(1.0), flash), c.a);
}
