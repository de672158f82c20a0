#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_fromTexture;
uniform sampler2D u_toTexture;
uniform vec2 u_resolution;
uniform float u_progress;
uniform float turns;

// Both pictures twist round the centre, most at the middle of the transition, while they cross-fade.
void main()
{
    vec2 aspect = vec2(u_resolution.x / u_resolution.y, 1.0);
    vec2 q = (v_texCoord - 0.5) * aspect;
    float r = length(q);
    float a = turns * 6.28318531 * max(sin(3.14159265 * u_progress), 0.0) * max(0.0, 1.0 - r / 0.8);
    mat2 turn = mat2(cos(a), sin(a), -sin(a), cos(a));
    vec2 uv = turn * q / aspect + 0.5;
    fragColor = mix(texture(u_fromTexture, uv), texture(u_toTexture, uv), smoothstep(0.3, 0.7, u_progress));
}
