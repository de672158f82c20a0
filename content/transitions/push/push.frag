#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_fromTexture;
uniform sampler2D u_toTexture;
uniform vec2 u_resolution;
uniform float u_progress;
uniform float direction;

// Shifts by a whole frame along the direction, the dominant axis scaled to 1 so that the picture
// leaves the frame completely also for a diagonal.
vec2 frameStep(float degrees)
{
    vec2 d = vec2(cos(radians(degrees)), sin(radians(degrees)));
    return d / max(abs(d.x), abs(d.y));
}

bool inside(vec2 uv) { return all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0))); }

// The incoming picture pushes the outgoing one out of the frame in the direction.
void main()
{
    vec2 d = frameStep(direction);
    float p = smoothstep(0.0, 1.0, u_progress);
    vec2 fromUv = v_texCoord - d * p;
    vec2 toUv = v_texCoord + d * (1.0 - p);
    fragColor = inside(fromUv) ? texture(u_fromTexture, fromUv) : texture(u_toTexture, toUv);
}
