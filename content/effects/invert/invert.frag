#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float amount;

// Turns the picture into its negative, partly or wholly.
void main()
{
    vec4 c = texture(u_currentTexture, v_texCoord);
    fragColor = vec4(mix(c.rgb, 1.0 - c.rgb, clamp(amount, 0.0, 1.0)), c.a);
}
