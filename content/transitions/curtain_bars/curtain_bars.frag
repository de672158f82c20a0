#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_fromTexture;
uniform sampler2D u_toTexture;
uniform vec2 u_resolution;
uniform float u_progress;
uniform float vertical;

// Black bars close in from the edges like a letterbox shutting, and open again on the incoming picture.
void main()
{
    float across = vertical > 0.5 ? v_texCoord.x : v_texCoord.y;
    float closed = max(sin(3.14159265 * u_progress), 0.0) * 0.5;
    float edge = min(across, 1.0 - across);
    vec4 picture = u_progress < 0.5 ? texture(u_fromTexture, v_texCoord) : texture(u_toTexture, v_texCoord);
    fragColor = edge < closed ? vec4(0.0, 0.0, 0.0, 1.0) : picture;
}
