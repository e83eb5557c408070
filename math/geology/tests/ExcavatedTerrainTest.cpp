// From borehole samples to an excavated terrain in a model file: a Kriging
// surface sampled into a TIN, a pit surface cut into it, the result written
// as 3DS and read back by our reader and by another program.

#include "math/geology/ChaZhiWrap.h"
#include "math/geology/DealFile3ds.h"
#include "math/geology/PitSurface.h"
#include "math/mesh/RkMeshBoolean.h"
#include "math/mesh/RkMeshQuery.h"
#include "math/mesh/tests/CgalSurface.h"
#include "math/mesh/tests/MeshBuilders.h"
#include "platform/os/ChildProcess.h"
#include "platform/os/tests/TestFolder.h"

#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using WqdTriMesh::CRkMeshBoolean;
using WqdTriMesh::CRkMeshData;
using WqdTriMesh::CRkMeshQuery;
using WqdTriMesh::_sTri;

// Plan length of the edges used by one triangle only.
double openEdgeLength(CRkMeshData const& mesh) {
    std::map<std::pair<void const*, void const*>, int> edges;
    for (_sTri const* t : mesh.setTri) {
        for (int k = 0; k < 3; ++k) {
            void const* a = t->pVer[k];
            void const* b = t->pVer[(k + 1) % 3];
            ++edges[a < b ? std::make_pair(a, b) : std::make_pair(b, a)];
        }
    }
    double length = 0.0;
    for (auto const& [edge, count] : edges) {
        if (count == 1) {
            auto const* a = static_cast<CRkPoint3d const*>(static_cast<WqdTriMesh::_sVertex const*>(edge.first));
            auto const* b = static_cast<CRkPoint3d const*>(static_cast<WqdTriMesh::_sVertex const*>(edge.second));
            length += std::sqrt(a->Dist2d2(*b));
        }
    }
    return length;
}

// What a caller sees of one excavated site: whether every Kriging value was
// given, the plan length of the open edges, whether the sheet intersects
// itself, the lowest elevation and the volume between the sheet and the level
// 20 over the site.
struct SiteResult {
    bool allKnown = false;
    bool pitBuilt = false;
    bool cut = false;
    double openLength = 0.0;
    bool selfIntersects = true;
    double zMin = 0.0;
    double volume = 0.0;
};

// The site of the test below (nine boreholes over 40 x 40, a 20 x 20 pit)
// moved by (x0, y0) in plan, with Kriging of the given variant.
SiteResult excavateSite(double x0, double y0, int variant) {
    SiteResult r;
    std::vector<CRkPoint3d> samples;
    for (double x : {0.0, 20.0, 40.0}) {
        for (double y : {0.0, 20.0, 40.0}) {
            samples.emplace_back(x0 + x + 0.001 * y, y0 + y + 0.002 * x,
                                 10.0 + 0.04 * x + 0.02 * y + (x == 20.0 && y == 20.0 ? 0.4 : 0.0));
        }
    }
    CChaZhiWrap kriging;
    kriging.SetParam_Krigin(variant, 1);
    kriging.SetSamplePt(samples, 0);
    CRkMeshData ground;
    r.allKnown = true;
    mesh_test::LoadGridTin(
        ground, 20, 20, 2.0,
        [&](double x, double y) {
            double z = 0.0;
            r.allKnown = r.allKnown && kriging.CalUnkonwnPt(x, y, z);
            return z;
        },
        x0, y0);
    if (!r.allKnown)
        return r;
    std::vector<CRkPoint3d> outline;
    for (auto [x, y] : {std::pair{10.0, 10.0}, std::pair{30.0, 10.0}, std::pair{30.0, 30.0}, std::pair{10.0, 30.0}})
        outline.emplace_back(x0 + x, y0 + y, 0.0);
    CRkPolyLine slope;
    slope.AddVertex(CRkPoint3d(0.0, 0.0, 0.0));
    slope.AddVertex(CRkPoint3d(4.0, 10.0, 0.0));
    CRkMeshData pit;
    std::wstring message;
    r.pitBuilt = BuildLay_JK(outline, std::vector<CRkPolyLine>(4, slope), 4.0, pit, message, 4.0, 0.5);
    if (!r.pitBuilt)
        return r;
    double zCentre = 0.0;
    CRkMeshData groundBefore;
    std::vector<CRkSeg3d> segs;
    r.cut = CRkMeshQuery(ground).GetMapPoint(x0 + 20.0, y0 + 20.0, zCentre) && ground.OutputData(groundBefore) &&
            CRkMeshBoolean::CutMesh(pit, ground, segs, CRkPoint3d(x0 + 20.0, y0 + 20.0, zCentre));
    segs.clear();
    r.cut = r.cut && CRkMeshBoolean::CutMesh(groundBefore, pit, segs, CRkPoint3d(x0 + 6.0, y0 + 6.0, 14.0));
    if (!r.cut)
        return r;
    CRkMeshBoolean::UniteMesh(pit, ground);
    ground.Simplify();
    r.openLength = openEdgeLength(ground);
    r.selfIntersects = CGAL::Polygon_mesh_processing::does_self_intersect(mesh_test::ToCgalSurface(ground));
    r.zMin = 1e9;
    for (WqdTriMesh::_sVertex const* v : ground.setVertex)
        r.zMin = std::min(r.zMin, v->z);
    // Prisms from each triangle's plan projection down from the level 20, measured from the site's corner.
    for (_sTri const* t : ground.setTri) {
        CRkPoint3d const& a = *t->pVer[0];
        CRkPoint3d const& b = *t->pVer[1];
        CRkPoint3d const& c = *t->pVer[2];
        const double area = 0.5 * ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
        r.volume += area * (60.0 - a.z - b.z - c.z) / 3.0;
    }
    return r;
}

// Near the origin and in survey coordinates (eastings and northings of 10^5
// to 10^7 m with millimetre detail), for ordinary Kriging and Kriging with a
// linear or a quadratic drift: every value given, one sheet open only along
// the site's border, no self-intersection, the bottom at 4, and the same
// volume far out as near the origin.
TEST(ExcavatedTerrain, ProjectedCoordinatesGiveTheSiteOfTheDataNearTheOrigin) {
    for (int variant : {0, 1, 2}) {
        SiteResult nearOrigin;
        for (auto [x0, y0] :
             {std::pair{0.0, 0.0}, std::pair{3512345.678, 412345.123}, std::pair{512345.678, 9412345.123}}) {
            SCOPED_TRACE(testing::Message() << "variant " << variant << " at " << x0 << ", " << y0);
            const SiteResult site = excavateSite(x0, y0, variant);
            ASSERT_TRUE(site.allKnown) << "Kriging gave no value somewhere on the site";
            ASSERT_TRUE(site.pitBuilt);
            ASSERT_TRUE(site.cut);
            EXPECT_NEAR(site.openLength, 160.0, 1e-6);
            EXPECT_FALSE(site.selfIntersects);
            EXPECT_NEAR(site.zMin, 4.0, 1e-9);
            if (x0 == 0.0)
                nearOrigin = site;
            else
                EXPECT_NEAR(site.volume, nearOrigin.volume, 1e-6 * std::fabs(nearOrigin.volume));
        }
    }
}

TEST(ExcavatedTerrain, SamplesToPitToModelFile) {
    // Ground between 10 and 12.6 over a 40 x 40 site, from nine boreholes.
    std::vector<CRkPoint3d> samples;
    for (double x : {0.0, 20.0, 40.0}) {
        for (double y : {0.0, 20.0, 40.0})
            samples.emplace_back(x, y, 10.0 + 0.04 * x + 0.02 * y + (x == 20.0 && y == 20.0 ? 0.4 : 0.0));
    }
    CChaZhiWrap kriging;
    kriging.SetParam_Krigin(0, 0);
    kriging.SetSamplePt(samples, 0);
    CRkMeshData ground;
    bool allKnown = true;
    mesh_test::LoadGridTin(ground, 20, 20, 2.0, [&](double x, double y) {
        double z = 0.0;
        allKnown = allKnown && kriging.CalUnkonwnPt(x, y, z);
        return z;
    });
    ASSERT_TRUE(allKnown);
    for (WqdTriMesh::_sVertex const* v : ground.setVertex) {
        ASSERT_GT(v->z, 9.0);
        ASSERT_LT(v->z, 13.5);
    }

    // A 20 x 20 pit 4 deep from 14 down, sides 1:2.5, reaching above the ground all round.
    const std::vector<CRkPoint3d> outline = {CRkPoint3d(10.0, 10.0, 0.0), CRkPoint3d(30.0, 10.0, 0.0),
                                             CRkPoint3d(30.0, 30.0, 0.0), CRkPoint3d(10.0, 30.0, 0.0)};
    CRkPolyLine slope;
    slope.AddVertex(CRkPoint3d(0.0, 0.0, 0.0));
    slope.AddVertex(CRkPoint3d(4.0, 10.0, 0.0));
    CRkMeshData pit;
    std::wstring message;
    ASSERT_TRUE(BuildLay_JK(outline, std::vector<CRkPolyLine>(4, slope), 4.0, pit, message, 4.0, 0.5));

    // Dig: the ground inside the pit goes, and so does the pit above the ground.
    double zCentre = 0.0;
    ASSERT_TRUE(CRkMeshQuery(ground).GetMapPoint(20.0, 20.0, zCentre));
    CRkMeshData groundBefore;
    ASSERT_TRUE(ground.OutputData(groundBefore));
    std::vector<CRkSeg3d> segs;
    ASSERT_TRUE(CRkMeshBoolean::CutMesh(pit, ground, segs, CRkPoint3d(20.0, 20.0, zCentre)));
    segs.clear();
    ASSERT_TRUE(CRkMeshBoolean::CutMesh(groundBefore, pit, segs, CRkPoint3d(6.0, 6.0, 14.0)));
    CRkMeshBoolean::UniteMesh(pit, ground);
    // Uniting leaves some seam vertices of the two cuts unmerged although they
    // lie within the store's tolerance; the store's rebuild merges them.
    ground.Simplify();

    // One sheet, no self-intersection, the only open edges the site's border; the bottom lies at 4.
    EXPECT_NEAR(openEdgeLength(ground), 160.0, 1e-9);
    EXPECT_FALSE(CGAL::Polygon_mesh_processing::does_self_intersect(mesh_test::ToCgalSurface(ground)));
    double zMin = 1e9;
    for (WqdTriMesh::_sVertex const* v : ground.setVertex)
        zMin = std::min(zMin, v->z);
    EXPECT_DOUBLE_EQ(zMin, 4.0);

    std::vector<CRkTri3d> tris;
    ground.OutputData(tris);
    TestFolder folder;
    CDealFile3ds io;
    ASSERT_EQ(io.SaveTo3ds((folder / "site.3ds").wstring(), 3, tris), 1);
    std::vector<CRkTri3d> back;
    ASSERT_EQ(io.LoadFrom3ds((folder / "site.3ds").wstring(), 3, back), 1);
    EXPECT_EQ(back.size(), tris.size());

    std::string error;
    auto assimp = platform::ChildProcess::start("assimp", {"export", (folder / "site.3ds").string(),
                                                           (folder / "site.obj").string()},
                                                platform::ChildProcess::Options{{}, true, {}}, &error);
    if (!assimp)
        GTEST_SKIP() << "assimp cannot run: " << error;
    ASSERT_TRUE(assimp->wait(60000));
    ASSERT_EQ(assimp->exitCode(), 0);
    std::istringstream obj(readTestFile(folder / "site.obj"));
    std::size_t faces = 0;
    for (std::string line; std::getline(obj, line);)
        faces += line.rfind("f ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(faces, tris.size());
}

}  // namespace
