#version 330 core
// The incoming picture pushes the outgoing one out of the frame in the direction of the angle.
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform sampler2D u_texture1;
uniform float u_progress;
uniform float angle;

void main()
{
    float a = radians(angle);
    vec2 dir = vec2(cos(a), sin(a));
    vec2 fromUv = v_texCoord + dir * u_progress;
    vec2 toUv = v_texCoord + dir * (u_progress - 1.0);
    bool inFrom = all(greaterThanEqual(fromUv, vec2(0.0))) && all(lessThanEqual(fromUv, vec2(1.0)));
    fragColor = inFrom ? texture(u_currentTexture, fromUv) : texture(u_texture1, toUv);
}
