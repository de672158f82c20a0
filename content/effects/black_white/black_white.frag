#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float amount;
uniform float contrast;

float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

// The picture's luminance, with a contrast of its own, mixed over the colour by the amount.
void main()
{
    vec4 c = texture(u_currentTexture, v_texCoord);
    float grey = clamp((luma(c.rgb) - 0.5) * contrast + 0.5, 0.0, 1.0);
    fragColor = vec4(mix(c.rgb, vec3(grey), clamp(amount, 0.0, 1.0)), c.a);
}
