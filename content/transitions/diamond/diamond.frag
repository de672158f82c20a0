#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_fromTexture;
uniform sampler2D u_toTexture;
uniform vec2 u_resolution;
uniform float u_progress;
uniform float softness;

// 0 where the edge has not reached m (0 .. 1) yet, 1 behind it; the edge runs from before 0 at
// progress 0 to past 1 at progress 1, so both ends show one side only.
float reveal(float m, float p, float softness)
{
    float s = max(softness, 0.0001);
    return 1.0 - smoothstep(p * (1.0 + s) - s, p * (1.0 + s), m);
}

// A diamond opens from the centre until its edges pass the corners.
void main()
{
    vec2 q = abs(v_texCoord - 0.5);
    float t = reveal(q.x + q.y, u_progress, softness);
    fragColor = mix(texture(u_fromTexture, v_texCoord), texture(u_toTexture, v_texCoord), t);
}
