#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float strength;
uniform float radius;

// Swells the middle of the picture like a lens (a negative strength pinches it instead).
void main()
{
    vec2 aspect = vec2(u_resolution.x / u_resolution.y, 1.0);
    vec2 q = (v_texCoord - 0.5) * aspect;
    float r = length(q) / max(radius, 0.05);
    float k = r < 1.0 ? 1.0 - clamp(strength, -1.0, 1.0) * (1.0 - r * r) * 0.5 : 1.0;
    fragColor = texture(u_currentTexture, q * k / aspect + 0.5);
}
