#pragma once

#include "database/MurovantexExport.h"
#include "database/RkGePolyline3d.h"
#include "geometry/RkGePoint.h"
#include "math/mesh/GeDataPLine3D.h"
#include "math/mesh/GeDataPoint3D.h"
#include "runtime/KtArray.h"

// Arrays of polylines hold the polylines themselves, copied element by element;
// the mesh library's polyline records cannot be copied, so their arrays hold
// records that the array's owner owns.
typedef KtArray<RkGePolyline3d, KtArrayObjectCopyReallocator<RkGePolyline3d>> RkGePolyline3dArray;
typedef KtArray<CGeDataPLine3D*> CGeDataPLine3dArray;

// Conversions between arrays of the database's geometry types and of the mesh
// library's data types. Each first empties the destination (a pointer
// destination also deletes what it points to), answers false for an empty
// source and otherwise gives one converted element per source element, in
// order, and answers true. Objects behind pointers in a destination (polyline
// records included) belong to the caller; a null source pointer converts to a
// default element.
class MUROVANTEX_API RkGeExt {
public:
    static bool KtGeDataPLine3dArray2KtGePolyline3dArray(const CGeDataPLine3dArray& source,
                                                         RkGePolyline3dArray& target);
    static bool KtGePolyline3dArray2KtGeDataPLine3dArray(const RkGePolyline3dArray& source,
                                                         CGeDataPLine3dArray& target);
    static bool KtGeDataPoint3dPtrArray2KtGePoint3dPtrArray(const KtArray<CGeDataPoint3D*>& source,
                                                            KtArray<RkGePoint*>& target);
    static bool KtGeDataPoint3dArray2KtGePoint3dArray(const KtArray<CGeDataPoint3D>& source,
                                                      KtArray<RkGePoint>& target);
    static bool KtGePoint3dArray2KtGeDataPoint3dArray(const KtArray<RkGePoint>& source,
                                                      KtArray<CGeDataPoint3D>& target);
    static bool KtGePolyline3dPtrArray2KtGePolyline3dArray(const KtArray<RkGePolyline3d*>& source,
                                                           RkGePolyline3dArray& target);
    static bool KtGePolyline3dArray2KtGePolyline3dPtrArray(const RkGePolyline3dArray& source,
                                                           KtArray<RkGePolyline3d*>& target);
    static bool KtGePoint3dPtrArray2KtGePoint3dArray(const KtArray<RkGePoint*>& source, KtArray<RkGePoint>& target);
    static bool KtGePoint3dArray2KtGePoint3dPtrArray(const KtArray<RkGePoint>& source, KtArray<RkGePoint*>& target);
};
