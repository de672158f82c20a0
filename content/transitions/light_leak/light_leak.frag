#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_fromTexture;
uniform sampler2D u_toTexture;
uniform vec2 u_resolution;
uniform float u_progress;
uniform float intensity;

// A band of warm light sweeps across the lens and the cut hides inside it.
void main()
{
    float glow = max(sin(3.14159265 * u_progress), 0.0) * max(intensity, 0.0);
    vec2 q = v_texCoord * vec2(u_resolution.x / u_resolution.y, 1.0);
    float sweep = mix(-0.6, 2.4, u_progress);
    float band = exp(-pow((q.x + 0.6 * q.y - sweep) / 0.5, 2.0));
    vec3 light = mix(vec3(1.0, 0.45, 0.15), vec3(1.0, 0.85, 0.5), band) * band * glow;
    vec4 c = mix(texture(u_fromTexture, v_texCoord), texture(u_toTexture, v_texCoord), smoothstep(0.35, 0.65, u_progress));
    fragColor = vec4(min(c.rgb + light * c.a, vec3(c.a)), c.a);
}
