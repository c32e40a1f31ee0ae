#ifdef GL_ES
precision highp int;
precision highp float;
#endif

uniform vec2 Resolution;
uniform vec3 LightPos;
uniform vec4 LightColor;
uniform vec4 AmbientColor;
uniform float Brightness;
uniform vec4 BackgroundColor1;
uniform vec4 BackgroundColor2;

varying vec2 c;

void main()
{
    // 10 x 10 device-pixel squares; float mod because GLSL 1.10 has no integer remainder.
    float cell = floor(gl_FragCoord.x / 10.0) + floor(gl_FragCoord.y / 10.0);
    vec4 diffuse = mod(cell, 2.0) < 0.5 ? BackgroundColor1 : BackgroundColor2;
    vec3 ambient = AmbientColor.rgb * AmbientColor.a;
    gl_FragColor = vec4(diffuse.rgb * ambient, diffuse.a);
}
