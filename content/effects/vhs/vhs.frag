#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float u_time;
uniform float amount;
uniform float bleed;

float hash(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }

// A worn tape: the colour bleeds sideways, lines wobble, a band of noise rolls down the frame and
// the picture loses a little saturation and gains a little warmth.
void main()
{
    float a = clamp(amount, 0.0, 1.0);
    float row = floor(v_texCoord.y * 240.0);
    float wobble = (hash(vec2(row, floor(u_time * 30.0))) - 0.5) * 0.004 * a;
    float roll = fract(u_time * 0.15);
    float inBand = smoothstep(0.04, 0.0, abs(v_texCoord.y - roll)) * a;
    vec2 uv = v_texCoord + vec2(wobble + inBand * 0.02, 0.0);
    vec2 d = vec2(bleed / u_resolution.x, 0.0);
    vec4 c = texture(u_currentTexture, uv);
    vec3 rgb = vec3(texture(u_currentTexture, uv + d).r, c.g, texture(u_currentTexture, uv - d).b);
    float grey = dot(rgb, vec3(0.299, 0.587, 0.114));
    rgb = mix(rgb, mix(vec3(grey), rgb, 0.75) * vec3(1.05, 1.0, 0.92), a);
    rgb += (hash(v_texCoord * u_resolution + u_time) - 0.5) * inBand * 0.8;
    fragColor = vec4(clamp(rgb, 0.0, 1.0), c.a);
}
