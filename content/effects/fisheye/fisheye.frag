#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float strength;

// A wide-angle lens: the middle grows and the edges bend round (a negative strength gives a
// cushion shape instead). The corners keep their place.
void main()
{
    vec2 aspect = vec2(u_resolution.x / u_resolution.y, 1.0);
    vec2 q = (v_texCoord - 0.5) * aspect;
    float corner = length(0.5 * aspect);
    float r = length(q) / corner;
    float k = clamp(strength, -1.0, 1.0);
    float bent = k >= 0.0 ? mix(r, r * r, k) : mix(r, sqrt(r), -k);
    vec2 uv = r > 0.0 ? q * (bent / r) / aspect + 0.5 : v_texCoord;
    fragColor = texture(u_currentTexture, uv);
}
