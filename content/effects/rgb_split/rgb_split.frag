#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float offset;
uniform float angle;

// Shifts the red and blue channels apart in opposite directions, green stays in place.
void main()
{
    float a = radians(angle);
    vec2 d = vec2(cos(a), sin(a)) * offset / u_resolution;
    vec4 c = texture(u_currentTexture, v_texCoord);
    fragColor = vec4(texture(u_currentTexture, v_texCoord + d).r, c.g, texture(u_currentTexture, v_texCoord - d).b, c.a);
}
