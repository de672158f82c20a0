#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float amount;
uniform float vertical;

// The left half (or the top half) reflected onto the other, for a symmetric, dreamlike frame.
void main()
{
    vec2 uv = v_texCoord;
    if (amount > 0.5) {
        if (vertical > 0.5)
            uv.y = 0.5 - abs(uv.y - 0.5);
        else
            uv.x = 0.5 - abs(uv.x - 0.5);
    }
    fragColor = texture(u_currentTexture, uv);
}
