/*
 * Draws test pictures, puts texture and material records into a database, and captures what is
 * written to the system log. The pictures take their colours from the same lookup a test can use
 * to find the colour expected at a texture coordinate. A texture record is made from a picture
 * file first; its id then goes into a texture unit, which is appended to a material record. Log
 * capture works by swapping the registered logger class for one that appends to a single list
 * shared by the whole process, and swapping it back when the recorder is destroyed.
 */
#include "TextureTestSupport.h"

#include "database/HvDbDatabase.h"
#include "database/HvDbMaterialTextureTable.h"
#include "database/HvDbTextureTable.h"
#include "database/KtLogger.h"
#include "database/RkDbTextureUnit.h"
#include "database/RkImage.h"
#include "graphics/gs_osg/SceneFiles.h"
#include "platform/os/TextCodec.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"

#include <algorithm>

QuadrantColour quadrantAt(double u, double v) {
    // A coordinate of exactly 0.5 belongs to the upper or right half. Values outside 0 to 1 are
    // not wrapped; they fall into the nearest half.
    if (v < 0.5) return u < 0.5 ? kLowerLeft : kLowerRight;
    return u < 0.5 ? kUpperLeft : kUpperRight;
}

osg::ref_ptr<osg::Image> makeQuadrantPicture(int s, int t) {
    osg::ref_ptr<osg::Image> image = new osg::Image();
    image->allocateImage(s, t, 1, GL_RGB, GL_UNSIGNED_BYTE);
    for (int y = 0; y < t; ++y) {
        for (int x = 0; x < s; ++x) {
            // The colour is taken at the pixel's centre: with s = 2 the columns are sampled at
            // 0.25 and 0.75. With an odd size the middle column or row lies at exactly 0.5 and
            // goes to the right or upper half.
            const QuadrantColour colour = quadrantAt((x + 0.5) / s, (y + 0.5) / t);
            unsigned char* pixel = image->data(x, y);
            pixel[0] = colour.red;
            pixel[1] = colour.green;
            pixel[2] = colour.blue;
        }
    }
    return image;
}

bool writeQuadrantPicture(const std::filesystem::path& file, int s, int t) {
    return writePngFile(*makeQuadrantPicture(s, t), file);
}

bool writePlainPicture(const std::filesystem::path& file, int side, unsigned char red, unsigned char green,
                       unsigned char blue) {
    osg::ref_ptr<osg::Image> image = new osg::Image();
    image->allocateImage(side, side, 1, GL_RGB, GL_UNSIGNED_BYTE);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            unsigned char* pixel = image->data(x, y);
            pixel[0] = red, pixel[1] = green, pixel[2] = blue;
        }
    }
    return writePngFile(*image, file);
}

DbObjectId addTextureRecord(HvDbDatabase* db, const std::filesystem::path& picture) {
    HvDbTextureTable* table = nullptr;
    if (db->getSymbolTable(table, KtDb::kForWrite) != Vand::eOk || !table) return DbObjectId();
    auto* image = new RkImage();
    image->SetImagePath(platform::utf8ToWide(picture.string()).c_str());
    DbObjectId id;
    // The id is reset on failure, so the caller sees a null id whatever the failed call left in
    // it.
    if (table->add(image, id) != Vand::eOk) id = DbObjectId();
    table->close();
    return id;
}

// The table is closed on success and on failure alike, but the new record is not closed here: the
// caller receives it as add left it. When the table cannot be opened, the id stays untouched.
HvDbMaterialTextureTableRecord* addMaterialRecord(HvDbDatabase* db, const wchar_t* name,
                                                  HvDbMaterialTextureTableRecord::TextureFaceType face,
                                                  HvDbMaterialTextureTableRecord::TriMeshType meshType,
                                                  DbObjectId& id) {
    HvDbMaterialTextureTable* table = nullptr;
    if (db->getSymbolTable(table, KtDb::kForWrite) != Vand::eOk || !table) return nullptr;
    auto* record = new HvDbMaterialTextureTableRecord();
    record->setName(name);
    record->TextureFace(face);
    record->TriMeshTyp(meshType);
    if (table->add(id, record) != Vand::eOk) {
        // A record the table did not accept still belongs to this function.
        delete record;
        record = nullptr;
    }
    table->close();
    return record;
}

RkDbTextureUnit* addTextureUnit(HvDbMaterialTextureTableRecord* record, const DbObjectId& texture, int serial) {
    auto* unit = new RkDbTextureUnit();
    unit->LoadTexture(texture);
    unit->SerialNumber(serial);
    // Sets the mark that makes the mappings compute; without it they would take the unit's
    // coordinates as current.
    unit->updateTexCoords(true);
    if (record->appendDbTextureUnit(unit) != Vand::eOk) {
        // The unit is deleted only when the record refuses it. The record must not be null.
        delete unit;
        return nullptr;
    }
    return unit;
}

namespace {

std::vector<SysLogRecorder::Line>& recordedLines() {
    // Loggers are created through the class registry and cannot be given a particular recorder, so
    // both sides meet at this list. It exists from its first use on.
    static std::vector<SysLogRecorder::Line> lines;
    return lines;
}

// The system logger while a recorder lives.
class CLoggerWrapper : public KtLogger {
    HVRX_DECLARE_MEMBERS(CLoggerWrapper)

public:
    bool open() override { return true; }
    void subLog(int level, const char* file, int line, const char* function, const wchar_t* text) override {
        // Wide and narrow text both end up as UTF-8, so one search string finds either kind. A
        // null file or function name is stored as an empty string.
        recordedLines().push_back({level, file ? file : "", line, function ? function : "", platform::wideToUtf8(text)});
    }
    void subLog(int level, const char* file, int line, const char* function, const char* text) override {
        recordedLines().push_back({level, file ? file : "", line, function ? function : "", platform::gbkToUtf8(text)});
    }
};

HVRX_DEFINE_MEMBERS(CLoggerWrapper)

void CLoggerWrapper::rxInit() {
    // The record carries the same class name as the module's own, so a lookup by that name finds
    // this class and its factory creates recorders.
    hvrxRegisterClassRecord(&CLoggerWrapper::gpDesc, L"CLoggerWrapper", L"KtLogger", 0, 0, 0,
                            []() -> HvRxObject* { return new CLoggerWrapper(); }, nullptr, nullptr);
}

// The class dictionary of the registry.
HvRxDictionary* recorderClassDictionary() { return HvRxDictionary::cast(hvrxSysRegistry()->at(L"ClassDictionary")); }

}  // namespace

SysLogRecorder::SysLogRecorder() {
    recordedLines().clear();
    // Existing loggers are released first; one made from the old class would otherwise go on
    // receiving the lines.
    KtLogger::releaseLoggers();
    // The logging module, loaded with the database library, registers the
    // real class: its record steps aside while the recorder lives.
    // Putting it back links it to its parent again, so it is unlinked here.
    if (HvRxDictionary* classes = recorderClassDictionary()) mModuleClass = classes->remove(L"CLoggerWrapper");
    if (auto* record = dynamic_cast<HvRxImpClass*>(mModuleClass)) {
        if (auto* parent = dynamic_cast<HvRxImpClass*>(record->parent())) parent->removeChild(record);
    }
    CLoggerWrapper::rxInit();
}

SysLogRecorder::~SysLogRecorder() {
    // The order matters: the loggers are objects of the class about to be deleted, so they go
    // first. The static pointer is then cleared so that it does not refer to the deleted record,
    // and only after that does the module's record return under the same name.
    KtLogger::releaseLoggers();
    deleteHvRxClass(CLoggerWrapper::desc());
    CLoggerWrapper::gpDesc = nullptr;
    if (HvRxDictionary* classes = recorderClassDictionary(); classes && mModuleClass)
        classes->atPut(L"CLoggerWrapper", mModuleClass);
    recordedLines().clear();
}

const std::vector<SysLogRecorder::Line>& SysLogRecorder::lines() const { return recordedLines(); }

int SysLogRecorder::count(const std::string& text) const {
    // A line counts once however often it holds the text. The comparison is case-sensitive, and an
    // empty text matches every line.
    return static_cast<int>(std::count_if(recordedLines().begin(), recordedLines().end(),
                                          [&text](const Line& line) { return line.text.find(text) != std::string::npos; }));
}
