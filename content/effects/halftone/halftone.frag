#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float amount;
uniform float dotSize;

float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

// Newspaper print: a grid of dark dots on paper, turned 45 degrees, each as large as its area of
// the picture is dark; the dots take the colour of their area.
void main()
{
    vec4 c = texture(u_currentTexture, v_texCoord);
    float size = max(dotSize, 1.0);
    vec2 px = v_texCoord * u_resolution;
    mat2 turn = mat2(0.70710678, 0.70710678, -0.70710678, 0.70710678);
    vec2 cell = turn * px / size;
    vec2 centre = (floor(cell) + 0.5);
    vec2 centreUv = (transpose(turn) * centre * size) / u_resolution;
    // The patch's colour from a few taps across it, so that a thin line does not decide a dot alone.
    vec2 spread = 0.3 * size / u_resolution;
    vec3 area = (texture(u_currentTexture, centreUv).rgb + texture(u_currentTexture, centreUv + spread).rgb
                 + texture(u_currentTexture, centreUv - spread).rgb
                 + texture(u_currentTexture, centreUv + vec2(spread.x, -spread.y)).rgb
                 + texture(u_currentTexture, centreUv + vec2(-spread.x, spread.y)).rgb) / 5.0;
    float radius = sqrt(1.0 - luma(area)) * 0.7;
    float d = length(cell - centre);
    float edge = 1.0 / size;
    float ink = 1.0 - smoothstep(radius - edge, radius + edge, d);
    vec3 printed = mix(vec3(0.96, 0.95, 0.9), area * 0.85, ink);
    fragColor = vec4(mix(c.rgb, printed, clamp(amount, 0.0, 1.0)), c.a);
}
