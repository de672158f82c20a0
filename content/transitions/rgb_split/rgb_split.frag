#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_fromTexture;
uniform sampler2D u_toTexture;
uniform vec2 u_resolution;
uniform float u_progress;
uniform float offset;

// The colour channels drift apart sideways, furthest half-way, while the pictures cross-fade.
vec4 mixed(vec2 uv, float t)
{
    return mix(texture(u_fromTexture, uv), texture(u_toTexture, uv), t);
}

void main()
{
    float t = smoothstep(0.3, 0.7, u_progress);
    vec2 d = vec2(offset * max(sin(3.14159265 * u_progress), 0.0) / u_resolution.x, 0.0);
    vec4 g = mixed(v_texCoord, t);
    fragColor = vec4(mixed(v_texCoord + d, t).r, g.g, mixed(v_texCoord - d, t).b, g.a);
}
