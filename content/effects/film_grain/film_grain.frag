#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float u_time;
uniform float amount;
uniform float grainSize;

float hash(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }

// Fine grain that changes every frame, strongest in the mid-tones as on film.
void main()
{
    vec4 c = texture(u_currentTexture, v_texCoord);
    vec2 cell = floor(v_texCoord * u_resolution / max(grainSize, 1.0));
    float g = hash(cell + floor(u_time * 24.0) * 7.13) + hash(cell * 1.7 + 3.1) - 1.0;
    float y = dot(c.rgb, vec3(0.2126, 0.7152, 0.0722));
    float weight = 4.0 * y * (1.0 - y);
    fragColor = vec4(clamp(c.rgb + g * 0.35 * clamp(amount, 0.0, 1.0) * (0.3 + 0.7 * weight), 0.0, 1.0), c.a);
}
