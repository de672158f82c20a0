#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float u_time;
uniform float amplitude;
uniform float frequency;
uniform float speed;

// Rolls the picture in gentle waves that travel with time, as if seen through water.
void main()
{
    float phase = u_time * speed * 6.28318531;
    vec2 uv = v_texCoord + amplitude * vec2(sin(v_texCoord.y * frequency * 6.28318531 + phase),
                                            cos(v_texCoord.x * frequency * 6.28318531 + phase * 0.8));
    fragColor = texture(u_currentTexture, uv);
}
