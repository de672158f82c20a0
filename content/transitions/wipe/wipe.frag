#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_fromTexture;
uniform sampler2D u_toTexture;
uniform vec2 u_resolution;
uniform float u_progress;
uniform float direction;
uniform float softness;

// 0 where the edge has not reached m (0 .. 1) yet, 1 behind it; the edge runs from before 0 at
// progress 0 to past 1 at progress 1, so both ends show one side only.
float reveal(float m, float p, float softness)
{
    float s = max(softness, 0.0001);
    return 1.0 - smoothstep(p * (1.0 + s) - s, p * (1.0 + s), m);
}

// A straight edge crosses the frame in the direction (degrees, 0 towards the right, 90 downwards)
// and leaves the incoming picture behind it.
void main()
{
    float a = radians(direction);
    vec2 d = vec2(cos(a), sin(a));
    float reach = 0.5 * (abs(d.x) + abs(d.y));
    // 0 where the edge starts, 1 where it leaves the frame.
    float m = (dot(v_texCoord - 0.5, d) + reach) / (2.0 * reach);
    float t = reveal(m, u_progress, softness);
    fragColor = mix(texture(u_fromTexture, v_texCoord), texture(u_toTexture, v_texCoord), t);
}
