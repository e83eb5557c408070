// The operations of CRkSeg3d that turn segments into polylines.

#include "math/mesh/RkPolyLine.h"
#include "math/mesh/RkSeg3d.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace {

// More pieces than this for one segment is taken as bad input, not a request.
constexpr double kMaxPieces = 1e7;

}  // namespace

bool CRkSeg3d::Average(double dStep, CRkPolyLine& pl, bool b3D) const {
    if (!(dStep > 1e-6))
        return false;
    const double length = b3D ? ptStart.Distance(ptEnd) : ptStart.Distance2d(ptEnd);
    const double q = length / dStep;
    if (!(q >= 0.0 && q <= kMaxPieces))
        return false;
    int n = static_cast<int>(q);
    if (q - n >= 0.5)
        ++n;
    // At least one piece: the two ends, with the even divisions between them.
    return Average(std::max(n, 1), pl.vecVertex);
}

bool CRkSeg3d::LinkSeg(std::vector<CRkSeg3d>& segs, std::vector<CRkPolyLine>& plines) {
    if (segs.empty())
        return false;

    // Pass 1: chain segments whose ends match within 1e-6 per axis.
    std::deque<CRkSeg3d> loose(segs.begin(), segs.end());
    segs.clear();
    std::vector<CRkPolyLine> open;
    while (!loose.empty()) {
        const CRkSeg3d first = loose.front();
        loose.pop_front();
        std::deque<CRkPoint3d> chain{first.ptStart, first.ptEnd};
        bool attached = true;
        while (attached) {
            attached = false;
            for (size_t k = 0; k < loose.size(); ++k) {
                const CRkPoint3d a = loose[k].ptStart;
                const CRkPoint3d b = loose[k].ptEnd;
                const CRkPoint3d S = chain.front();
                const CRkPoint3d E = chain.back();
                if (S == a)
                    chain.push_front(b);
                else if (S == b)
                    chain.push_front(a);
                else if (E == a)
                    chain.push_back(b);
                else if (E == b)
                    chain.push_back(a);
                else
                    continue;
                loose.erase(loose.begin() + static_cast<std::ptrdiff_t>(k));
                attached = true;
                break;
            }
        }
        CRkPolyLine line;
        line.vecVertex.assign(chain.begin(), chain.end());
        if (chain.front() == chain.back()) {
            line.SetClosed(true);
            line.DelVertex(line.NumVerts() - 1);
            plines.push_back(line);
        } else {
            open.push_back(line);
        }
    }

    // Pass 2: join open chains whose ends lie within 1e-4 of each other.
    while (!open.empty()) {
        CRkPolyLine P = open.front();
        open.erase(open.begin());
        bool joined = true;
        while (joined) {
            joined = false;
            for (size_t k = 0; k < open.size(); ++k) {
                const std::vector<CRkPoint3d>& p = P.vecVertex;
                const std::vector<CRkPoint3d>& q = open[k].vecVertex;
                const CRkPoint3d A = p.front(), B = p.back(), C = q.front(), D = q.back();
                std::vector<CRkPoint3d> merged;
                if (A.Distance(C) < 1e-4) {
                    merged.assign(q.rbegin(), q.rend() - 1);
                    merged.insert(merged.end(), p.begin(), p.end());
                } else if (A.Distance(D) < 1e-4) {
                    merged.assign(q.begin(), q.end() - 1);
                    merged.insert(merged.end(), p.begin(), p.end());
                } else if (B.Distance(C) < 1e-4) {
                    merged = p;
                    merged.insert(merged.end(), q.begin() + 1, q.end());
                } else if (B.Distance(D) < 1e-4) {
                    merged = p;
                    merged.insert(merged.end(), q.rbegin() + 1, q.rend());
                } else {
                    continue;
                }
                P.SetVertex(merged);
                open.erase(open.begin() + static_cast<std::ptrdiff_t>(k));
                joined = true;
                break;
            }
        }
        if (P.NumVerts() > 0 && P.vecVertex.front() == P.vecVertex.back()) {
            P.SetClosed(true);
            P.DelVertex(P.NumVerts() - 1);
        }
        plines.push_back(P);
    }
    return true;
}
