#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float blockSize;

// Shows the picture in square blocks, each the colour at its centre.
void main()
{
    float size = max(blockSize, 1.0);
    vec2 cells = u_resolution / size;
    vec2 uv = size > 1.0 ? (floor(v_texCoord * cells) + 0.5) / cells : v_texCoord;
    fragColor = texture(u_currentTexture, uv);
}
