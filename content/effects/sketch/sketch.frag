#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float amount;
uniform float lineWidth;

float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

// Dark strokes where the brightness changes (a Sobel edge measure) on white paper.
void main()
{
    vec2 d = max(lineWidth, 0.5) / u_resolution;
    float tl = luma(texture(u_currentTexture, v_texCoord + vec2(-d.x, -d.y)).rgb);
    float t = luma(texture(u_currentTexture, v_texCoord + vec2(0.0, -d.y)).rgb);
    float tr = luma(texture(u_currentTexture, v_texCoord + vec2(d.x, -d.y)).rgb);
    float l = luma(texture(u_currentTexture, v_texCoord + vec2(-d.x, 0.0)).rgb);
    float r = luma(texture(u_currentTexture, v_texCoord + vec2(d.x, 0.0)).rgb);
    float bl = luma(texture(u_currentTexture, v_texCoord + vec2(-d.x, d.y)).rgb);
    float b = luma(texture(u_currentTexture, v_texCoord + vec2(0.0, d.y)).rgb);
    float br = luma(texture(u_currentTexture, v_texCoord + vec2(d.x, d.y)).rgb);
    float gx = (tr + 2.0 * r + br) - (tl + 2.0 * l + bl);
    float gy = (bl + 2.0 * b + br) - (tl + 2.0 * t + tr);
    float ink = clamp(length(vec2(gx, gy)) * 1.5, 0.0, 1.0);
    vec4 c = texture(u_currentTexture, v_texCoord);
    vec3 paper = vec3(0.97, 0.96, 0.93) * (1.0 - ink) + vec3(0.15) * ink;
    fragColor = vec4(mix(c.rgb, paper, clamp(amount, 0.0, 1.0)), c.a);
}
