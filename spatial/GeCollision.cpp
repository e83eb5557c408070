/*
 * Tests two triangle meshes for contact and hands back the triangles that meet. Each corner list
 * becomes a bounding volume model plus a table leading from model triangles back to input
 * positions; both models are then placed and collided. The contacts are reduced to distinct
 * triangle pairs, which the table turns back into input corners, before placement, for the output
 * arrays.
 */
#include "spatial/GeCollision.h"

#include <fcl/geometry/bvh/BVH_model.h>
#include <fcl/math/bv/OBBRSS.h>
#include <fcl/narrowphase/collision.h>
#include <fcl/narrowphase/collision_object.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

using Model = fcl::BVHModel<fcl::OBBRSSd>;

// One mesh as the collision kit holds it, with the corners of each of its
// triangles in the order first, third, second of the input triple.
struct Mesh {
    // Stays null when no usable triangle was found, which callers must check before colliding.
    std::shared_ptr<Model> model;
    // For each triangle of the model, the position of its first corner in the input.
    std::vector<int32_t> firstCorner;
};

bool isFinite(const RkGePoint& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

fcl::Vector3d toVector(const RkGePoint& p) { return fcl::Vector3d(p.x, p.y, p.z); }

// The model of the triples (0, 1, 2), (3, 4, 5), ... of `corners`; triangles
// with a corner that is not finite are left out.
Mesh buildMesh(const KtArray<RkGePoint>* corners) {
    Mesh mesh;
    if (!corners) return mesh;
    int32_t n = corners->length();
    // One or two leftover corners are ignored: with n = 7, first takes 0 and 3, and corner 6 is
    // unused.
    for (int32_t first = 0; first < n - 2; first += 3) {
        const RkGePoint& a = (*corners)[first];
        const RkGePoint& b = (*corners)[first + 1];
        const RkGePoint& c = (*corners)[first + 2];
        // Skipping shifts the numbering, so the start is recorded: if the triple at 0 is dropped,
        // model triangle 0 maps to input position 3.
        if (isFinite(a) && isFinite(b) && isFinite(c)) mesh.firstCorner.push_back(first);
    }
    if (mesh.firstCorner.empty()) return mesh;
    mesh.model = std::make_shared<Model>();
    mesh.model->beginModel(static_cast<int>(mesh.firstCorner.size()), static_cast<int>(mesh.firstCorner.size() * 3));
    for (int32_t first : mesh.firstCorner) {
        mesh.model->addTriangle(toVector((*corners)[first]), toVector((*corners)[first + 2]),
                                toVector((*corners)[first + 1]));
    }
    mesh.model->endModel();
    return mesh;
}

// Builds the transform that rotates a point and then translates it, with rotation[row][column]
// applied to column vectors. A null argument leaves that part as identity.
fcl::Transform3d placement(const double translation[3], const double rotation[3][3]) {
    fcl::Transform3d transform = fcl::Transform3d::Identity();
    if (rotation) {
        fcl::Matrix3d linear;
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) linear(row, column) = rotation[row][column];
        }
        transform.linear() = linear;
    }
    if (translation) transform.translation() = fcl::Vector3d(translation[0], translation[1], translation[2]);
    return transform;
}

// Appends the corners of the triangle whose first corner is at `first`, in
// the order first, third, second.
void appendTriangle(KtArray<RkGePoint>* out, const KtArray<RkGePoint>& corners, int32_t first) {
    if (!out) return;
    out->append(corners[first]);
    out->append(corners[first + 2]);
    out->append(corners[first + 1]);
}

}  // namespace

namespace GeCollision {

// Returns 1 on contact and 0 otherwise, including when either mesh has no usable triangle. Results
// are appended, so earlier contents of the output arrays remain; either output may be null.
int CollisionCheck(double translation1[3], double rotation1[3][3], KtArray<RkGePoint>* corners1,
                   double translation2[3], double rotation2[3][3], KtArray<RkGePoint>* corners2,
                   KtArray<RkGePoint>* touching1, KtArray<RkGePoint>* touching2) {
    Mesh mesh1 = buildMesh(corners1);
    Mesh mesh2 = buildMesh(corners2);
    if (!mesh1.model || !mesh2.model) return 0;

    fcl::CollisionObjectd object1(mesh1.model, placement(translation1, rotation1));
    fcl::CollisionObjectd object2(mesh2.model, placement(translation2, rotation2));
    // The unlimited contact count keeps the search from stopping at the first hit; false skips
    // computing contact points and normals, as the triangle indices suffice.
    fcl::CollisionRequestd request(std::numeric_limits<size_t>::max(), false);
    fcl::CollisionResultd result;
    fcl::collide(&object1, &object2, request, result);
    if (result.numContacts() == 0) return 0;

    std::vector<std::pair<int, int>> pairs;
    pairs.reserve(result.numContacts());
    for (size_t i = 0; i < result.numContacts(); ++i) {
        const fcl::Contactd& contact = result.getContact(i);
        pairs.emplace_back(contact.b1, contact.b2);
    }
    // Sorting puts equal pairs side by side, which std::unique needs to remove them.
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());

    // Both outputs follow the same pair order, so their k-th triangles touch each other. A
    // triangle repeats per partner: pairs (0, 4) and (0, 7) append triangle 0 twice here.
    for (const auto& pair : pairs) appendTriangle(touching1, *corners1, mesh1.firstCorner[pair.first]);
    for (const auto& pair : pairs) appendTriangle(touching2, *corners2, mesh2.firstCorner[pair.second]);
    return 1;
}

// Identity placements mean both meshes must already share one coordinate system.
int CollisionCheck(KtArray<RkGePoint>* corners1, KtArray<RkGePoint>* corners2, KtArray<RkGePoint>* touching1,
                   KtArray<RkGePoint>* touching2) {
    double translation[3] = {0.0, 0.0, 0.0};
    double rotation[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    return CollisionCheck(translation, rotation, corners1, translation, rotation, corners2, touching1, touching2);
}

}  // namespace GeCollision
