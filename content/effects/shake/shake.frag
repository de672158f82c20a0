#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float u_time;
uniform float amount;
uniform float speed;

// Jolts the picture about with a mix of sines, zoomed in just enough that no edge shows.
void main()
{
    float t = u_time * speed;
    vec2 jolt = vec2(sin(t * 6.1) + 0.5 * sin(t * 13.7 + 1.3), cos(t * 5.3) + 0.5 * sin(t * 11.9 + 0.4)) / 1.5;
    vec2 d = jolt * amount / u_resolution;
    vec2 margin = amount / u_resolution;
    vec2 uv = 0.5 + (v_texCoord - 0.5) * (1.0 - 2.0 * margin) + d;
    fragColor = texture(u_currentTexture, uv);
}
