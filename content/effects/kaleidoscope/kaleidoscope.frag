#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float u_time;
uniform float amount;
uniform float segments;
uniform float spin;

// Folds the picture into mirrored wedges round the centre, turning slowly with time.
void main()
{
    if (amount <= 0.5) {
        fragColor = texture(u_currentTexture, v_texCoord);
        return;
    }
    vec2 aspect = vec2(u_resolution.x / u_resolution.y, 1.0);
    vec2 q = (v_texCoord - 0.5) * aspect;
    float wedge = 6.28318531 / max(floor(segments + 0.5), 2.0);
    float a = atan(q.y, q.x) + u_time * spin;
    a = mod(a, wedge);
    a = min(a, wedge - a);
    vec2 uv = vec2(cos(a), sin(a)) * length(q) / aspect + 0.5;
    fragColor = texture(u_currentTexture, uv);
}
