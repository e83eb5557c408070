#pragma once

// Result numbers shared by the runtime library, the database library and the
// C programming interface. 0 is success; the numbers are fixed because the
// modules and the program compare against them.
namespace Vand {

enum ErrorStatus : int {
    eOk = 0,
    eInvalidInput = 3,
    eNothingToDo = 10,
    eNoClassDictionary = 11,
    eRelevanceAnswer = 13,
    eRelevanceReplaced = 14,
    eNullDocument = 15,
    eKeyNotFound = 22,
    eDuplicateKey = 23,
    eOutOfRange = 24,
    eUnregisteredClass = 35,
    eBadFileHeader = 37,
    eCannotOpenFile = 44,
    eNullImage = 53,
    eVersionZero = 76,
    eWasErased = 80,
    eRecordErased = 81,
    eOnLockedLayer = 87,
    eEntityNotFound = 93,
    eDuplicateRecordName = 95,
    eNoDatabase = 124,
    eRecordNotFound = 128,
    eNewerVersion = 301,
    eUnitVersionZero = 312,
    eNoDocumentTemplate = 337,
    eDuplicateImage = 362,
    eNameQueryAnswer = 374,
    eCancelled = 430,
    eRelevanceNotFound = 519,
    eBoxesApart = 551,
    eBoxesMeet = 552,
    eLayerColourUpdateFailed = 20050,
};

}  // namespace Vand

namespace HvRx {

// Ordering answered by comparedTo; no class of the system answers anything
// but kNotOrderable.
enum Ordering : int {
    kNotOrderable = 0,
};

}  // namespace HvRx
