#pragma once

// What the texture tests and the textured sample share: a picture of four
// coloured quadrants, texture and material-texture records in a database, and
// a recorder of the lines that reach the system logger.

#include "database/DbObjectId.h"
#include "database/HvDbMaterialTextureTableRecord.h"

#include <osg/Image>

#include <filesystem>
#include <string>
#include <vector>

class HvRxObject;

class HvDbDatabase;
class RkDbTextureUnit;

// The colours of the quadrants (8-bit RGB): rows from the bottom, columns
// from the left.
struct QuadrantColour {
    unsigned char red, green, blue;
};
inline constexpr QuadrantColour kLowerLeft{220, 30, 30};
inline constexpr QuadrantColour kLowerRight{30, 200, 40};
inline constexpr QuadrantColour kUpperLeft{40, 60, 230};
inline constexpr QuadrantColour kUpperRight{240, 220, 20};
// The quadrant colour at texture coordinates (u, v) in [0, 1).
QuadrantColour quadrantAt(double u, double v);

// A picture of s × t pixels (8-bit RGB), each quadrant in its colour.
osg::ref_ptr<osg::Image> makeQuadrantPicture(int s, int t);
// Writes the quadrant picture as a PNG file; false when it cannot.
bool writeQuadrantPicture(const std::filesystem::path& file, int s, int t);

// Writes a PNG picture of one colour, side × side pixels; false when it cannot.
bool writePlainPicture(const std::filesystem::path& file, int side, unsigned char red, unsigned char green,
                       unsigned char blue);

// Adds the picture file to the database's texture table (its bytes loaded
// into the record's image); the record's id, null when it was not added.
DbObjectId addTextureRecord(HvDbDatabase* db, const std::filesystem::path& picture);
// Adds a material-texture record of that face and mesh type; its id in `id`.
HvDbMaterialTextureTableRecord* addMaterialRecord(HvDbDatabase* db, const wchar_t* name,
                                                  HvDbMaterialTextureTableRecord::TextureFaceType face,
                                                  HvDbMaterialTextureTableRecord::TriMeshType meshType,
                                                  DbObjectId& id);
// Appends a unit of the texture with that serial number, its coordinates to
// be computed.
RkDbTextureUnit* addTextureUnit(HvDbMaterialTextureTableRecord* record, const DbObjectId& texture, int serial);

// While it lives, the system logger ("CLoggerWrapper" of category "sys") is a
// recorder of the lines it is handed.
class SysLogRecorder {
public:
    SysLogRecorder();
    ~SysLogRecorder();
    SysLogRecorder(const SysLogRecorder&) = delete;
    SysLogRecorder& operator=(const SysLogRecorder&) = delete;

    struct Line {
        int level;
        std::string file;
        int line;
        std::string function;
        std::string text;  // UTF-8
    };
    const std::vector<Line>& lines() const;
    // How many lines hold the text.
    int count(const std::string& text) const;

private:
    // The class record the logging module registered, put back afterwards.
    HvRxObject* mModuleClass = nullptr;
};
