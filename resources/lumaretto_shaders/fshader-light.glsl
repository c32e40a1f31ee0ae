#ifdef GL_ES
precision highp int;
precision highp float;
#endif

uniform sampler2D texture;
uniform sampler2D normals;
uniform sampler2D selection;

uniform vec2 Resolution;
uniform vec2 TexelSize;
uniform vec3 LightDirection;
uniform vec4 LightColor;
uniform vec4 AmbientColor;
uniform float Brightness;
uniform float displayScaleFacor;
uniform int displayMode;

// A program made for one display mode, or for sprites without a selection,
// gets these as constants: the branches it never takes then cost nothing.
#ifndef DISPLAY_MODE
#define DISPLAY_MODE displayMode
#endif
#ifndef SELECTION_OUTLINE
#define SELECTION_OUTLINE true
#endif

varying vec2 c;

void main()
{
    vec4 D = texture2D(texture, c);
    D = vec4(D.rgb * D.a, D.a);
    vec4 color;

    if (DISPLAY_MODE == 1) {
        color = D;
    } else if (DISPLAY_MODE == 4) {
        color = texture2D(normals, c);
    } else {
        if (DISPLAY_MODE == 2)
            D.rgb = vec3(0.5, 0.5, 0.5) * D.a;
        vec3 N = normalize(texture2D(normals, c).rgb * 2.0 - 1.0);
        vec3 ambient = AmbientColor.rgb * AmbientColor.a;
        vec3 diffuse = LightColor.rgb * LightColor.a * max(dot(N, LightDirection), 0.0);
        color = vec4(D.rgb * (ambient + diffuse * Brightness), D.a);
    }

    if (SELECTION_OUTLINE && texture2D(selection, c).a > 0.5) {
        float sx = TexelSize.x / displayScaleFacor;
        float sy = TexelSize.y / displayScaleFacor;
        bool edge = c.x - sx < 0.0 || c.y - sy < 0.0 || c.x + sx >= 1.0 || c.y + sy >= 1.0
            || texture2D(selection, c + vec2(sx, 0.0)).a < 0.5 || texture2D(selection, c - vec2(sx, 0.0)).a < 0.5
            || texture2D(selection, c + vec2(0.0, sy)).a < 0.5 || texture2D(selection, c - vec2(0.0, sy)).a < 0.5;
        if (edge) {
            float v = mod(floor(gl_FragCoord.x) + floor(gl_FragCoord.y), 2.0);
            color = vec4(v, v, v, 1.0);
        }
    }

    gl_FragColor = color;
}
