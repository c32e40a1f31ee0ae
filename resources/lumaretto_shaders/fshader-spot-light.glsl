#ifdef GL_ES
precision highp int;
precision highp float;
#endif

uniform sampler2D texture;
uniform sampler2D normals;
uniform sampler2D selection;

uniform vec2 Resolution;
uniform vec2 TexelSize;
uniform vec3 LightPos;
uniform vec4 LightColor;
uniform vec4 AmbientColor;
uniform float Brightness;
uniform float displayScaleFacor;
uniform float textureOverlayFactor;
uniform bool invertedYAxis;
uniform int displayMode;
uniform int msecsElapsed;
uniform float pixelRatio;

// A program made for one display mode, or for sprites without a selection,
// gets these as constants: the branches it never takes then cost nothing.
#ifndef DISPLAY_MODE
#define DISPLAY_MODE displayMode
#endif
#ifndef SELECTION_OUTLINE
#define SELECTION_OUTLINE true
#endif

varying vec2 c;
varying vec3 scenePosition;

void main()
{
    vec4 D = texture2D(texture, c);
    D = vec4(D.rgb * D.a, D.a);
    vec4 color;

    if (DISPLAY_MODE == 1) {
        color = D;
    } else if (DISPLAY_MODE == 4) {
        vec4 N = texture2D(normals, c);
        if (D.a > 0.0) {
            float luminance = 0.2126 * D.r + 0.7152 * D.g + 0.0722 * D.b;
            vec4 overlay = N * (luminance * 0.9 + 0.3);
            overlay.a = D.a;
            color = textureOverlayFactor * overlay + (1.0 - textureOverlayFactor) * N;
            float ox = 0.5 * TexelSize.x / displayScaleFacor;
            float oy = 0.5 * TexelSize.y / displayScaleFacor;
            if (texture2D(texture, c + vec2(ox, 0.0)).a == 0.0 || texture2D(texture, c - vec2(ox, 0.0)).a == 0.0
                || texture2D(texture, c + vec2(0.0, oy)).a == 0.0 || texture2D(texture, c - vec2(0.0, oy)).a == 0.0)
                color = vec4(1.0, 1.0, 1.0, 1.0);
        } else {
            color = vec4(0.5, 0.5, 1.0, 1.0);
        }
    } else {
        if (DISPLAY_MODE == 2)
            D.rgb = vec3(0.5, 0.5, 0.5) * D.a;
        vec3 N = normalize(texture2D(normals, c).rgb * 2.0 - 1.0);
        // The scene's y axis points down, a normal map's up.
        if (!invertedYAxis)
            N.y = -N.y;
        vec3 L = normalize(LightPos - scenePosition);
        vec3 ambient = AmbientColor.rgb * AmbientColor.a;
        vec3 diffuse = LightColor.rgb * LightColor.a * max(dot(N, L), 0.0);
        color = vec4(D.rgb * (ambient + diffuse * Brightness), D.a);
    }

    if (SELECTION_OUTLINE && texture2D(selection, c).a > 0.5) {
        float sx = 0.5 * TexelSize.x / displayScaleFacor;
        float sy = 0.5 * TexelSize.y / displayScaleFacor;
        // The texture border counts as unselected.
        bool edge = c.x - sx < 0.0 || c.y - sy < 0.0 || c.x + sx >= 1.0 || c.y + sy >= 1.0
            || texture2D(selection, c + vec2(sx, 0.0)).a < 0.5 || texture2D(selection, c - vec2(sx, 0.0)).a < 0.5
            || texture2D(selection, c + vec2(0.0, sy)).a < 0.5 || texture2D(selection, c - vec2(0.0, sy)).a < 0.5;
        if (edge) {
            float ant = 4.0 * pixelRatio;
            float step = float(msecsElapsed / 75) * pixelRatio;
            float phase = mod(-floor(gl_FragCoord.x) + floor(gl_FragCoord.y) + step, 2.0 * ant);
            color = phase >= ant ? vec4(0.0, 0.0, 0.0, 1.0) : vec4(1.0, 1.0, 1.0, 1.0);
        }
    }

    gl_FragColor = color;
}
