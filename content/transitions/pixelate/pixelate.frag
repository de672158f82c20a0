#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_fromTexture;
uniform sampler2D u_toTexture;
uniform vec2 u_resolution;
uniform float u_progress;
uniform float blockSize;

// The outgoing picture breaks into ever larger blocks; the incoming one takes over at the coarsest
// moment and sharpens again.
void main()
{
    float size = max(1.0, blockSize * max(sin(3.14159265 * u_progress), 0.0));
    vec2 cells = max(vec2(1.0), u_resolution / size);
    vec2 uv = size > 1.0 ? (floor(v_texCoord * cells) + 0.5) / cells : v_texCoord;
    float t = smoothstep(0.4, 0.6, u_progress);
    fragColor = mix(texture(u_fromTexture, uv), texture(u_toTexture, uv), t);
}
