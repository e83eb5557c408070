#pragma once

#include "math/mesh/GeDataPoint3D.h"
#include "runtime/KtArray.h"

// The data layer's exchange record of a 3-D polyline: its vertices, each a
// point record allocated by itself and owned by this record, and its closed
// flag. The record deletes its point records when it dies.
struct CGeDataPLine3D {
    CGeDataPLine3D() = default;
    CGeDataPLine3D(CGeDataPLine3D const&) = delete;
    CGeDataPLine3D& operator=(CGeDataPLine3D const&) = delete;
    ~CGeDataPLine3D() {
        for (int32_t i = 0; i < aPoints.length(); ++i)
            delete aPoints.at(i);
    }

    KtArray<CGeDataPoint3D*, KtArrayObjectCopyReallocator<CGeDataPoint3D*>> aPoints;
    bool bClosed = false;
};
