#include "graphics/gs_osg/SceneObjCheck.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace scenefiles {

namespace {

bool refuseObj(std::string* reason, const char* what) {
    if (reason) *reason = what;
    return false;
}

// Reads the statements of an OBJ text one at a time, as the reader does:
// a "\" at the end of a line joins the next one to it, CR LF, CR and LF all
// end a line, spaces and tabs at the start are dropped and tabs become
// spaces.
class ObjStatements {
public:
    explicit ObjStatements(std::string_view bytes) : mBytes(bytes) {}

    // The next statement in `statement`; false at the end of the bytes.
    bool next(std::string& statement) {
        statement.clear();
        if (mAt >= mBytes.size()) return false;
        bool atStart = true;
        bool joining = false;
        while (mAt < mBytes.size()) {
            const char c = mBytes[mAt++];
            const bool lineEnd = c == '\r' || c == '\n';
            if (lineEnd) {
                if (c == '\r' && mAt < mBytes.size() && mBytes[mAt] == '\n') ++mAt;
                if (!joining) break;
                joining = false;
                continue;
            }
            if (c == '\\' && mAt < mBytes.size() && (mBytes[mAt] == '\r' || mBytes[mAt] == '\n')) {
                joining = true;
                continue;
            }
            joining = false;
            if (atStart && (c == ' ' || c == '\t')) continue;
            atStart = false;
            statement += c == '\t' ? ' ' : c;
        }
        return true;
    }

private:
    std::string_view mBytes;
    size_t mAt = 0;
};

// Whether the reader takes the statement "v ..." for a vertex: its first
// number reads (or nothing but spaces follows, which the reader also takes).
bool addsVertex(const std::string& statement) {
    const char* rest = statement.c_str() + 2;
    while (*rest == ' ') ++rest;
    if (*rest == '\0') return true;
    char* end = nullptr;
    std::strtod(rest, &end);
    return end != rest;
}

}  // namespace

bool checkObjCorners(std::string_view bytes, std::string* reason) {
    ObjStatements statements(bytes);
    std::string statement;
    uint64_t vertices = 0;
    uint64_t highestNamed = 0;  // the highest positive corner index named
    while (statements.next(statement)) {
        if (statement.compare(0, 2, "v ") == 0) {
            if (addsVertex(statement)) ++vertices;
            continue;
        }
        const bool corners = statement.compare(0, 2, "f ") == 0 || statement.compare(0, 2, "l ") == 0 ||
                             statement.compare(0, 2, "p ") == 0;
        if (!corners) continue;
        // Each word that begins with a whole number names a corner by it;
        // what follows a "/" names its texture and normal.
        const char* at = statement.c_str() + 2;
        while (*at != '\0') {
            while (*at == ' ') ++at;
            char* end = nullptr;
            const long long index = std::strtoll(at, &end, 10);
            if (end != at) {
                if (index == 0) return refuseObj(reason, "OBJ corner index 0");
                if (index > 0) {
                    if (static_cast<uint64_t>(index) > highestNamed) highestNamed = static_cast<uint64_t>(index);
                } else if (index < -static_cast<long long>(vertices) || index < INT32_MIN) {
                    return refuseObj(reason, "OBJ corner counted back past the first vertex");
                }
            }
            while (*at != ' ' && *at != '\0') ++at;
        }
    }
    if (highestNamed > vertices || highestNamed > INT32_MAX)
        return refuseObj(reason, "OBJ corner past the last vertex");
    return true;
}

}  // namespace scenefiles
