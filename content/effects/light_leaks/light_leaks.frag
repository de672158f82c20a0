#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float u_time;
uniform float amount;
uniform float speed;

// Warm light seeping in at the edges of the frame and drifting slowly, screened over the picture.
void main()
{
    vec4 c = texture(u_currentTexture, v_texCoord);
    float t = u_time * speed;
    vec2 p1 = vec2(-0.1 + 0.25 * sin(t * 0.7), 0.2 + 0.3 * sin(t * 0.5 + 1.0));
    vec2 p2 = vec2(1.1 + 0.2 * sin(t * 0.6 + 2.0), 0.8 + 0.2 * cos(t * 0.4));
    float l1 = exp(-dot(v_texCoord - p1, v_texCoord - p1) / 0.12);
    float l2 = exp(-dot(v_texCoord - p2, v_texCoord - p2) / 0.08);
    vec3 light = vec3(1.0, 0.45, 0.2) * l1 + vec3(1.0, 0.75, 0.35) * l2;
    light *= clamp(amount, 0.0, 1.0);
    fragColor = vec4(1.0 - (1.0 - c.rgb) * (1.0 - clamp(light, 0.0, 1.0)), c.a);
}
