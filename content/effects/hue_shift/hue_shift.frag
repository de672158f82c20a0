#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float hue;

// Turns every colour round the grey axis by the angle, keeping its luminance roughly unchanged.
void main()
{
    vec4 c = texture(u_currentTexture, v_texCoord);
    float a = radians(hue);
    vec3 k = vec3(0.57735);
    // Rodrigues' rotation about the grey diagonal.
    vec3 rgb = c.rgb * cos(a) + cross(k, c.rgb) * sin(a) + k * dot(k, c.rgb) * (1.0 - cos(a));
    fragColor = vec4(clamp(rgb, 0.0, 1.0), c.a);
}
