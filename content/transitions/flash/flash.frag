#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_fromTexture;
uniform sampler2D u_toTexture;
uniform vec2 u_resolution;
uniform float u_progress;
uniform float brightness;

// A warm burst of light over-exposes the cut, as a camera flash or a film burn would.
void main()
{
    float glow = pow(max(sin(3.14159265 * u_progress), 0.0), 3.0) * max(brightness, 0.0);
    vec4 a = texture(u_fromTexture, v_texCoord);
    vec4 b = texture(u_toTexture, v_texCoord);
    vec4 c = mix(a, b, smoothstep(0.4, 0.6, u_progress));
    vec3 light = vec3(1.0, 0.86, 0.62) * c.a;
    fragColor = vec4(min(c.rgb + light * glow, vec3(c.a)), c.a);
}
