#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float u_time;
uniform float amount;

float hash(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }

// An old reel: faded sepia, flicker, dark edges and the occasional vertical scratch.
void main()
{
    float a = clamp(amount, 0.0, 1.0);
    vec4 c = texture(u_currentTexture, v_texCoord);
    float frame = floor(u_time * 18.0);
    float y = dot(c.rgb, vec3(0.2126, 0.7152, 0.0722));
    vec3 toned = mix(vec3(0.2, 0.13, 0.07), vec3(0.98, 0.9, 0.74), y);
    toned *= 0.92 + 0.08 * hash(vec2(frame, 3.0));
    float edge = length(v_texCoord - 0.5) * 1.3;
    toned *= 1.0 - 0.5 * smoothstep(0.4, 0.9, edge);
    float x = hash(vec2(frame, 9.0));
    // A line about 1.5 pixels wide at 640 pixels across, the same share of the frame at any size.
    float scratch = smoothstep(1.5, 0.0, abs(v_texCoord.x - x) * 640.0);
    toned = mix(toned, vec3(0.95), scratch * step(0.5, hash(vec2(frame, 11.0))) * 0.6);
    fragColor = vec4(mix(c.rgb, toned, a), c.a);
}
