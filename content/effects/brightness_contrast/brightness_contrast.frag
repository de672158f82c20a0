#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float brightness;
uniform float contrast;

// Contrast stretches the values about the middle grey; brightness then lifts or lowers them all.
void main()
{
    vec4 c = texture(u_currentTexture, v_texCoord);
    vec3 rgb = (c.rgb - 0.5) * max(contrast, 0.0) + 0.5 + brightness;
    fragColor = vec4(clamp(rgb, 0.0, 1.0), c.a);
}
