#version 330 core
// Reveals the incoming picture where the wipe map's red channel falls below the progress.
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform sampler2D u_texture1;
uniform sampler2D u_texture2;
uniform float u_progress;
uniform float softness;
uniform float reverse;

void main()
{
    vec4 from = texture(u_currentTexture, v_texCoord);
    vec4 to = texture(u_texture1, v_texCoord);
    float m = texture(u_texture2, v_texCoord).r;
    if (reverse > 0.5)
        m = 1.0 - m;
    float s = max(softness, 0.0001);
    float t = smoothstep(m - s, m, u_progress * (1.0 + s));
    fragColor = mix(from, to, t);
}
