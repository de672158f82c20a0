#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float amount;
uniform float spacing;

// The dark lines between the rows of an old tube screen, with a slight glow of the lit rows.
void main()
{
    vec4 c = texture(u_currentTexture, v_texCoord);
    float phase = v_texCoord.y * u_resolution.y / max(spacing, 1.0);
    float line = 0.5 + 0.5 * cos(phase * 6.28318531);
    float a = clamp(amount, 0.0, 1.0);
    fragColor = vec4(clamp(c.rgb * (1.0 - a * line) * (1.0 + 0.25 * a), 0.0, 1.0), c.a);
}
