#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_fromTexture;
uniform sampler2D u_toTexture;
uniform vec2 u_resolution;
uniform float u_progress;
uniform float hold;

// The outgoing picture fades to black, stays black for the held part, and the incoming one fades in.
void main()
{
    float h = clamp(hold, 0.0, 0.8) * 0.5;
    float fadeOut = clamp(u_progress / (0.5 - h), 0.0, 1.0);
    float fadeIn = clamp((u_progress - 0.5 - h) / (0.5 - h), 0.0, 1.0);
    vec4 black = vec4(0.0, 0.0, 0.0, 1.0);
    vec4 c = u_progress < 0.5 ? mix(texture(u_fromTexture, v_texCoord), black, fadeOut)
                              : mix(black, texture(u_toTexture, v_texCoord), fadeIn);
    fragColor = c;
}
