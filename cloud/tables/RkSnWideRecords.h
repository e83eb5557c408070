#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The wide row records of the cloud-data tables and of the task-work view:
// the records that the exported table functions of Sitevault take and hand
// out, one per table, made from the description in RkSnTables.def. A record
// has the fields of its narrow twin (RkSnRecords.h) in the same order: texts
// are zero-terminated UTF-16 arrays of as many units as the narrow field has
// bytes, integers and times signed 32-bit values (times in seconds since
// 1970-01-01 00:00:00 UTC, 0 for no time), reals doubles; natural alignment,
// no packing, little-endian. Arrays of records are contiguous.
//
// The layout is shared with the programs that call the library (the viewer's
// publishing fills these records byte by byte), so every size and the
// offsets those programs rely on are checked below. Programs that call the
// library include this header alone; it needs nothing from the library.

#define RKSN_TABLE(Name)                                            \
    struct Name##RecW {                                             \
        Name##RecW() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
#define RKSN_VIEW(Name) RKSN_TABLE(Name)
#define RKSN_TEXT(Name, Width) char16_t Name[Width];
#define RKSN_INT(Name) int32_t Name;
#define RKSN_REAL(Name) double Name;
#define RKSN_TIME(Name) int32_t Name;
#define RKSN_END(Name) };
#include "cloud/schema/RkSnTables.def"

// Every record is plain data that crosses the library boundary as bytes.
#define RKSN_TABLE(Name)                                                \
    static_assert(std::is_standard_layout_v<Name##RecW> &&              \
                  std::is_trivially_copyable_v<Name##RecW>, #Name);
#define RKSN_VIEW(Name) RKSN_TABLE(Name)
#define RKSN_TEXT(Name, Width)
#define RKSN_INT(Name)
#define RKSN_REAL(Name)
#define RKSN_TIME(Name)
#define RKSN_END(Name)
#include "cloud/schema/RkSnTables.def"

static_assert(sizeof(char16_t) == 2 && sizeof(double) == 8 && alignof(double) == 8);

static_assert(sizeof(RkSn_ProjectRecW) == 1720);
static_assert(sizeof(RkSn_ModelRecW) == 1248);
static_assert(sizeof(RkSn_Model_SubModelRecW) == 1000);
static_assert(sizeof(RkSn_Model_SliceRecW) == 768);
static_assert(sizeof(RkSn_Model_FilesRecW) == 1664);
static_assert(sizeof(RkSn_Model_RightRecW) == 810);
static_assert(sizeof(RkSn_Model_EntTypeRecW) == 832);
static_assert(sizeof(RkSn_Model_GouJianClassRecW) == 848);
static_assert(sizeof(RkSn_Model_GouJianRecW) == 864);
static_assert(sizeof(RkSn_PropRecW) == 1348);
static_assert(sizeof(RkSn_PorpEx_DefineRecW) == 2264);
static_assert(sizeof(RkSn_PropEx_ValueRecW) == 924);
static_assert(sizeof(RkSn_ProjectUserRecW) == 1344);
static_assert(sizeof(RkSn_DbVersionRecW) == 520);
static_assert(sizeof(RkSn_Monitor_VenderRecW) == 1804);
static_assert(sizeof(RkSn_Monitor_ProjectRecW) == 3224);
static_assert(sizeof(RkSn_MonitorRecW) == 3240);
static_assert(sizeof(RkSn_Monitor_CameraRecW) == 2200);
static_assert(sizeof(RkSn_Monitor_TimeRecW) == 1476);
static_assert(sizeof(RkSn_Monitor_ResultRecW) == 1056);
static_assert(sizeof(RkSn_SG_WorkPakRecW) == 1456);
static_assert(sizeof(RkSn_SG_WorkPakGouJianRecW) == 952);
static_assert(sizeof(RkSn_SG_TeamRecW) == 1132);
static_assert(sizeof(RkSn_SG_TaskRecW) == 2920);
static_assert(sizeof(RkSn_SG_TaskDocRecW) == 1960);
static_assert(sizeof(RkSn_SG_TaskWorkInfoRecW) == 3476);
static_assert(sizeof(RkSn_SG_TaskWorkAttachRecW) == 1856);
static_assert(sizeof(View_RkSn_SG_TaskWorkInfoRecW) == 4112);

// The offsets at which the viewer's publishing writes its rows.
static_assert(offsetof(RkSn_Model_EntTypeRecW, ItemID) == 0);
static_assert(offsetof(RkSn_Model_EntTypeRecW, EntTypeCode) == 104);
static_assert(offsetof(RkSn_Model_EntTypeRecW, ModelID) == 108);
static_assert(offsetof(RkSn_Model_EntTypeRecW, EntTypeName) == 210);
static_assert(offsetof(RkSn_Model_EntTypeRecW, EntTypeGroupName) == 312);
static_assert(offsetof(RkSn_Model_EntTypeRecW, SortXH) == 416);
static_assert(offsetof(RkSn_Model_EntTypeRecW, Notes) == 424);

static_assert(offsetof(RkSn_Model_GouJianClassRecW, ModelID) == 102);
static_assert(offsetof(RkSn_Model_GouJianClassRecW, ClassID) == 204);
static_assert(offsetof(RkSn_Model_GouJianClassRecW, ParentClassID) == 306);
static_assert(offsetof(RkSn_Model_GouJianClassRecW, ClassName) == 408);
static_assert(offsetof(RkSn_Model_GouJianClassRecW, EntTypeCode) == 512);
static_assert(offsetof(RkSn_Model_GouJianClassRecW, ClassBH) == 516);
static_assert(offsetof(RkSn_Model_GouJianClassRecW, ConsUniCode) == 582);
static_assert(offsetof(RkSn_Model_GouJianClassRecW, SortXH) == 840);

static_assert(offsetof(RkSn_Model_GouJianRecW, ModelID) == 102);
static_assert(offsetof(RkSn_Model_GouJianRecW, GouJianID) == 204);
static_assert(offsetof(RkSn_Model_GouJianRecW, ClassID) == 306);
static_assert(offsetof(RkSn_Model_GouJianRecW, GJName) == 408);
static_assert(offsetof(RkSn_Model_GouJianRecW, EntTypeCode) == 512);
static_assert(offsetof(RkSn_Model_GouJianRecW, GouJianBH) == 516);
static_assert(offsetof(RkSn_Model_GouJianRecW, ConsUniCode) == 582);
static_assert(offsetof(RkSn_Model_GouJianRecW, SortXH) == 840);
static_assert(offsetof(RkSn_Model_GouJianRecW, GjColor) == 848);
static_assert(offsetof(RkSn_Model_GouJianRecW, GjReflex) == 852);
static_assert(offsetof(RkSn_Model_GouJianRecW, GjTransparency) == 856);

static_assert(offsetof(RkSn_PropRecW, ModelID) == 102);
static_assert(offsetof(RkSn_PropRecW, EntID) == 204);
static_assert(offsetof(RkSn_PropRecW, EntType) == 308);
static_assert(offsetof(RkSn_PropRecW, GroupName) == 312);
static_assert(offsetof(RkSn_PropRecW, PropName) == 570);
static_assert(offsetof(RkSn_PropRecW, PropValue) == 828);
static_assert(offsetof(RkSn_PropRecW, PropFrom) == 1344);

static_assert(offsetof(RkSn_PropEx_ValueRecW, ModelID) == 102);
static_assert(offsetof(RkSn_PropEx_ValueRecW, EntID) == 204);
static_assert(offsetof(RkSn_PropEx_ValueRecW, EntType) == 308);
static_assert(offsetof(RkSn_PropEx_ValueRecW, EntTypeCode) == 312);
static_assert(offsetof(RkSn_PropEx_ValueRecW, GroupCode) == 316);
static_assert(offsetof(RkSn_PropEx_ValueRecW, ParaCode) == 418);
static_assert(offsetof(RkSn_PropEx_ValueRecW, ParaValue) == 520);
