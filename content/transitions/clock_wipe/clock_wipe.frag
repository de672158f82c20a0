#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_fromTexture;
uniform sampler2D u_toTexture;
uniform vec2 u_resolution;
uniform float u_progress;
uniform float softness;
uniform float reverse;

// 0 where the edge has not reached m (0 .. 1) yet, 1 behind it; the edge runs from before 0 at
// progress 0 to past 1 at progress 1, so both ends show one side only.
float reveal(float m, float p, float softness)
{
    float s = max(softness, 0.0001);
    return 1.0 - smoothstep(p * (1.0 + s) - s, p * (1.0 + s), m);
}

// A hand sweeps round from twelve o'clock and uncovers the incoming picture behind it.
void main()
{
    vec2 q = (v_texCoord - 0.5) * vec2(u_resolution.x / u_resolution.y, 1.0);
    float turn = fract(atan(q.x, -q.y) / 6.28318531);
    if (reverse > 0.5)
        turn = 1.0 - turn;
    float t = reveal(turn, u_progress, softness * 0.2);
    fragColor = mix(texture(u_fromTexture, v_texCoord), texture(u_toTexture, v_texCoord), t);
}
