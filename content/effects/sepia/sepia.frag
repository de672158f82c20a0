#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float amount;

float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

// The luminance toned brown, from a deep umber in the shadows to cream in the highlights.
void main()
{
    vec4 c = texture(u_currentTexture, v_texCoord);
    float y = luma(c.rgb);
    vec3 toned = mix(vec3(0.16, 0.09, 0.04), vec3(1.0, 0.94, 0.80), y);
    fragColor = vec4(mix(c.rgb, toned, clamp(amount, 0.0, 1.0)), c.a);
}
