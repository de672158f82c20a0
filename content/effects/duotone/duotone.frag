#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float amount;
uniform float shadowHue;
uniform float highlightHue;

float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

// A saturated colour of the hue (degrees) at the lightness.
vec3 hueColour(float h, float l)
{
    vec3 k = mod(vec3(0.0, 8.0, 4.0) + h / 30.0, 12.0);
    float a = 0.8 * min(l, 1.0 - l);
    return l - a * clamp(min(k - 3.0, 9.0 - k), -1.0, 1.0);
}

// The picture printed in two inks: its brightness runs from a dark shadow colour to a light
// highlight colour.
void main()
{
    vec4 c = texture(u_currentTexture, v_texCoord);
    float y = luma(c.rgb);
    vec3 inks = mix(hueColour(shadowHue, 0.18), hueColour(highlightHue, 0.85), smoothstep(0.0, 1.0, y));
    fragColor = vec4(mix(c.rgb, inks, clamp(amount, 0.0, 1.0)), c.a);
}
