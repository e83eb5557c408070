/*
 * Holds the state that the imported-model entities share and moves it to and from a filer. The
 * setters cut incoming text to fixed lengths, and the copy operations go through one assignment
 * operator. fileOutFields and fileInFields mirror each other field by field through the small read
 * and write helpers, so a change to one needs the same change in the other. Reading goes into
 * local arrays first and reaches the members once the whole record has been read.
 */
#include "modules/entities/HvSpModelMesh.h"

#include "modules/entities/CtmMeshReader.h"

#include "database/HvDbCmColor.h"
#include "database/HvDbMaterialTextureTableRecord.h"
#include "database/filer/RkDbFiler.h"
#include "platform/os/TextCodec.h"

#include <cwchar>
#include <limits>
#include <vector>

namespace {

// Bytes one filed element takes: a point or normal, a widened integer, a matrix.
constexpr int64_t kFiledPointBytes = 3 * 8;
// A 32-bit value is filed as a 64-bit one, hence 8 bytes and not 4.
constexpr int64_t kFiledIntegerBytes = 8;
constexpr int64_t kFiledMatrixBytes = 16 * 8;
// The most elements a read accepts when the filer cannot tell what is left.
constexpr uint64_t kMaxUnboundedElements = uint64_t{1} << 26;

// The length search stops at maxChars, so a longer text is cut and a null pointer gives an empty
// string.
std::wstring cutText(const wchar_t* text, size_t maxChars) {
    if (!text) return std::wstring();
    return std::wstring(text, wcsnlen(text, maxChars));
}

// A count read from the filer that the bytes behind it can hold, as an
// array length; false (filer marked failed) otherwise.
bool readElementCount(RkDbFiler* filer, int64_t elementBytes, int32_t& count) {
    // The count is checked before any array is sized, so a damaged record cannot ask for a huge
    // allocation. Dividing the bytes left, rather than multiplying the count, avoids overflow:
    // with 100 bytes left and 24 per point at most 4 points pass, and a count of 5 fails.
    uint64_t value = 0;
    if (filer->readUInt64(&value) != Vand::eOk || filer->filerStatus() != Vand::eOk) return false;
    // A negative answer means that the filer cannot tell, and the fixed limit of 67,108,864
    // elements applies instead.
    const int64_t left = filer->remainingBytes();
    const uint64_t most = left >= 0 ? static_cast<uint64_t>(left) / static_cast<uint64_t>(elementBytes)
                                    : kMaxUnboundedElements;
    if (value > most || value > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        filer->setFilerStatus(Vand::eInvalidInput);
        return false;
    }
    count = static_cast<int32_t>(value);
    return true;
}

bool readPointArray(RkDbFiler* filer, KtArray<RkGePoint>& points) {
    int32_t count = 0;
    if (!readElementCount(filer, kFiledPointBytes, count)) return false;
    points.setLength(count);
    // A length other than the one asked for means the array could not be sized; the filer status
    // may still be eOk then, which fileInFields deals with.
    if (points.length() != count) return false;
    for (int32_t i = 0; i < count; ++i) {
        RkGePoint point;
        filer->readPoint3d(&point);
        points[i] = point;
    }
    // The point reads are not checked one by one; the status after the loop decides for all of
    // them.
    return filer->filerStatus() == Vand::eOk;
}

bool readIntegerArray(RkDbFiler* filer, KtArray<int32_t>& values) {
    int32_t count = 0;
    if (!readElementCount(filer, kFiledIntegerBytes, count)) return false;
    values.setLength(count);
    if (values.length() != count) return false;
    for (int32_t i = 0; i < count; ++i) {
        uint64_t value = 0;
        filer->readUInt64(&value);
        // A filed -1 has all 64 bits set; its low half is 0xFFFFFFFF, which turns back into -1.
        values[i] = static_cast<int32_t>(static_cast<uint32_t>(value));  // the low 32 bits
    }
    return filer->filerStatus() == Vand::eOk;
}

bool readMatrixArray(RkDbFiler* filer, KtArray<RkGeMatrix>& matrices) {
    int32_t count = 0;
    if (!readElementCount(filer, kFiledMatrixBytes, count)) return false;
    matrices.setLength(count);
    if (matrices.length() != count) return false;
    for (int32_t i = 0; i < count; ++i) {
        // Starts from zeros so that the matrix is built from defined values even when a read
        // fails.
        double values[16] = {};
        for (double& value : values) filer->readDouble(&value);
        matrices[i] = RkGeMatrix(values, 4, RkGeContext::gMatrixForm);
    }
    return filer->filerStatus() == Vand::eOk;
}

void writePointArray(RkDbFiler* filer, const KtArray<RkGePoint>& points) {
    // The count goes first because readPointArray needs it to size its array.
    filer->writeUInt64(static_cast<uint64_t>(points.length()));
    for (int32_t i = 0; i < points.length(); ++i) filer->writePoint3d(points[i]);
}

void writeIntegerArray(RkDbFiler* filer, const KtArray<int32_t>& values) {
    filer->writeUInt64(static_cast<uint64_t>(values.length()));
    for (int32_t i = 0; i < values.length(); ++i)
        filer->writeUInt64(static_cast<uint64_t>(static_cast<int64_t>(values[i])));  // widened with its sign
}

// The first `units` UTF-16 units of the text, zero-filled, as little-endian bytes.
void writeTextUnits(RkDbFiler* filer, const std::wstring& text, size_t units) {
    const std::u16string utf16 = platform::wideToUtf16(text);
    // The field has a fixed size whatever the text length: with 12 units "AB" gives the bytes 41
    // 00 42 00 and then 20 zeros. A text that fills all units is filed without a terminator.
    std::vector<unsigned char> bytes(units * 2, 0);
    for (size_t i = 0; i < units && i < utf16.size(); ++i) {
        bytes[2 * i] = static_cast<unsigned char>(utf16[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(utf16[i] >> 8);
    }
    filer->writeBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// `units` UTF-16 units up to the first zero unit.
bool readTextUnits(RkDbFiler* filer, size_t units, std::wstring& text) {
    std::vector<unsigned char> bytes(units * 2, 0);
    if (filer->readBytes(bytes.data(), static_cast<uint32_t>(bytes.size())) != Vand::eOk ||
        filer->filerStatus() != Vand::eOk)
        return false;
    std::u16string utf16;
    for (size_t i = 0; i < units; ++i) {
        // The low byte comes first, so the bytes 87 65 make the unit 0x6587, on any host byte
        // order.
        const char16_t unit = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        if (unit == 0) break;
        utf16.push_back(unit);
    }
    text = platform::utf16ToWide(utf16);
    return true;
}

}  // namespace

HvSpModelMesh::HvSpModelMesh() { setColor(HvDbCmColor(modelparts::kCtmMeshGrey, modelparts::kCtmMeshGrey, modelparts::kCtmMeshGrey), true); }

// The base is default-constructed and the assignment does the copying, so one list of fields
// serves both.
HvSpModelMesh::HvSpModelMesh(const HvSpModelMesh& other) : HvDbGouJian() { *this = other; }

HvSpModelMesh& HvSpModelMesh::operator=(const HvSpModelMesh& other) {
    if (this == &other) return *this;
    // The entity part is copied by this call and the fields below by hand. A field added to the
    // class must be added here too, or copies, including those of HvSpCtm and HvSpRevit, lose it.
    copyEntityBaseFrom(other);
    mModelPath = other.mModelPath;
    mGeomNum = other.mGeomNum;
    mName = other.mName;
    mInsertion = other.mInsertion;
    mDirection = other.mDirection;
    mFirst = other.mFirst;
    mSecond = other.mSecond;
    mPlaced = other.mPlaced;
    mPoints = other.mPoints;
    mNormals = other.mNormals;
    mGroupSizes = other.mGroupSizes;
    mFaceIndices = other.mFaceIndices;
    mMatrices = other.mMatrices;
    return *this;
}

// Leaves the placement flag, point, direction and numbers as they were, unlike the longer
// overload.
void HvSpModelMesh::SetModelInfo(const wchar_t* path) {
    assertWriteEnabled();
    mModelPath = cutText(path, kPathChars);
}

void HvSpModelMesh::SetModelInfo(const wchar_t* path, const RkGePoint& insertion, const RkGeVector& direction,
                                 double first, double second) {
    assertWriteEnabled();
    mPlaced = 1;
    mModelPath = cutText(path, kPathChars);
    mInsertion = insertion;
    mDirection = direction;
    mFirst = first;
    mSecond = second;
}

void HvSpModelMesh::SetGeomNum(const wchar_t* text) {
    assertWriteEnabled();
    mGeomNum = cutText(text, kGeomNumChars);
}

// Conversion stops at the first character that is not a digit, so "12a" gives 12.
int32_t HvSpModelMesh::GeomNum() const {
    // As the C run-time's _wtoi: leading blanks, a sign, then digits.
    return static_cast<int32_t>(std::wcstol(mGeomNum.c_str(), nullptr, 10));
}

void HvSpModelMesh::EntityName(const wchar_t* text) {
    assertWriteEnabled();
    mName = cutText(text, kNameChars);
}

// Replaces the points alone. Normals, groups and faces keep their contents, so a caller who
// changes the number of points must bring them into line.
void HvSpModelMesh::PointArray(const KtArray<RkGePoint>& points) {
    assertWriteEnabled();
    mPoints.setLength(0);
    mPoints.append(points);
}

void HvSpModelMesh::ResetImagePath(const wchar_t* imagePath, double /*scale*/) {
    assertWriteEnabled();
    hvSetEntityImageTexture(this, imagePath);
}

void HvSpModelMesh::clearArrays() {
    mPoints.setLength(0);
    mNormals.setLength(0);
    mGroupSizes.setLength(0);
    mFaceIndices.setLength(0);
    mMatrices.setLength(0);
}

Vand::ErrorStatus HvSpModelMesh::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    // The base fields lead the record, and nothing of this class is written when they fail.
    const Vand::ErrorStatus status = HvDbGouJian::fileOutFields(filer);
    if (status != Vand::eOk) return status;
    // The order of the writes below is the file format. Face indices came with version 2 and
    // matrices with version 3, which is why they stand at the end.
    filer->writeInt16(kRecordVersion);
    writePointArray(filer, mPoints);
    writePointArray(filer, mNormals);
    writeIntegerArray(filer, mGroupSizes);
    writeTextUnits(filer, mGeomNum, kFiledGeomNumUnits);
    writeTextUnits(filer, mName, kFiledNameUnits);
    writeIntegerArray(filer, mFaceIndices);
    filer->writeUInt64(static_cast<uint64_t>(mMatrices.length()));
    for (int32_t i = 0; i < mMatrices.length(); ++i) {
        // The matrix is viewed as 16 consecutive doubles, the same order in which readMatrixArray
        // collects them.
        const double* values = mMatrices[i];
        for (int v = 0; v < 16; ++v) filer->writeDouble(values[v]);
    }
    return filer->filerStatus();
}

Vand::ErrorStatus HvSpModelMesh::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled();
    const Vand::ErrorStatus status = HvDbGouJian::fileInFields(filer);
    if (status != Vand::eOk) return status;
    int16_t version = 0;
    if (filer->readInt16(&version) != Vand::eOk || filer->filerStatus() != Vand::eOk) return filer->filerStatus();
    // Checked before the arrays are cleared, so a record that is too new leaves this class's
    // fields unchanged.
    if (version > kRecordVersion) return Vand::eNewerVersion;
    if (version < 1) return filer->filerStatus();

    clearArrays();
    // Locals take the data so that a failure halfway does not leave, say, new points beside
    // missing normals.
    KtArray<RkGePoint> points(0, 8);
    KtArray<RkGePoint> normals(0, 8);
    KtArray<int32_t> groupSizes(0, 8);
    KtArray<int32_t> faceIndices(0, 8);
    KtArray<RkGeMatrix> matrices(0, 8);
    std::wstring geomNum;
    std::wstring name;
    bool read = readPointArray(filer, points) && readPointArray(filer, normals) &&
                readIntegerArray(filer, groupSizes) && readTextUnits(filer, kFiledGeomNumUnits, geomNum) &&
                readTextUnits(filer, kFiledNameUnits, name);
    // A version 1 record ends after the name; reading on would consume bytes that belong to
    // something else. Version 2 adds the face indices but still skips the matrices.
    if (read && version >= 2) read = readIntegerArray(filer, faceIndices);
    if (read && version >= 3) read = readMatrixArray(filer, matrices);
    // Cleared on success and failure alike: from here on the entity draws what was filed and does
    // not go back to the model file.
    mModelPath.clear();
    if (!read) {
        // A helper can fail without marking the filer, for example when an array could not be
        // sized; without this the caller would be told eOk.
        if (filer->filerStatus() == Vand::eOk) filer->setFilerStatus(Vand::eInvalidInput);
        return filer->filerStatus();
    }
    mPoints = points;
    mNormals = normals;
    mGroupSizes = groupSizes;
    mFaceIndices = faceIndices;
    mMatrices = matrices;
    mGeomNum = geomNum;
    mName = name;
    return filer->filerStatus();
}
