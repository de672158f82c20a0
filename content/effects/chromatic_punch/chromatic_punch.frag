#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float u_time;
uniform float amount;
uniform float rate;

// On each hit the colour channels burst outwards from the centre and a zoom kicks in, then settle.
void main()
{
    float kick = pow(1.0 - fract(u_time * max(rate, 0.0)), 2.0);
    vec2 fromCentre = v_texCoord - 0.5;
    vec2 d = normalize(fromCentre + 1e-6) * amount * kick / u_resolution;
    vec2 uv = 0.5 + fromCentre / (1.0 + 0.06 * kick * step(0.001, amount));
    vec4 c = texture(u_currentTexture, uv);
    fragColor = vec4(texture(u_currentTexture, uv + d).r, c.g, texture(u_currentTexture, uv - d).b, c.a);
}
