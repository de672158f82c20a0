#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float amount;
uniform float size;
uniform float softness;

// Darkens towards the corners along an ellipse that follows the frame's shape.
void main()
{
    vec4 c = texture(u_currentTexture, v_texCoord);
    float r = length((v_texCoord - 0.5) * 2.0) / sqrt(2.0);
    float inner = clamp(size, 0.0, 1.0);
    float shade = smoothstep(inner, inner + max(softness, 0.01), r);
    fragColor = vec4(c.rgb * (1.0 - clamp(amount, 0.0, 1.0) * shade), c.a);
}
