#version 330 core
// Multiplies the picture by a tint colour, optionally inverting the result.
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec3 tint;
uniform float amount;
uniform float invert;

void main()
{
    vec4 c = texture(u_currentTexture, v_texCoord);
    vec3 rgb = mix(c.rgb, c.rgb * tint, clamp(amount, 0.0, 1.0));
    if (invert > 0.5)
        rgb = vec3(1.0) - rgb;
    fragColor = vec4(rgb, c.a);
}
