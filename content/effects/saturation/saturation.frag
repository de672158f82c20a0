#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float saturation;

float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

// Moves each colour towards its own grey (below 1) or away from it (above 1).
void main()
{
    vec4 c = texture(u_currentTexture, v_texCoord);
    vec3 grey = vec3(luma(c.rgb));
    fragColor = vec4(clamp(mix(grey, c.rgb, max(saturation, 0.0)), 0.0, 1.0), c.a);
}
