#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_fromTexture;
uniform sampler2D u_toTexture;
uniform vec2 u_resolution;
uniform float u_progress;
uniform float drips;

float hash(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }

// The outgoing picture runs down the frame in drips of different speeds and uncovers the incoming one.
void main()
{
    float n = max(floor(drips + 0.5), 1.0);
    float column = floor(v_texCoord.x * n);
    float lag = 0.6 * hash(vec2(column, 1.0)) + 0.4 * hash(vec2(floor(column / 4.0), 2.0));
    // Accelerating, and at least a whole frame far by the end in every column.
    float fall = u_progress * u_progress * (1.0 + 2.0 * lag);
    float fromY = v_texCoord.y - fall;
    fragColor = fromY >= 0.0 ? texture(u_fromTexture, vec2(v_texCoord.x, fromY)) : texture(u_toTexture, v_texCoord);
}
