#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float u_time;
uniform float amount;
uniform float speed;

float hash(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }

// Rectangular blocks of a broken stream: some jump sideways, some lose or swap their colours,
// a new pattern several times a second.
void main()
{
    float a = clamp(amount, 0.0, 1.0);
    float tick = floor(u_time * speed) + 1.0;
    vec2 block = floor(v_texCoord * vec2(6.0, 20.0));
    float h = hash(block + tick * 17.0);
    bool hit = h < a * 0.5;
    float shift = hit ? (hash(block.yx + tick) - 0.5) * 0.6 * a : 0.0;
    vec2 uv = vec2(fract(v_texCoord.x + shift), v_texCoord.y);
    vec4 c = texture(u_currentTexture, uv);
    float split = a * 0.015;
    vec3 rgb = vec3(texture(u_currentTexture, uv + vec2(split, 0.0)).r, c.g, c.b);
    if (hit && h < a * 0.2)
        rgb = rgb.brg;
    fragColor = vec4(rgb, c.a);
}
