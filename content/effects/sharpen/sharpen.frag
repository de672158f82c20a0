#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float amount;
uniform float radius;

// Unsharp masking: the difference between the picture and a small blur of it is added back.
void main()
{
    vec2 d = max(radius, 0.5) / u_resolution;
    vec4 c = texture(u_currentTexture, v_texCoord);
    vec3 around = texture(u_currentTexture, v_texCoord + vec2(d.x, 0.0)).rgb + texture(u_currentTexture, v_texCoord - vec2(d.x, 0.0)).rgb
                + texture(u_currentTexture, v_texCoord + vec2(0.0, d.y)).rgb + texture(u_currentTexture, v_texCoord - vec2(0.0, d.y)).rgb;
    vec3 blur = (c.rgb * 4.0 + around * 2.0 + texture(u_currentTexture, v_texCoord + d).rgb
                 + texture(u_currentTexture, v_texCoord - d).rgb + texture(u_currentTexture, v_texCoord + vec2(d.x, -d.y)).rgb
                 + texture(u_currentTexture, v_texCoord + vec2(-d.x, d.y)).rgb) / 16.0;
    fragColor = vec4(clamp(c.rgb + (c.rgb - blur) * max(amount, 0.0), 0.0, 1.0), c.a);
}
