#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float u_time;
uniform float amount;

float hash(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }

// Coloured sensor noise and the odd dropped line of a struggling digital signal.
void main()
{
    float a = clamp(amount, 0.0, 1.0);
    vec4 c = texture(u_currentTexture, v_texCoord);
    vec2 px = floor(v_texCoord * u_resolution);
    float t = floor(u_time * 30.0);
    vec3 n = vec3(hash(px + t), hash(px + t + 31.0), hash(px + t + 67.0)) - 0.5;
    float line = step(1.0 - 0.04 * a, hash(vec2(floor(v_texCoord.y * 90.0), t)));
    vec3 rgb = c.rgb + n * 0.6 * a;
    rgb = mix(rgb, vec3(hash(vec2(px.x, t))), line);
    fragColor = vec4(clamp(rgb, 0.0, 1.0), c.a);
}
