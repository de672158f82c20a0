#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_fromTexture;
uniform sampler2D u_toTexture;
uniform vec2 u_resolution;
uniform float u_progress;
uniform float hue;
uniform float saturation;
uniform float lightness;
uniform float hold;

// The colour of a hue (degrees), saturation and lightness, each channel read off the hue circle.
vec3 hslColour(float h, float s, float l)
{
    vec3 k = mod(vec3(0.0, 8.0, 4.0) + h / 30.0, 12.0);
    float a = s * min(l, 1.0 - l);
    return l - a * clamp(min(k - 3.0, 9.0 - k), -1.0, 1.0);
}

// The outgoing picture fades to the chosen colour, stays there for the held part, and the incoming
// one fades in from it.
void main()
{
    float h = clamp(hold, 0.0, 0.8) * 0.5;
    float fadeOut = clamp(u_progress / (0.5 - h), 0.0, 1.0);
    float fadeIn = clamp((u_progress - 0.5 - h) / (0.5 - h), 0.0, 1.0);
    vec4 colour = vec4(hslColour(hue, clamp(saturation, 0.0, 1.0), clamp(lightness, 0.0, 1.0)), 1.0);
    fragColor = u_progress < 0.5 ? mix(texture(u_fromTexture, v_texCoord), colour, fadeOut)
                                 : mix(colour, texture(u_toTexture, v_texCoord), fadeIn);
}
