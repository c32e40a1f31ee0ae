#ifdef GL_ES
precision highp float;
#endif

attribute highp vec4 a_position;
attribute highp vec2 a_texcoord;

varying highp vec2 c;
varying highp vec3 scenePosition;

void main()
{
    scenePosition = a_position.xyz;
    c = a_texcoord;
    gl_Position = a_position;
}
