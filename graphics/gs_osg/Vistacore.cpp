#include "graphics/gs_osg/Vistacore.h"

#include "graphics/gs_osg/CRKVNViewKernelGs.h"
#include "graphics/gs_osg/RkGsOsgClassFactory.h"

#include <new>

namespace {

const RkVnViewClassRecord kViewClassRecord = {L"CRKVNViewKernelGs", L"CRKVNViewKernelBase",
                                              &CRKVNViewKernelGs::CreateObject};

}  // namespace

RkGsClassFactory* CreateClassFactory() { return new (std::nothrow) RkGsOsgClassFactory(); }

void DeleteClassFactory(RkGsClassFactory* factory) { delete factory; }

void* GetRunClassView() { return const_cast<RkVnViewClassRecord*>(&kViewClassRecord); }
