/*
 * Copies an octree's items, each with its plan box and its node's box, into a flat list and files
 * their indices in the cells of a plan grid, so that a position is answered from one cell. The
 * constructor does all the filing and Collect only reads. Column and Row serve both, so boxes and
 * queries round alike. Callers check IsFor and IsUsable before Collect.
 */
#include "math/mesh/PlanTriangleGrid.h"

#include <algorithm>

namespace WqdTriMesh {

namespace {

void GatherEntries(GeoTreeEx::_sOctaNode const* node, std::vector<GeoTreeEx::_sOctaNode const*>& nodes) {
    if (node->nSubItems == 0)
        return;
    if (!node->vecItem.empty())
        nodes.push_back(node);
    for (int c = 0; c < 8; ++c) {
        if (node->nLiveChildren & (1u << c))
            GatherEntries(node->pChild[c], nodes);
    }
}

}  // namespace

PlanTriangleGrid::PlanTriangleGrid(GeoTreeEx::CRkOctaTreeEx const& tree) : mTree(&tree), mStamp(tree.Stamp()) {
    GeoTreeEx::_sOctaNode const* root = tree.Root();
    if (!root)
        return;
    std::vector<GeoTreeEx::_sOctaNode const*> nodes;
    GatherEntries(root, nodes);
    for (GeoTreeEx::_sOctaNode const* node : nodes) {
        for (size_t k = 0; k < node->vecItem.size(); ++k) {
            auto const& b = node->vecItemBox[k];
            Entry e{static_cast<_sTri*>(node->vecItem[k]), {b[0], b[1], b[3], b[4]}, {}};
            std::copy(std::begin(node->dBox), std::end(node->dBox), e.node);
            mEntries.push_back(e);
        }
    }
    // Entries are filed as 32-bit indices. Past this limit mUsable stays false and no cells are
    // made, so Collect returns nothing.
    if (mEntries.size() >= UINT32_MAX / 4)
        return;
    mUsable = true;
    if (mEntries.empty())
        return;

    // About two triangles per cell over the root's plan box.
    mMinX = root->dBox[0];
    mMinY = root->dBox[1];
    const double w = root->dBox[3] - root->dBox[0], h = root->dBox[4] - root->dBox[1];
    // With 200 entries over a 10 by 10 box, cells is 100, side is 1 and each axis gets 11 cells of
    // width 10/11.
    const double cells = std::max(1.0, static_cast<double>(mEntries.size()) / 2.0);
    const double side = std::sqrt(std::max(w * h, 1e-300) / cells);
    mColumns = std::clamp<int64_t>(static_cast<int64_t>(w / side) + 1, 1, 1 << 14);
    mRows = std::clamp<int64_t>(static_cast<int64_t>(h / side) + 1, 1, 1 << 14);
    mCellX = w > 0.0 ? w / static_cast<double>(mColumns) : 1.0;
    mCellY = h > 0.0 ? h / static_cast<double>(mRows) : 1.0;

    // Each entry goes into every cell that its widened plan box (a little wider still than the query's
    // allowance) reaches; two passes fill a compact table.
    auto span = [&](Entry const& e, int64_t& c0, int64_t& c1, int64_t& r0, int64_t& r1) {
        // The query's margin depends on its own coordinate, unknown here, so the box's larger end
        // is used with twice the factor. A box from 0 to 10 gets about 0.310001 against the
        // query's 0.3000001; less would lose triangles MayHold accepts.
        const double mx = 0.031 * (e.box[2] - e.box[0]) + 2e-8 * (1.0 + std::max(std::fabs(e.box[0]), std::fabs(e.box[2]))) + 1e-6;
        const double my = 0.031 * (e.box[3] - e.box[1]) + 2e-8 * (1.0 + std::max(std::fabs(e.box[1]), std::fabs(e.box[3]))) + 1e-6;
        c0 = Column(e.box[0] - mx);
        c1 = Column(e.box[2] + mx);
        r0 = Row(e.box[1] - my);
        r1 = Row(e.box[3] + my);
    };
    // Counts go one slot late so that the running sum turns them into starts: counts 2, 0, 3 end
    // as 0, 2, 2, 5.
    mCellStart.assign(static_cast<size_t>(mColumns * mRows) + 1, 0);
    for (Entry const& e : mEntries) {
        int64_t c0, c1, r0, r1;
        span(e, c0, c1, r0, r1);
        for (int64_t r = r0; r <= r1; ++r)
            for (int64_t c = c0; c <= c1; ++c)
                ++mCellStart[static_cast<size_t>(r * mColumns + c) + 1];
    }
    for (size_t c = 1; c < mCellStart.size(); ++c)
        mCellStart[c] += mCellStart[c - 1];
    mCellItems.resize(mCellStart.back());
    // Write cursors, kept apart because Collect still needs the starts unchanged.
    std::vector<uint32_t> fill(mCellStart.begin(), mCellStart.end() - 1);
    for (size_t i = 0; i < mEntries.size(); ++i) {
        int64_t c0, c1, r0, r1;
        span(mEntries[i], c0, c1, r0, r1);
        for (int64_t r = r0; r <= r1; ++r)
            for (int64_t c = c0; c <= c1; ++c)
                mCellItems[fill[static_cast<size_t>(r * mColumns + c)]++] = static_cast<uint32_t>(i);
    }
}

int64_t PlanTriangleGrid::Column(double x) const {
    const double q = std::floor((x - mMinX) / mCellX);
    // Also catches NaN. Positions beyond the grid share the border cells, and the upper bound is
    // tested before the cast, which is undefined for a double too large for int64_t.
    if (!(q > 0.0))
        return 0;
    return q >= static_cast<double>(mColumns - 1) ? mColumns - 1 : static_cast<int64_t>(q);
}

int64_t PlanTriangleGrid::Row(double y) const {
    const double q = std::floor((y - mMinY) / mCellY);
    if (!(q > 0.0))
        return 0;
    return q >= static_cast<double>(mRows - 1) ? mRows - 1 : static_cast<int64_t>(q);
}

void PlanTriangleGrid::Collect(double x, double y, std::vector<_sTri*>& out) const {
    if (mCellStart.empty())
        return;
    const size_t cell = static_cast<size_t>(Row(y) * mColumns + Column(x));
    for (uint32_t k = mCellStart[cell]; k < mCellStart[cell + 1]; ++k) {
        Entry const& e = mEntries[mCellItems[k]];
        if (NodeMeets(e.node, x, y) && MayHold(e.box, x, y))
            out.push_back(e.pTri);
    }
}

}  // namespace WqdTriMesh
