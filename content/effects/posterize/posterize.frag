#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float levels;

// Rounds every channel to a few levels, for flat poster-like areas of colour.
void main()
{
    vec4 c = texture(u_currentTexture, v_texCoord);
    float n = max(floor(levels + 0.5), 2.0) - 1.0;
    fragColor = vec4(floor(c.rgb * n + 0.5) / n, c.a);
}
