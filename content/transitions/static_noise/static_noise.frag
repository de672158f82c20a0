#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_fromTexture;
uniform sampler2D u_toTexture;
uniform vec2 u_resolution;
uniform float u_progress;
uniform float amount;

float hash(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }

// Snow of a lost signal swells over the cut from one picture to the other.
void main()
{
    float swell = pow(max(sin(3.14159265 * u_progress), 0.0), 2.0) * clamp(amount, 0.0, 1.0);
    vec2 grain = floor(v_texCoord * u_resolution / max(1.0, u_resolution.y / 240.0));
    float snow = hash(grain + floor(u_progress * 40.0) * 13.0);
    vec4 picture = u_progress < 0.5 ? texture(u_fromTexture, v_texCoord) : texture(u_toTexture, v_texCoord);
    fragColor = vec4(mix(picture.rgb, vec3(snow) * picture.a, swell), picture.a);
}
