#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_fromTexture;
uniform sampler2D u_toTexture;
uniform vec2 u_resolution;
uniform float u_progress;
uniform float strength;
uniform float bands;

float hash(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }

// Horizontal bands jump sideways and split their colours; each band switches to the incoming
// picture at a moment of its own.
void main()
{
    float swell = max(sin(3.14159265 * u_progress), 0.0);
    float band = floor(v_texCoord.y * max(floor(bands + 0.5), 1.0));
    float jitter = floor(u_progress * 12.0);
    float shift = (hash(vec2(band, jitter)) - 0.5) * 0.3 * strength * swell;
    float split = 0.02 * strength * swell;
    bool incoming = hash(vec2(band, 7.0)) < u_progress;
    vec2 uv = vec2(v_texCoord.x + shift, v_texCoord.y);
    vec4 r = incoming ? texture(u_toTexture, uv + vec2(split, 0.0)) : texture(u_fromTexture, uv + vec2(split, 0.0));
    vec4 g = incoming ? texture(u_toTexture, uv) : texture(u_fromTexture, uv);
    vec4 b = incoming ? texture(u_toTexture, uv - vec2(split, 0.0)) : texture(u_fromTexture, uv - vec2(split, 0.0));
    fragColor = vec4(r.r, g.g, b.b, g.a);
}
