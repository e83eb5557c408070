// Sorting the triangles of a densified mesh into the regions bounded by the
// inserted lines, and classifying them against another mesh.

#include "math/mesh/RkMeshQuery.h"
#include "math/mesh/RkMeshTrans.h"

#include <algorithm>
#include <string>

namespace WqdTriMesh {

namespace {

bool ShareSign(_sTri const* a, _sTri const* b) {
    for (int s : a->vecSign) {
        if (std::find(b->vecSign.begin(), b->vecSign.end(), s) != b->vecSign.end())
            return true;
    }
    return false;
}

// The numbers as decimal integers separated by commas.
std::wstring SignText(std::vector<int> const& signs) {
    std::wstring text;
    for (int s : signs) {
        if (!text.empty())
            text += L',';
        text += std::to_wstring(s);
    }
    return text;
}

CRkMeshQuery::eTriHitMesh ClassOf(CRkMeshQuery const& query, _sTri const* t) {
    return query.HitTestTri(*t->pVer[0], *t->pVer[1], *t->pVer[2]);
}

}  // namespace

bool CRkMeshTrans::IsEndOf(_sTri const* pTri, _sEdge const* pEdge, _sTri*& pNext, bool bByEdge) {
    if (!pEdge || (bByEdge && pEdge->bMark))
        return true;
    _sTri* next = pMesh->FindTriCoEdge(pEdge, pTri);
    if (!next || next->nVisit == 1 || next->nSign == 1)
        return true;
    if (!bByEdge && ShareSign(pTri, next))
        return true;
    pNext = next;
    return false;
}

bool CRkMeshTrans::IsEndOfSeg(_sTri const* pTri, _sEdge const* pEdge, _sTri*& pNext) {
    return IsEndOf(pTri, pEdge, pNext, false);
}

bool CRkMeshTrans::IsEndOfSeg_New(_sTri const* pTri, _sEdge const* pEdge, _sTri*& pNext) {
    return IsEndOf(pTri, pEdge, pNext, true);
}

void CRkMeshTrans::GrowRegion(_sTri* seed, std::vector<_sTri*>& region, bool bByEdge) {
    // Each triangle is judged once: while the region grows only visit marks are set, so a triangle judged
    // again after its neighbours would find nothing more to take.
    std::vector<_sTri*> stack{seed};
    while (!stack.empty()) {
        _sTri* current = stack.back();
        stack.pop_back();
        // All three edges are judged before any neighbour is taken.
        _sTri* allowed[3] = {nullptr, nullptr, nullptr};
        for (int e = 0; e < 3; ++e) {
            _sTri* next = nullptr;
            if (!IsEndOf(current, current->pEdge[e], next, bByEdge))
                allowed[e] = next;
        }
        for (_sTri* next : allowed) {
            if (!next || next->nVisit == 1)
                continue;
            next->nVisit = 1;
            region.push_back(next);
            stack.push_back(next);
        }
    }
}

bool CRkMeshTrans::SortTris(bool bByEdge, CRkMeshData& other, std::vector<_sTri*>* lists[6],
                            std::vector<std::wstring>& vecSignText, CRkTri3d& triSeed) {
    std::vector<_sTri*>& vecOut = *lists[0];
    std::vector<_sTri*>& vecIn = *lists[1];
    std::vector<_sTri*>& vecSame = *lists[2];
    std::vector<_sTri*>& vecOpposite = *lists[3];
    std::vector<_sTri*>& vecFail = *lists[4];
    std::vector<_sTri*>& vecSigned = *lists[5];
    CRkMeshQuery query(other);
    auto place = [&](_sTri* t, CRkMeshQuery::eTriHitMesh c) {
        std::vector<_sTri*>* target = c == CRkMeshQuery::eTriHitSame       ? &vecSame
                                      : c == CRkMeshQuery::eTriHitOpposite ? &vecOpposite
                                                                           : &vecFail;
        target->push_back(t);
        t->nVisit = 1;
    };

    // The triangles carrying sign numbers, in set order: the sort reads the numbers but never changes them.
    std::vector<_sTri*> signedTris;
    // Failed triangles, and marked ones lying on the other mesh, first.
    for (_sTri* t : pMesh->setTri) {
        if (!t->vecSign.empty())
            signedTris.push_back(t);
        if (t->nSign == 1) {
            vecFail.push_back(t);
            t->nVisit = 1;
        } else if (t->bMark && t->nVisit != 1) {
            const CRkMeshQuery::eTriHitMesh c = ClassOf(query, t);
            if (c != CRkMeshQuery::eTriHitOut && c != CRkMeshQuery::eTriHitIn)
                place(t, c);
        }
    }
    // Then each region as a whole, by its first triangle.
    for (_sTri* t : pMesh->setTri) {
        if (t->nVisit == 1)
            continue;
        const CRkMeshQuery::eTriHitMesh c = ClassOf(query, t);
        if (c != CRkMeshQuery::eTriHitOut && c != CRkMeshQuery::eTriHitIn) {
            place(t, c);
            continue;
        }
        triSeed = CRkTri3d(*t->pVer[0], *t->pVer[1], *t->pVer[2]);
        std::vector<_sTri*> region{t};
        t->nVisit = 1;
        GrowRegion(t, region, bByEdge);
        std::vector<_sTri*>& target = c == CRkMeshQuery::eTriHitOut ? vecOut : vecIn;
        target.insert(target.end(), region.begin(), region.end());
        for (_sTri* s : signedTris) {
            vecSigned.push_back(s);
            vecSignText.push_back(SignText(s->vecSign));
        }
    }
    return true;
}

bool CRkMeshTrans::SortTrisBySign(CRkMeshData& other, std::vector<_sTri*>& vecOut, std::vector<_sTri*>& vecIn,
                                  std::vector<_sTri*>& vecSame, std::vector<_sTri*>& vecOpposite,
                                  std::vector<_sTri*>& vecFail, std::vector<_sTri*>& vecSigned,
                                  std::vector<std::wstring>& vecSignText, CRkTri3d& triSeed) {
    std::vector<_sTri*>* lists[6] = {&vecOut, &vecIn, &vecSame, &vecOpposite, &vecFail, &vecSigned};
    return SortTris(false, other, lists, vecSignText, triSeed);
}

bool CRkMeshTrans::SortTrisByEdge(CRkMeshData& other, std::vector<_sTri*>& vecOut, std::vector<_sTri*>& vecIn,
                                  std::vector<_sTri*>& vecSame, std::vector<_sTri*>& vecOpposite,
                                  std::vector<_sTri*>& vecFail, std::vector<_sTri*>& vecSigned,
                                  std::vector<std::wstring>& vecSignText, CRkTri3d& triSeed) {
    std::vector<_sTri*>* lists[6] = {&vecOut, &vecIn, &vecSame, &vecOpposite, &vecFail, &vecSigned};
    return SortTris(true, other, lists, vecSignText, triSeed);
}

bool CRkMeshTrans::GetOneSideTrisByOnePt(CRkPoint3d const& pt, std::vector<_sTri*>& tris) {
    // The box search alone may propose triangles beside the point: the seed is one the point lies on.
    _sTri* seed = CRkMeshQuery(*pMesh).FindTriHoldingPt(pt);
    if (!seed)
        return false;
    seed->nVisit = 1;
    tris.push_back(seed);
    GrowRegion(seed, tris, false);
    return true;
}

int CRkMeshTrans::GetHoleTwinSign(_sTri*& pTri, _sVertex*& pA, _sVertex*& pB) {
    _sTri* twin = pMesh->FindTriCoEdge(pA, pB, pTri);
    if (!twin)
        return -1;
    for (int s : pTri->vecSign) {
        if (std::find(twin->vecSign.begin(), twin->vecSign.end(), s) != twin->vecSign.end())
            return s;
    }
    return -1;
}

}  // namespace WqdTriMesh
