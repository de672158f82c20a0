#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_fromTexture;
uniform sampler2D u_toTexture;
uniform vec2 u_resolution;
uniform float u_progress;
uniform float direction;

vec2 frameStep(float degrees)
{
    vec2 d = vec2(cos(radians(degrees)), sin(radians(degrees)));
    return d / max(abs(d.x), abs(d.y));
}

bool inside(vec2 uv) { return all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0))); }

// The incoming picture slides in over the outgoing one, moving in the direction.
void main()
{
    float p = smoothstep(0.0, 1.0, u_progress);
    vec2 toUv = v_texCoord + frameStep(direction) * (1.0 - p);
    fragColor = inside(toUv) ? texture(u_toTexture, toUv) : texture(u_fromTexture, v_texCoord);
}
