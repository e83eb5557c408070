/*
 * Finds the direction of a polyline at a vertex and cuts a polyline into the pieces that lie
 * within a boundary. The cutting works on copies, so both input lines stay unchanged, and pieces
 * are appended in the order they occur along the line.
 */
#include "math/mesh/RkWqdGeoPLine.h"

#include <cstddef>

namespace RkWqdGeo {

namespace {

CGeoVector unit(CGeoVector v) {
    v.Normalize();
    return v;
}

bool equalsAny(CRkPoint3d const& p, std::vector<CRkPoint3d> const& points) {
    for (CRkPoint3d const& q : points) {
        if (p == q)
            return true;
    }
    return false;
}

}  // namespace

CGeoVector CalcPLineNodeDir(CRkPolyLine const& pl, int nIndex) {
    const int n = static_cast<int>(pl.NumVerts());
    if (n < 2 || nIndex < 0 || nIndex >= n)
        return CGeoVector();
    std::vector<CRkPoint3d> const& p = pl.vecVertex;
    if (!pl.IsClosed() && nIndex == 0)
        return unit(CGeoVector(p[1] - p[0]));
    if (!pl.IsClosed() && nIndex == n - 1)
        return unit(CGeoVector(p[n - 1] - p[n - 2]));
    const int prev = nIndex == 0 ? n - 1 : nIndex - 1;
    const int next = (nIndex + 1) % n;
    const CGeoVector a = unit(CGeoVector(p[prev] - p[nIndex]));
    const CGeoVector b = unit(CGeoVector(p[next] - p[nIndex]));
    // Since a points backwards, b - a adds the unit directions of arrival and departure, so edge
    // lengths carry no weight. At (1, 0) between (0, 0) and (1, 1) the result is the diagonal
    // (0.707, 0.707).
    return unit(CGeoVector(b - a));
}

bool CatPlineInBound(CRkPolyLine const& pl, CRkPolyLine const& bound, std::vector<CRkPolyLine>& pieces) {
    if (pl.NumVerts() < 2 || bound.NumVerts() < 2)
        return false;
    CRkPolyLine P(pl);
    if (P.IsClosed()) {
        // Repeating the first vertex turns the closing edge into an ordinary one before the line
        // is opened.
        P.AddVertex(P.vecVertex.front());
        P.SetClosed(false);
    }
    CRkPolyLine B2(bound);
    B2.SetGC(0.0);
    // Each round clips the line up to its first exit from the boundary and
    // goes on with the rest after the first outside vertex.
    while (P.NumVerts() >= 2) {
        CRkPolyLine P2(P);
        P2.SetGC(0.0);
        CRkPoint3d X;
        int i = -1, j = -1;
        if (P2.IntersectWithPolyLine(B2, X) && P2.HitTest2D(X, i, j) == 2) {
            P.GetZbyXY(X.x, X.y, X.z);
            // Making the crossing a vertex of P lets a line that passes through the boundary
            // between two outside vertices still offer a point to collect.
            P.InsertVertex(static_cast<unsigned>(j), X);
        }
        CRkPolyLine Q;
        int first = -1, exit = -1;
        for (unsigned int v = 0; v < P.NumVerts(); ++v) {
            int nPos = 0;
            bound.HitTest(P.vecVertex[v], nPos, 0.0);
            if (nPos != 0) {
                Q.AddVertex(P.vecVertex[v]);
                if (first < 0)
                    first = static_cast<int>(v);
            } else if (first >= 0) {
                exit = static_cast<int>(v);
                break;
            }
        }
        CRkPoint3d crossing;
        // The piece begins where the edge before its first vertex meets the boundary, unless that
        // point is already in it.
        if (first >= 1 && bound.IntersectWithLine2D(P.vecVertex[first - 1], P.vecVertex[first], crossing)) {
            P.GetZbyXY(crossing.x, crossing.y, crossing.z);
            if (!equalsAny(crossing, Q.vecVertex))
                Q.InsertVertex(0, crossing);
        }
        if (exit >= 1 && bound.IntersectWithLine2D(P.vecVertex[exit - 1], P.vecVertex[exit], crossing)) {
            P.GetZbyXY(crossing.x, crossing.y, crossing.z);
            if (!equalsAny(crossing, Q.vecVertex))
                Q.AddVertex(crossing);
        }
        if (Q.NumVerts() > 0)
            pieces.push_back(Q);
        // No outside vertex followed the piece, so nothing is left to cut.
        if (exit < 1)
            break;
        CRkPolyLine rest;
        // The exit index is at least 1, so two or more vertices are dropped while at most one was
        // inserted; P shrinks each round and the loop ends.
        for (std::size_t v = static_cast<std::size_t>(exit) + 1; v < P.NumVerts(); ++v)
            rest.AddVertex(P.vecVertex[v]);
        P = rest;
    }
    // Nothing clears pieces, so entries already there on the call also make the result true.
    return !pieces.empty();
}

}  // namespace RkWqdGeo
