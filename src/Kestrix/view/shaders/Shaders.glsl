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

//! terminal_cell_grid_vertex
// Rows firstRow to firstRow + rowCount - 1 of a grid of cellSize pixels above gridOrigin, as a
// triangle strip.
uniform vec2 gridOrigin;
uniform vec2 cellSize;
uniform int columns;
uniform int firstRow;
uniform int rowCount;
// Cell coordinates: whole numbers on cell edges.
out vec2 vCell;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    vCell = vec2(0.0, float(firstRow)) + corner * vec2(float(columns), float(rowCount));
    gl_Position = toClip(gridOrigin + vCell * cellSize);
}

//! terminal_cell_grid_fragment
// A texel per cell: background (over the clear colour), glyph colour, both premultiplied, the
// atlas texel under the cell's corner and the glyph's box in the cell. Layer bit 1 draws the
// backgrounds, opaque; bit 2 the glyphs.
in vec2 vCell;
// The drawn rows' texels, row by row.
uniform usamplerBuffer grid;
uniform sampler2D atlas;
uniform vec2 cellSize;
uniform int columns;
uniform int firstRow;
uniform int layers;
out vec4 fragColor;
vec4 unpackColor(uint value) {
    return vec4((uvec4(value) >> uvec4(0u, 8u, 16u, 24u)) & 0xFFu) / 255.0;
}
void main() {
    vec2 cell = floor(vCell);
    ivec2 local = ivec2((vCell - cell) * cellSize);
    uvec4 texel = texelFetch(grid, (int(cell.y) - firstRow) * columns + int(cell.x));
    ivec4 box = ivec4((uvec4(texel.w) >> uvec4(0u, 8u, 16u, 24u)) & 0xFFu);
    float coverage = 0.0;
    if ((layers & 2) != 0 && all(greaterThanEqual(local, box.xy)) && all(lessThan(local, box.zw))) {
        ivec2 origin = ivec2(int(texel.z << 16) >> 16, int(texel.z) >> 16);
        coverage = texelFetch(atlas, origin + local, 0).r;
    }
    vec4 ink = unpackColor(texel.y) * coverage;
    fragColor = (layers & 1) != 0 ? ink + unpackColor(texel.x) * (1.0 - ink.a) : ink;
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
