#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_fromTexture;
uniform sampler2D u_toTexture;
uniform vec2 u_resolution;
uniform float u_progress;
uniform float cells;

// The nearest centre of a grid of hexagons (pointy side up), in units of the cell size.
vec2 hexCentre(vec2 p)
{
    vec2 s = vec2(1.0, 1.7320508);
    vec2 a = (floor(p / s) + 0.5) * s;
    vec2 b = (floor((p - s * 0.5) / s) + 0.5) * s + s * 0.5;
    return dot(p - a, p - a) < dot(p - b, p - b) ? a : b;
}

// Hexagonal tiles turn over from the centre outwards, each fading from one picture to the other.
void main()
{
    vec2 aspect = vec2(u_resolution.x / u_resolution.y, 1.0);
    float n = max(floor(cells + 0.5), 1.0);
    vec2 p = (v_texCoord - 0.5) * aspect * n;
    vec2 centre = hexCentre(p);
    float far = length(0.5 * aspect * n) + 1.0;
    float delay = 0.6 * length(centre) / far;
    float t = smoothstep(0.0, 1.0, clamp((u_progress - delay) / 0.4, 0.0, 1.0));
    fragColor = mix(texture(u_fromTexture, v_texCoord), texture(u_toTexture, v_texCoord), t);
}
