#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_fromTexture;
uniform sampler2D u_toTexture;
uniform vec2 u_resolution;
uniform float u_progress;
uniform float turns;

vec4 turned(sampler2D image, float angle, float zoom)
{
    vec2 aspect = vec2(u_resolution.x / u_resolution.y, 1.0);
    vec2 q = (v_texCoord - 0.5) * aspect;
    mat2 turn = mat2(cos(angle), sin(angle), -sin(angle), cos(angle));
    vec2 uv = (turn * q) / zoom / aspect + 0.5;
    bool inside = all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0)));
    return inside ? texture(image, uv) : vec4(0.0, 0.0, 0.0, 1.0);
}

// The outgoing picture spins away as it shrinks; the incoming one spins in the same way to rest.
void main()
{
    float p = smoothstep(0.0, 1.0, u_progress);
    float a = turns * 6.28318531;
    float t = smoothstep(0.45, 0.55, u_progress);
    vec4 from = turned(u_fromTexture, a * p, 1.0 - 0.6 * p);
    vec4 to = turned(u_toTexture, -a * (1.0 - p), 0.4 + 0.6 * p);
    fragColor = mix(from, to, t);
}
