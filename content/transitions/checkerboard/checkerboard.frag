#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_fromTexture;
uniform sampler2D u_toTexture;
uniform vec2 u_resolution;
uniform float u_progress;
uniform float tiles;

// The squares of one colour of a checkerboard turn over in the first half, the others in the second.
void main()
{
    float n = max(floor(tiles + 0.5), 1.0);
    vec2 cell = floor(v_texCoord * vec2(n, max(1.0, floor(n * u_resolution.y / u_resolution.x + 0.5))));
    float second = mod(cell.x + cell.y, 2.0);
    float t = clamp((u_progress - 0.5 * second) * 2.0, 0.0, 1.0);
    t = smoothstep(0.0, 1.0, t);
    fragColor = mix(texture(u_fromTexture, v_texCoord), texture(u_toTexture, v_texCoord), t);
}
