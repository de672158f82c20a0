#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_fromTexture;
uniform sampler2D u_toTexture;
uniform vec2 u_resolution;
uniform float u_progress;
uniform float centerX;
uniform float centerY;
uniform float softness;

// 0 where the edge has not reached m (0 .. 1) yet, 1 behind it; the edge runs from before 0 at
// progress 0 to past 1 at progress 1, so both ends show one side only.
float reveal(float m, float p, float softness)
{
    float s = max(softness, 0.0001);
    return 1.0 - smoothstep(p * (1.0 + s) - s, p * (1.0 + s), m);
}

// A circle opens from the centre point until it covers the farthest corner.
void main()
{
    vec2 aspect = vec2(u_resolution.x / u_resolution.y, 1.0);
    vec2 c = vec2(centerX, centerY);
    float far = 0.0;
    for (int i = 0; i < 4; ++i)
        far = max(far, length((vec2(i & 1, i >> 1) - c) * aspect));
    float m = length((v_texCoord - c) * aspect) / max(far, 0.0001);
    float t = reveal(m, u_progress, softness);
    fragColor = mix(texture(u_fromTexture, v_texCoord), texture(u_toTexture, v_texCoord), t);
}
