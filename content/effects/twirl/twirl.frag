#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float angle;
uniform float radius;

// Turns the middle of the picture round, most at the centre and not at all at the rim.
void main()
{
    vec2 aspect = vec2(u_resolution.x / u_resolution.y, 1.0);
    vec2 q = (v_texCoord - 0.5) * aspect;
    float fall = max(0.0, 1.0 - length(q) / max(radius, 0.05));
    float a = radians(angle) * fall * fall;
    mat2 turn = mat2(cos(a), sin(a), -sin(a), cos(a));
    fragColor = texture(u_currentTexture, turn * q / aspect + 0.5);
}
