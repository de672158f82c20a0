#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float temperature;
uniform float tint;

// Temperature trades blue for red and yellow (warmer above 0); tint trades green for magenta.
void main()
{
    vec4 c = texture(u_currentTexture, v_texCoord);
    vec3 gain = vec3(1.0 + 0.25 * temperature + 0.1 * tint, 1.0 + 0.05 * temperature - 0.2 * tint,
                     1.0 - 0.3 * temperature + 0.1 * tint);
    fragColor = vec4(clamp(c.rgb * gain, 0.0, 1.0), c.a);
}
