#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_fromTexture;
uniform sampler2D u_toTexture;
uniform vec2 u_resolution;
uniform float u_progress;
uniform float slats;
uniform float vertical;
uniform float softness;

// 0 where the edge has not reached m (0 .. 1) yet, 1 behind it; the edge runs from before 0 at
// progress 0 to past 1 at progress 1, so both ends show one side only.
float reveal(float m, float p, float softness)
{
    float s = max(softness, 0.0001);
    return 1.0 - smoothstep(p * (1.0 + s) - s, p * (1.0 + s), m);
}

// Slats turn open together, each showing more of the incoming picture.
void main()
{
    float along = vertical > 0.5 ? v_texCoord.x : v_texCoord.y;
    float m = fract(along * max(floor(slats + 0.5), 1.0));
    float t = reveal(m, u_progress, softness);
    fragColor = mix(texture(u_fromTexture, v_texCoord), texture(u_toTexture, v_texCoord), t);
}
