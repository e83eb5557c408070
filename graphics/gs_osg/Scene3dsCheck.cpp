#include "graphics/gs_osg/Scene3dsCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace scenefiles {

namespace {

constexpr size_t kHeaderBytes = 6;
constexpr size_t kMaxNameBytes = 64;  // the reader's name fields, the ending zero included

uint16_t u16(std::string_view bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                 (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

uint32_t u32(std::string_view bytes, size_t at) {
    return static_cast<uint32_t>(u16(bytes, at)) | (static_cast<uint32_t>(u16(bytes, at + 2)) << 16);
}

// Whether the `count` little-endian floats from `at` are all finite: a
// flipped exponent bit makes a coordinate infinite or no number, which
// places a point, and with it the model's bounds, at no finite place.
bool finiteFloats(std::string_view bytes, size_t at, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t bits = u32(bytes, at + 4 * i);
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) return false;
    }
    return true;
}

// Whether the three axes that start a mesh matrix (nine finite floats from
// the start of `body`) span space with an inverse of single-precision
// values: the reader takes the mesh's points into the mesh's own frame
// through that inverse, and axes run together (zeros written over them, as
// a damaged copy had them) give a frame at no finite point.
bool invertibleAxes(std::string_view body) {
    double axes[9];
    for (int i = 0; i < 9; ++i) {
        const uint32_t bits = u32(body, 4 * static_cast<size_t>(i));
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        axes[i] = value;
    }
    const double determinant = axes[0] * (axes[4] * axes[8] - axes[5] * axes[7]) -
                               axes[1] * (axes[3] * axes[8] - axes[5] * axes[6]) +
                               axes[2] * (axes[3] * axes[7] - axes[4] * axes[6]);
    return determinant != 0.0 && std::fabs(1.0 / determinant) <= std::numeric_limits<float>::max();
}

// The bytes a zero-ended text at the start of `data` takes (its zero
// included), when it ends inside `data` within the reader's name field.
std::optional<size_t> textBytes(std::string_view data) {
    const size_t end = data.substr(0, kMaxNameBytes).find('\0');
    if (end == std::string_view::npos) return std::nullopt;
    return end + 1;
}

void putU16(std::string& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

void putU32(std::string& bytes, size_t at, uint32_t value) {
    putU16(bytes, at, static_cast<uint16_t>(value & 0xFFFF));
    putU16(bytes, at + 2, static_cast<uint16_t>(value >> 16));
}

std::string chunkBytes(uint16_t id, const std::string& body) {
    std::string bytes(kHeaderBytes, '\0');
    putU16(bytes, 0, id);
    putU32(bytes, 2, static_cast<uint32_t>(kHeaderBytes + body.size()));
    return bytes + body;
}

std::string floatBytes(std::initializer_list<float> values) {
    std::string bytes;
    for (float value : values) {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        std::string word(4, '\0');
        putU32(word, 0, bits);
        bytes += word;
    }
    return bytes;
}

// A track of one key at frame 0 holding `values`.
std::string oneKeyTrack(uint16_t id, std::initializer_list<float> values) {
    std::string body(2 + 8 + 4 + 4 + 2, '\0');  // flags, unused, key count, the key's frame and spline flags
    putU32(body, 10, 1);
    return chunkBytes(id, body + floatBytes(values));
}

// An object node of id `id` at the root naming the mesh `name`: no pivot,
// at the origin, unturned, at scale 1.
std::string rootObjectNode(const std::string& name, uint16_t id) {
    std::string nodeId(2, '\0');
    putU16(nodeId, 0, id);
    std::string header = name + '\0' + std::string(4, '\0') + std::string(2, '\0');
    putU16(header, name.size() + 5, 0xFFFF);
    return chunkBytes(0xB002, chunkBytes(0xB030, nodeId) + chunkBytes(0xB010, header) +
                                  chunkBytes(0xB013, floatBytes({0, 0, 0})) + oneKeyTrack(0xB020, {0, 0, 0}) +
                                  oneKeyTrack(0xB021, {0, 0, 0, 1}) + oneKeyTrack(0xB022, {1, 1, 1}));
}

// The chunks of a body: id, where the chunk starts (from the start of
// `bytes`) and its length. Stops at the first chunk that does not fit.
struct ChunkAt {
    uint16_t id;
    size_t at;
    uint32_t length;
};

std::vector<ChunkAt> chunksIn(std::string_view bytes, size_t begin, size_t end) {
    std::vector<ChunkAt> chunks;
    if (end > bytes.size()) return chunks;
    size_t at = begin;
    while (at <= end && end - at >= kHeaderBytes) {
        const uint32_t length = u32(bytes, at + 2);
        if (length < kHeaderBytes || length > end - at) break;
        chunks.push_back({u16(bytes, at), at, length});
        at += length;
    }
    return chunks;
}

// The zero-ended name at `at`, within the reader's name field; empty when
// it does not end there.
std::string nameAt(std::string_view bytes, size_t at, size_t end) {
    const std::optional<size_t> length = textBytes(bytes.substr(at, end - at));
    return length ? std::string(bytes.substr(at, *length - 1)) : std::string();
}

// What one mesh states, for checking its parts against each other.
struct MeshCounts {
    std::optional<uint32_t> points, mappings, faces;
    uint32_t largestCorner = 0;
    uint32_t largestMaterialFace = 0;
    bool anyMaterialFace = false;
};

class Checker {
public:
    explicit Checker(std::string* reason) : mReason(reason) {}

    bool main(std::string_view bytes) {
        if (bytes.size() < kHeaderBytes || u16(bytes, 0) != 0x4D4D) return fail("no 3DS main chunk first");
        const uint32_t length = u32(bytes, 2);
        if (length < kHeaderBytes || length > bytes.size()) return fail("main chunk longer than the data");
        return children(0x4D4D, bytes.substr(kHeaderBytes, length - kHeaderBytes), 1);
    }

private:
    bool fail(const char* text) {
        if (mReason) *mReason = text;
        return false;
    }

    // The chunks in `data`, which is the body of chunk `parent`.
    bool children(uint16_t parent, std::string_view data, int depth) {
        if (depth > kMax3dsDepth) return fail("chunks nested too deep");
        size_t at = 0;
        while (at < data.size()) {
            if (data.size() - at < kHeaderBytes) return fail("chunk header cut short");
            const uint16_t id = u16(data, at);
            const uint32_t length = u32(data, at + 2);
            if (length < kHeaderBytes || length > data.size() - at) return fail("chunk length outside its parent");
            if (!chunk(parent, id, data.substr(at + kHeaderBytes, length - kHeaderBytes), depth)) return false;
            at += length;
        }
        return true;
    }

    bool chunk(uint16_t parent, uint16_t id, std::string_view body, int depth) {
        switch (id) {
        // Chunks that only hold others.
        case 0x3D3D:  // the editor's data
        case 0xAFFF:  // a material
        case 0xA010: case 0xA020: case 0xA030: case 0xA040: case 0xA041: case 0xA050: case 0xA052: case 0xA053:
        case 0xA084:  // colours and percentages of a material
        case 0xA200: case 0xA204: case 0xA210: case 0xA220: case 0xA230: case 0xA33A: case 0xA33C: case 0xA33D:
        case 0xA33E: case 0xA340: case 0xA342: case 0xA344: case 0xA346: case 0xA348: case 0xA34A:
        case 0xA34C:  // maps and masks
        case 0x1200: case 0x2100:  // colours
        case 0x3000:  // the default view
            return children(id, body, depth + 1);
        // The editor's background and atmosphere and the viewport layout:
        // their values, then chunks of their own.
        case 0x1300: return valuesThenChildren(id, body, 4, depth, "gradient cut short");
        case 0x2200: return valuesThenChildren(id, body, 16, depth, "fog cut short");
        case 0x2300: return valuesThenChildren(id, body, 16, depth, "distance cue cut short");
        case 0x2302: return valuesThenChildren(id, body, 16, depth, "layer fog cut short");
        case 0x7001: return valuesThenChildren(id, body, 14, depth, "viewport layout cut short");
        case 0xB000: {  // the key framer: its nodes form a tree
            // The reader takes only a key framer in the main chunk for one
            // and passes over any other; walked as one, such a chunk inside
            // the key framer would put its nodes in place of those before it.
            if (parent != 0x4D4D) return true;
            mNodes.clear();
            return children(id, body, depth + 1) && nodesFormATree();
        }
        case 0xB001: case 0xB002: case 0xB003: case 0xB004: case 0xB005: case 0xB006: case 0xB007: {  // nodes
            if (mNode) return fail("node inside a node");
            Node node;
            mNode = &node;
            const bool sound = children(id, body, depth + 1);
            mNode = nullptr;
            if (!sound) return false;
            if (!node.parent) return fail("node without its header");
            // A node without an id chunk (other writers leave it out) has
            // its place among the key framer's nodes as its id, as the
            // reader gives it; its children name it by that place.
            if (!node.id) node.id = static_cast<uint16_t>(mNodes.size());
            mNodes.push_back(node);
            return true;
        }
        case 0x4000: {  // a named object: its name, then its parts
            const std::optional<size_t> name = textBytes(body);
            if (!name) return fail("object name not ended within its field");
            return children(id, body.substr(*name), depth + 1);
        }
        // Lights and cameras: their values, then chunks of their own.
        case 0x4600: return placedThenChildren(id, body, 3, depth, "light cut short");  // position
        case 0x4610: return placedThenChildren(id, body, 5, depth, "spotlight cut short");  // target, hotspot, falloff
        case 0x4700:  // position, target, roll and lens
            return placedThenChildren(id, body, 8, depth, "camera cut short");
        case 0x4100: {  // a triangle mesh
            MeshCounts counts;
            mMesh = &counts;
            const bool sound = children(id, body, depth + 1) && meshAgrees(counts);
            mMesh = nullptr;
            return sound;
        }
        case 0x4110: return counted(body, 12, mMesh ? &mMesh->points : nullptr, "point");
        case 0x4140: return counted(body, 8, mMesh ? &mMesh->mappings : nullptr, "mapping coordinate");
        case 0x4120: return faces(body, depth);
        case 0x4130: return materialFaces(body);
        case 0x4150:
            if (!mMesh || !mMesh->faces || body.size() < size_t{*mMesh->faces} * 4) return fail("smoothing groups cut short");
            return true;
        case 0x4160:
            if (body.size() < 48) return fail("mesh matrix cut short");
            if (!finiteFloats(body, 0, 12)) return fail("mesh matrix not finite");
            return invertibleAxes(body) || fail("mesh matrix singular");
        case 0xA000: case 0xA300: case 0xB011:  // names of materials, map files, instances
            return textBytes(body).has_value() || fail("text not ended within its field");
        case 0xB010: {  // node header: name, two flag words, parent
            const std::optional<size_t> name = textBytes(body);
            if (!name || body.size() - *name != 6) return fail("node header damaged");
            if (mNode) {
                if (mNode->parent) return fail("node header given twice");
                mNode->parent = u16(body, *name + 4);
            }
            return true;
        }
        case 0xB030:
            if (body.size() < 2) return fail("node id cut short");
            if (mNode) {
                if (mNode->id) return fail("node id given twice");
                mNode->id = u16(body, 0);
            }
            return true;
        case 0xB013:  // a node's pivot
            if (body.size() < 12) return fail("node pivot cut short");
            return finiteFloats(body, 0, 3) || fail("node pivot not finite");
        case 0xB014:  // a node's bounding box
            if (body.size() < 24) return fail("node bounding box cut short");
            return finiteFloats(body, 0, 6) || fail("node bounding box not finite");
        case 0xB020: return track(body, 12);  // position
        case 0xB021: return track(body, 16);  // rotation
        case 0xB022: return track(body, 12);  // scale
        case 0xB023: case 0xB024: case 0xB027: case 0xB028: return track(body, 4);
        case 0xB025: return track(body, 12);  // colour
        case 0xB026: return track(body, 0, true);  // morph: a name per key
        case 0xB029: return track(body, 0);  // hide
        default:
            // Other chunks are passed over by the reader as their lengths say.
            (void)parent;
            return true;
        }
    }

    // A chunk whose body holds `valuesBytes` of values, then chunks.
    bool valuesThenChildren(uint16_t id, std::string_view body, size_t valuesBytes, int depth, const char* cutShort) {
        if (body.size() < valuesBytes) return fail(cutShort);
        return children(id, body.substr(valuesBytes), depth + 1);
    }

    // A light or camera: `floats` finite values that place it, then chunks.
    bool placedThenChildren(uint16_t id, std::string_view body, size_t floats, int depth, const char* cutShort) {
        if (body.size() < 4 * floats) return fail(cutShort);
        if (!finiteFloats(body, 0, floats)) return fail("light or camera not finite");
        return children(id, body.substr(4 * floats), depth + 1);
    }

    // A list of a 16-bit count of `size`-byte entries; the entries of a list
    // of floats (`floatsOf` names what they are) are finite.
    bool counted(std::string_view body, size_t size, std::optional<uint32_t>* count, const char* floatsOf = nullptr) {
        if (body.size() < 2) return fail("list count cut short");
        const uint16_t n = u16(body, 0);
        if (2 + size_t{n} * size > body.size()) return fail("list longer than its chunk");
        if (floatsOf && !finiteFloats(body, 2, size_t{n} * size / 4))
            return fail((std::string(floatsOf) + " not finite").c_str());
        if (count) {
            if (count->has_value()) return fail("list given twice in one mesh");
            *count = n;
        }
        return true;
    }

    bool faces(std::string_view body, int depth) {
        if (!mMesh) return fail("faces outside a mesh");
        std::optional<uint32_t> count;
        if (!counted(body, 8, &count)) return false;
        if (mMesh->faces) return fail("faces given twice in one mesh");
        mMesh->faces = count;
        for (size_t i = 0; i < *count; ++i)
            for (size_t corner = 0; corner < 3; ++corner)
                mMesh->largestCorner = std::max<uint32_t>(mMesh->largestCorner, u16(body, 2 + 8 * i + 2 * corner));
        // The face list's own parts (material groups, smoothing) follow it.
        return children(0x4120, body.substr(2 + size_t{*count} * 8), depth + 1);
    }

    bool materialFaces(std::string_view body) {
        const std::optional<size_t> name = textBytes(body);
        if (!name || body.size() < *name + 2) return fail("material group damaged");
        const uint16_t n = u16(body, *name);
        if (*name + 2 + size_t{n} * 2 > body.size()) return fail("material group longer than its chunk");
        for (size_t i = 0; i < n && mMesh; ++i) {
            mMesh->largestMaterialFace = std::max<uint32_t>(mMesh->largestMaterialFace, u16(body, *name + 2 + 2 * i));
            mMesh->anyMaterialFace = true;
        }
        return true;
    }

    bool meshAgrees(const MeshCounts& counts) {
        const uint32_t points = counts.points.value_or(0);
        if (counts.faces && *counts.faces > 0 && counts.largestCorner >= points) return fail("face corner past the points");
        if (counts.mappings && *counts.mappings != points) return fail("mapping coordinates not one per point");
        if (counts.anyMaterialFace && counts.largestMaterialFace >= counts.faces.value_or(0))
            return fail("material face past the faces");
        return true;
    }

    // An animation track: flags, 8 unused bytes, a 32-bit key count, then
    // keys of a frame number, spline flags (one float per bit of the low
    // five) and `dataBytes` of data (a name for morph keys).
    bool track(std::string_view body, size_t dataBytes, bool named = false) {
        if (body.size() < 14) return fail("track header cut short");
        const uint32_t keys = u32(body, 10);
        size_t at = 14;
        for (uint32_t k = 0; k < keys; ++k) {
            if (body.size() - at < 6) return fail("track key cut short");
            const uint16_t flags = u16(body, at + 4);
            at += 6;
            const size_t keyStart = at;
            for (int bit = 0; bit < 5; ++bit)
                if (flags & (1u << bit)) at += 4;
            if (named) {
                if (at > body.size()) return fail("track key cut short");
                const std::optional<size_t> name = textBytes(body.substr(at));
                if (!name) return fail("morph key name not ended");
                at += *name;
            } else {
                // Spline values and key data are floats (a hide key has none).
                at += dataBytes;
                if (at > body.size()) return fail("track key cut short");
                if (!finiteFloats(body, keyStart, (at - keyStart) / 4)) return fail("track key not finite");
            }
            if (at > body.size()) return fail("track key cut short");
        }
        return true;
    }

    // The key framer's nodes: each has an id of its own, and a parent that
    // is none (0xFFFF) or another node, without loops; the reader follows
    // parents by id and does not expect one that is missing. The first node
    // has no parent: the reader moves a node under its parent by unlinking
    // it from the node before it, and the first node has none.
    bool nodesFormATree() {
        constexpr uint16_t kNone = 0xFFFF;
        if (!mNodes.empty() && *mNodes.front().parent != kNone) return fail("first node has a parent");
        std::map<uint16_t, uint16_t> parentOf;
        for (const Node& node : mNodes) {
            if (*node.id == kNone || !parentOf.emplace(*node.id, *node.parent).second) return fail("node ids not unique");
        }
        for (const auto& [id, parent] : parentOf) {
            uint16_t at = parent;
            for (size_t steps = 0; at != kNone; ++steps) {
                const auto up = parentOf.find(at);
                if (up == parentOf.end()) return fail("node parent missing");
                if (steps > parentOf.size()) return fail("node parents loop");
                at = up->second;
            }
            (void)id;
        }
        return true;
    }

    struct Node {
        std::optional<uint16_t> id, parent;
    };

    std::string* mReason;
    MeshCounts* mMesh = nullptr;
    Node* mNode = nullptr;
    std::vector<Node> mNodes;
};

// The body of an editor chunk with its materials first and every other
// chunk after them, each group in the order the file gives it. The body's
// chunks must lie inside it (check3dsChunks); a body that does not end on a
// chunk is given back as it is.
std::string editorMaterialsFirst(std::string_view body) {
    std::string materials, others;
    size_t at = 0;
    while (body.size() - at >= kHeaderBytes) {
        const uint32_t length = u32(body, at + 2);
        if (length < kHeaderBytes || length > body.size() - at) return std::string(body);
        (u16(body, at) == 0xAFFF ? materials : others).append(body.substr(at, length));
        at += length;
    }
    if (at != body.size()) return std::string(body);
    return materials + others;
}

}  // namespace

bool check3dsChunks(std::string_view bytes, std::string* reason) {
    if (reason) reason->clear();
    return Checker(reason).main(bytes);
}

void put3dsMaterialsFirst(std::string& bytes) {
    if (bytes.size() < kHeaderBytes || u16(bytes, 0) != 0x4D4D) return;
    const uint32_t mainLength = u32(bytes, 2);
    if (mainLength < kHeaderBytes || mainLength > bytes.size()) return;
    size_t at = kHeaderBytes;
    while (mainLength - at >= kHeaderBytes) {
        const uint32_t length = u32(bytes, at + 2);
        if (length < kHeaderBytes || length > mainLength - at) return;
        if (u16(bytes, at) == 0x3D3D) {
            const size_t body = at + kHeaderBytes;
            const std::string ordered = editorMaterialsFirst(std::string_view(bytes).substr(body, length - kHeaderBytes));
            bytes.replace(body, ordered.size(), ordered);
        }
        at += length;
    }
}

void give3dsMeshesTheirNodes(std::string& bytes) {
    if (bytes.size() < kHeaderBytes || u16(bytes, 0) != 0x4D4D) return;
    const uint32_t mainLength = u32(bytes, 2);
    if (mainLength < kHeaderBytes || mainLength > bytes.size()) return;
    // The meshes of the editor data, with where their matrices lie.
    struct Mesh {
        std::string name;
        std::vector<size_t> matrices;  // the bodies of its mesh matrices
    };
    std::vector<Mesh> meshes;
    std::optional<ChunkAt> keyFramer;
    std::vector<std::string> named;  // the meshes the object nodes name
    size_t nodes = 0;
    uint32_t nextId = 0;
    for (const ChunkAt& top : chunksIn(bytes, kHeaderBytes, mainLength)) {
        if (top.id == 0x3D3D) {
            for (const ChunkAt& object : chunksIn(bytes, top.at + kHeaderBytes, top.at + top.length)) {
                if (object.id != 0x4000) continue;
                const size_t end = object.at + object.length;
                const std::string name = nameAt(bytes, object.at + kHeaderBytes, end);
                if (name.empty()) continue;
                const size_t parts = object.at + kHeaderBytes + name.size() + 1;
                for (const ChunkAt& part : chunksIn(bytes, parts, end)) {
                    if (part.id != 0x4100) continue;
                    Mesh mesh{name, {}};
                    for (const ChunkAt& piece : chunksIn(bytes, part.at + kHeaderBytes, part.at + part.length))
                        if (piece.id == 0x4160 && piece.length >= kHeaderBytes + 48) mesh.matrices.push_back(piece.at + kHeaderBytes);
                    meshes.push_back(std::move(mesh));
                }
            }
        } else if (top.id == 0xB000) {
            // The reader takes every key framer of the main chunk; the nodes
            // are added to the first.
            if (!keyFramer) keyFramer = top;
            for (const ChunkAt& node : chunksIn(bytes, top.at + kHeaderBytes, top.at + top.length)) {
                if (node.id < 0xB001 || node.id > 0xB007) continue;
                // A node without an id chunk has its place for its id.
                uint32_t id = static_cast<uint32_t>(nodes++);
                std::string name;
                for (const ChunkAt& piece : chunksIn(bytes, node.at + kHeaderBytes, node.at + node.length)) {
                    if (piece.id == 0xB030 && piece.length >= kHeaderBytes + 2) id = u16(bytes, piece.at + kHeaderBytes);
                    if (piece.id == 0xB010) name = nameAt(bytes, piece.at + kHeaderBytes, piece.at + piece.length);
                }
                nextId = std::max(nextId, id + 1);
                if (node.id == 0xB002 && !name.empty()) named.push_back(name);
            }
        }
    }
    if (!keyFramer || nodes == 0) return;
    std::string added;
    std::vector<std::string> given;
    for (const Mesh& mesh : meshes) {
        if (std::find(named.begin(), named.end(), mesh.name) != named.end()) continue;
        if (std::find(given.begin(), given.end(), mesh.name) != given.end()) continue;
        if (nextId >= 0xFFFF) return;  // no id left that names no node
        given.push_back(mesh.name);
        added += rootObjectNode(mesh.name, static_cast<uint16_t>(nextId++));
    }
    if (added.empty() || added.size() > std::numeric_limits<uint32_t>::max() - mainLength) return;
    for (const Mesh& mesh : meshes) {
        if (std::find(given.begin(), given.end(), mesh.name) == given.end()) continue;
        const std::string identity = floatBytes({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
        for (size_t matrix : mesh.matrices) bytes.replace(matrix, identity.size(), identity);
    }
    bytes.insert(keyFramer->at + keyFramer->length, added);
    putU32(bytes, keyFramer->at + 2, static_cast<uint32_t>(keyFramer->length + added.size()));
    putU32(bytes, 2, static_cast<uint32_t>(mainLength + added.size()));
}

}  // namespace scenefiles
