#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform vec2 u_resolution;
uniform float amount;

// Lifted blacks, softened colours and a faint pink-to-lilac wash from top to bottom.
void main()
{
    float a = clamp(amount, 0.0, 1.0);
    vec4 c = texture(u_currentTexture, v_texCoord);
    float grey = dot(c.rgb, vec3(0.2126, 0.7152, 0.0722));
    vec3 soft = mix(vec3(grey), c.rgb, 0.7);
    soft = 0.18 + soft * 0.8;
    vec3 wash = mix(vec3(1.0, 0.82, 0.88), vec3(0.82, 0.8, 1.0), v_texCoord.y);
    soft = mix(soft, soft * wash + 0.06, 0.7);
    fragColor = vec4(clamp(mix(c.rgb, soft, a), 0.0, 1.0), c.a);
}
