// Terminal renderer shaders (GLSL 3.30 core). Each section starts at a line "//! <name>". Vertex
// functions (names ending in "_vertex") are compiled after the "vertex_common" section. Positions
// are drawable pixels with the origin at the bottom-left corner. Every quad has one colour, so
// colours are flat: the rasteriser has nothing to interpolate for them.

//! vertex_common
uniform vec2 viewport;
vec4 toClip(vec2 p) {
    return vec4(2.0 * p / viewport - 1.0, 0.0, 1.0);
}
// The two triangles of a cell rectangle, as unit corners.
vec2 cellCorner(int vertex) {
    const vec2 corners[6] = vec2[6](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(0.0, 1.0),
                                    vec2(1.0, 0.0), vec2(1.0, 1.0), vec2(0.0, 1.0));
    return corners[vertex % 6];
}

//! terminal_cell_color_vertex
// A ColorCell is two texels of the record buffer: position and size, then colour.
uniform samplerBuffer records;
flat out vec4 vColor;
void main() {
    int base = gl_VertexID / 6 * 2;
    vec4 rect = texelFetch(records, base);
    gl_Position = toClip(rect.xy + rect.zw * cellCorner(gl_VertexID));
    vColor = texelFetch(records, base + 1);
}

//! terminal_cell_text_vertex
// A TextCell is three texels of the record buffer: position and size, atlas origin and size, then
// colour.
uniform samplerBuffer records;
out vec2 vTexCoord;
flat out vec4 vColor;
void main() {
    int base = gl_VertexID / 6 * 3;
    vec4 rect = texelFetch(records, base);
    vec4 region = texelFetch(records, base + 1);
    vec2 corner = cellCorner(gl_VertexID);
    gl_Position = toClip(rect.xy + rect.zw * corner);
    vTexCoord = region.xy + region.zw * corner;
    vColor = texelFetch(records, base + 2);
}

//! terminal_text_vertex
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texCoord;
layout(location = 2) in vec4 color;
out vec2 vTexCoord;
flat out vec4 vColor;
void main() {
    gl_Position = toClip(position);
    vTexCoord = texCoord;
    vColor = color;
}

//! terminal_color_vertex
layout(location = 0) in vec2 position;
layout(location = 2) in vec4 color;
flat out vec4 vColor;
void main() {
    gl_Position = toClip(position);
    vColor = color;
}

//! terminal_text_fragment
in vec2 vTexCoord;
flat in vec4 vColor;
uniform sampler2D atlas;
out vec4 fragColor;
void main() {
    fragColor = texture(atlas, vTexCoord) * vColor;
}

//! terminal_text_fragment_gray
in vec2 vTexCoord;
flat in vec4 vColor;
uniform sampler2D atlas;
out vec4 fragColor;
void main() {
    float coverage = texture(atlas, vTexCoord).r;
    fragColor = vec4(vColor.rgb * vColor.a, vColor.a) * coverage;
}

//! terminal_color_fragment
flat in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = vColor;
}
