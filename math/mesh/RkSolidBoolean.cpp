#include "math/mesh/RkSolidBoolean.h"

#include "math/mesh/RkMeshBoolean.h"

#include "platform/os/IniFile.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <unordered_map>

namespace WqdTriMesh {

namespace {

std::string& DumpFolder() {
    static std::string folder;
    return folder;
}

// Appends the numbers with three decimals (in the C locale whatever the process locale is), comma-separated,
// and a line end.
void AppendLine(std::string& text, std::initializer_list<double> values) {
    bool first = true;
    for (double v : values) {
        if (!first)
            text += ',';
        first = false;
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof(buffer), v, std::chars_format::fixed, 3);
        text.append(buffer, result.ec == std::errc() ? result.ptr : buffer);
    }
    text += '\n';
}

// Writes the text as the named file of the dump folder, through a temporary file beside it; a file that
// cannot be written, or that the user made read-only, is skipped without a message.
void WriteDumpFile(std::string const& folder, char const* name, std::string const& text) {
    platform::writeFileReplacing(folder + "/" + name, text);
}

std::string SegmentLines(std::vector<CRkSeg3d> const& segs) {
    std::string text;
    for (CRkSeg3d const& s : segs)
        AppendLine(text, {s.ptStart.x, s.ptStart.y, s.ptStart.z, s.ptEnd.x, s.ptEnd.y, s.ptEnd.z});
    return text;
}

std::string TriangleLines(std::vector<_sTri*> const& tris) {
    std::string text;
    for (_sTri const* t : tris) {
        CRkPoint3d const &a = *t->pVer[0], &b = *t->pVer[1], &c = *t->pVer[2];
        AppendLine(text, {a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z});
    }
    return text;
}

// Whether the mesh encloses space without a crack: every edge has two triangles that run it in opposite
// directions, and every triangle is held by its three edges (no edge has a third). A mesh without
// triangles is closed.
bool IsClosedSurface(CRkMeshData const& mesh) {
    for (_sEdge const* e : mesh.setEdge) {
        _sTri const* t = e->pTri1;
        _sTri const* u = e->pTri2;
        if (!t || !u)
            return false;
        auto runs = [&](_sTri const* tri, _sVertex const* from, _sVertex const* to) {
            for (int k = 0; k < 3; ++k) {
                if (tri->pVer[k] == from && tri->pVer[(k + 1) % 3] == to)
                    return true;
            }
            return false;
        };
        const bool forward = runs(t, e->pVer1, e->pVer2) && runs(u, e->pVer2, e->pVer1);
        const bool backward = runs(t, e->pVer2, e->pVer1) && runs(u, e->pVer1, e->pVer2);
        if (!forward && !backward)
            return false;
    }
    for (_sTri const* t : mesh.setTri) {
        for (_sEdge const* e : t->pEdge) {
            if (!e || (e->pTri1 != t && e->pTri2 != t))
                return false;
        }
    }
    return true;
}

void InvertAll(std::vector<_sTri*> const& tris) {
    for (_sTri* t : tris)
        t->Invert();
}

// Appends the selection as points and index triples: one point per distinct vertex record (its nID set to
// the point's number), one triple per triangle. A corner whose nID is not negative is taken as numbered
// already.
void AppendSelection(std::vector<_sTri*> const& tris, std::vector<CRkPoint3d>& pts,
                       std::vector<RkWqdGeo::_sTri_ID>& ids) {
    for (_sTri const* t : tris) {
        for (_sVertex* v : t->pVer) {
            if (v->nID < 0) {
                v->nID = static_cast<int32_t>(pts.size());
                pts.push_back(*v);
            }
        }
    }
    for (_sTri const* t : tris) {
        RkWqdGeo::_sTri_ID id;
        id.nV1 = t->pVer[0]->nID;
        id.nV2 = t->pVer[1]->nID;
        id.nV3 = t->pVer[2]->nID;
        ids.push_back(id);
    }
}

}  // namespace

void CRkSolidBoolean::SetDumpFolder(std::string const& folder) {
    DumpFolder() = folder;
}

std::string CRkSolidBoolean::GetDumpFolder() {
    return DumpFolder();
}

CRkSolidBoolean::CRkSolidBoolean(CRkMeshData& meshA, CRkMeshData& meshB) : meshOwnA(0.01), meshOwnB(0.01) {
    bClosedOperands = IsClosedSurface(meshA) && IsClosedSurface(meshB);
    // The meshes as they were (points and index triples: cheaper than whole stores with their index), to be
    // put back should the classification fail.
    struct Kept {
        CRkMeshData* mesh;
        std::vector<CRkPoint3d> pts;
        std::vector<RkWqdGeo::_sTri_ID> ids;
    } kept[2] = {{&meshA, {}, {}}, {&meshB, {}, {}}};
    for (Kept& k : kept)
        k.mesh->OutputData(k.pts, k.ids);
    Classify(meshA, meshB);
    if (bClassified)
        return;
    for (Kept& k : kept)
        k.mesh->InputData(k.pts, k.ids, true);
}

CRkSolidBoolean::CRkSolidBoolean(CGeDataTriMesh const& dataA, CGeDataTriMesh const& dataB)
    : meshOwnA(0.01), meshOwnB(0.01) {
    meshOwnA.InputData(dataA, true);
    meshOwnB.InputData(dataB, true);
    bClosedOperands = IsClosedSurface(meshOwnA) && IsClosedSurface(meshOwnB);
    Classify(meshOwnA, meshOwnB);
}

CRkSolidBoolean::~CRkSolidBoolean() = default;

void CRkSolidBoolean::Classify(CRkMeshData& meshA, CRkMeshData& meshB) {
    std::vector<CRkSeg3d> segs;
    std::vector<_sTri*> border;
    std::vector<std::wstring> texts;
    CRkTri3d seed;
    const std::string folder = DumpFolder();
    CRkMeshBoolean::ClassifyMesh_New(meshB, meshA, segs, vecAOut, vecAIn, vecASame, vecAOpposite, vecAFail, border,
                                     texts, seed);
    if (!folder.empty()) {
        WriteDumpFile(folder, "Seg-1.txt", SegmentLines(segs));
        WriteDumpFile(folder, "MeshA-Out.txt", TriangleLines(vecAOut));
        WriteDumpFile(folder, "MeshA-In.txt", TriangleLines(vecAIn));
        WriteDumpFile(folder, "MeshA-Same.txt", TriangleLines(vecASame));
    }
    CRkMeshBoolean::ClassifyMesh_New(meshA, meshB, segs, vecBOut, vecBIn, vecBSame, vecBOpposite, vecBFail, border,
                                     texts, seed);
    if (!folder.empty()) {
        WriteDumpFile(folder, "Seg-2.txt", SegmentLines(segs));
        WriteDumpFile(folder, "MeshB-Out.txt", TriangleLines(vecBOut));
        WriteDumpFile(folder, "MeshB-In.txt", TriangleLines(vecBIn));
        WriteDumpFile(folder, "MeshB-Same.txt", TriangleLines(vecBSame));
    }
    bClassified = vecAFail.empty() && vecBFail.empty();
    if (!bClassified) {
        for (std::vector<_sTri*>* list : {&vecAIn, &vecAOut, &vecASame, &vecAOpposite, &vecAFail, &vecBIn, &vecBOut,
                                          &vecBSame, &vecBOpposite, &vecBFail})
            list->clear();
    }
}

bool CRkSolidBoolean::ComposeSolid(int codeA1, int codeA2, int codeB, CRkMeshData& out) {
    std::vector<_sTri*> selA;
    auto wants = [&](int code) { return codeA1 == code || codeA2 == code; };
    if (wants(2))
        selA.insert(selA.end(), vecAIn.begin(), vecAIn.end());
    if (wants(1))
        selA.insert(selA.end(), vecAOut.begin(), vecAOut.end());
    if (wants(3))
        selA.insert(selA.end(), vecASame.begin(), vecASame.end());
    if (wants(4))
        selA.insert(selA.end(), vecAOpposite.begin(), vecAOpposite.end());
    std::vector<_sTri*> const& selB = codeB == 2 ? vecBIn : codeB == 1 ? vecBOut : codeB == 3 ? vecBSame : vecBOpposite;

    // The selection with more distinct vertices goes first (B's when A's has no more): the store merges
    // coinciding points keeping the first, so its positions win where the two meet. Both go in one load,
    // which merges exactly as loading them one after the other would, with one index build.
    // Every corner of both selections gets its point number below, so that nID can mark the corners
    // meanwhile: -1 not yet met, then the count's own mark (each selection counted on its own), then the
    // number.
    for (std::vector<_sTri*> const* sel : {const_cast<std::vector<_sTri*> const*>(&selA), &selB}) {
        for (_sTri const* t : *sel) {
            for (_sVertex* v : t->pVer)
                v->nID = -1;
        }
    }
    auto countVertices = [](std::vector<_sTri*> const& tris, int32_t mark) {
        size_t distinct = 0;
        for (_sTri const* t : tris) {
            for (_sVertex* v : t->pVer) {
                if (v->nID != mark) {
                    v->nID = mark;
                    ++distinct;
                }
            }
        }
        return distinct;
    };
    const size_t verticesA = countVertices(selA, -2);
    const bool aFirst = verticesA > countVertices(selB, -3);
    std::vector<CRkPoint3d> pts;
    std::vector<RkWqdGeo::_sTri_ID> ids;
    AppendSelection(aFirst ? selA : selB, pts, ids);
    AppendSelection(aFirst ? selB : selA, pts, ids);
    // What out held, to be put back should the result not be a closed solid.
    std::vector<CRkPoint3d> keptPts;
    std::vector<RkWqdGeo::_sTri_ID> keptIds;
    if (bClosedOperands && (!out.setVertex.empty() || !out.setTri.empty()))
        out.OutputData(keptPts, keptIds);
    out.InputData(pts, ids, true);
    CloseSeams(out);
    // Solid detail thinner than the merging tolerance collapses as the selections are loaded: where that
    // leaves a crack, the result of two closed solids is no solid, and the operation fails.
    if (!bClosedOperands || IsClosedSurface(out))
        return true;
    out.InputData(keptPts, keptIds, true);
    return false;
}

void CRkSolidBoolean::CloseSeams(CRkMeshData& out) {
    const double tol = out.GetTolerance();
    // Each pass splits at most one edge per triangle; a handful of passes settles any seam.
    for (int pass = 0; pass < 8; ++pass) {
        struct OpenEdge {
            _sVertex* a;
            _sVertex* b;
            _sTri* tri;
        };
        std::vector<OpenEdge> open;
        std::vector<_sVertex*> ends;
        for (_sEdge* e : out.setEdge) {
            if ((e->pTri1 == nullptr) == (e->pTri2 == nullptr))
                continue;
            open.push_back({e->pVer1, e->pVer2, e->pTri1 ? e->pTri1 : e->pTri2});
            ends.push_back(e->pVer1);
            ends.push_back(e->pVer2);
        }
        if (open.empty())
            return;
        RecordOrder before;
        std::sort(ends.begin(), ends.end(),
                  [&before](_sVertex* u, _sVertex* v) { return u->x < v->x || (u->x == v->x && before(u, v)); });
        ends.erase(std::unique(ends.begin(), ends.end()), ends.end());

        // The triangles to split, in the order their open edges came (the edge set's), each with the one
        // edge split and the points on it.
        struct Split {
            _sTri* tri;
            _sVertex* a;
            _sVertex* b;
            std::vector<std::pair<double, _sVertex*>> points;
        };
        std::vector<Split> splits;
        std::unordered_map<_sTri*, size_t> splitOf;
        for (OpenEdge const& e : open) {
            auto known = splitOf.find(e.tri);
            if (known != splitOf.end() && (splits[known->second].a != e.a || splits[known->second].b != e.b))
                continue;
            const CRkPoint3d ab = *e.b - *e.a;
            const double len2 = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
            if (!(len2 > 0.0))
                continue;
            const double lo = std::min(e.a->x, e.b->x) - tol, hi = std::max(e.a->x, e.b->x) + tol;
            auto first = std::lower_bound(ends.begin(), ends.end(), lo, [](_sVertex* v, double x) { return v->x < x; });
            for (auto it = first; it != ends.end() && (*it)->x <= hi; ++it) {
                _sVertex* v = *it;
                if (v == e.a || v == e.b || v->Distance(*e.a) < tol || v->Distance(*e.b) < tol)
                    continue;
                const CRkPoint3d av = *v - *e.a;
                const double s = (av.x * ab.x + av.y * ab.y + av.z * ab.z) / len2;
                if (!(s > 0.0 && s < 1.0) || v->Distance(*e.a + ab * s) >= tol)
                    continue;
                if (known == splitOf.end()) {
                    known = splitOf.emplace(e.tri, splits.size()).first;
                    splits.push_back({e.tri, e.a, e.b, {}});
                }
                splits[known->second].points.emplace_back(s, v);
            }
        }
        if (splits.empty())
            return;
        for (Split& split : splits) {
            _sTri* t = split.tri;
            _sVertex* const ea = split.a;
            _sVertex* const eb = split.b;
            std::vector<std::pair<double, _sVertex*>>& points = split.points;
            int k = 0;
            while (k < 3 && !((t->pVer[k] == ea && t->pVer[(k + 1) % 3] == eb) ||
                              (t->pVer[k] == eb && t->pVer[(k + 1) % 3] == ea)))
                ++k;
            if (k == 3)
                continue;
            _sVertex* p = t->pVer[k];
            _sVertex* q = t->pVer[(k + 1) % 3];
            _sVertex* c = t->pVer[(k + 2) % 3];
            // The parameters were measured from ea: along p -> q when p is ea, reversed otherwise.
            for (auto& point : points)
                point.first = p == ea ? point.first : 1.0 - point.first;
            std::sort(points.begin(), points.end(), [&before](auto const& l, auto const& r) {
                return l.first < r.first || (l.first == r.first && before(l.second, r.second));
            });
            out.DelTri(t);
            _sVertex* from = p;
            for (auto const& point : points) {
                if (point.second == c || point.second == from)
                    continue;
                out.AddTri(from, point.second, c);
                from = point.second;
            }
            out.AddTri(from, q, c);
        }
    }
}

bool CRkSolidBoolean::Union_A_And_B(CRkMeshData& out) {
    return bClassified && ComposeSolid(1, 3, 1, out);
}

bool CRkSolidBoolean::Intersect_A_And_B(CRkMeshData& out) {
    return bClassified && ComposeSolid(2, 3, 2, out);
}

bool CRkSolidBoolean::Diference_A_And_B(CRkMeshData& out) {
    if (!bClassified)
        return false;
    InvertBInsideTris();
    const bool composed = ComposeSolid(1, 4, 2, out);
    InvertBInsideTris();
    return composed;
}

bool CRkSolidBoolean::Diference_B_And_A(CRkMeshData& out) {
    if (!bClassified)
        return false;
    InvertAInsideTris();
    InvertAOppositeTris();
    const bool composed = ComposeSolid(2, 4, 1, out);
    InvertAInsideTris();
    InvertAOppositeTris();
    return composed;
}

void CRkSolidBoolean::InvertAInsideTris() {
    InvertAll(vecAIn);
}

void CRkSolidBoolean::InvertAOppositeTris() {
    InvertAll(vecAOpposite);
}

void CRkSolidBoolean::InvertBInsideTris() {
    InvertAll(vecBIn);
}

}  // namespace WqdTriMesh
