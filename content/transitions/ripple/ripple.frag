#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_fromTexture;
uniform sampler2D u_toTexture;
uniform vec2 u_resolution;
uniform float u_progress;
uniform float amplitude;
uniform float waves;

// Rings spread from the centre and bend both pictures, strongest half-way, while they cross-fade.
void main()
{
    vec2 aspect = vec2(u_resolution.x / u_resolution.y, 1.0);
    vec2 q = (v_texCoord - 0.5) * aspect;
    float r = length(q);
    vec2 dir = r > 0.0 ? q / r : vec2(0.0);
    float swell = max(sin(3.14159265 * u_progress), 0.0);
    vec2 uv = v_texCoord + dir / aspect * sin(r * waves * 6.28318531 - u_progress * 20.0) * amplitude * swell;
    fragColor = mix(texture(u_fromTexture, uv), texture(u_toTexture, uv), smoothstep(0.2, 0.8, u_progress));
}
