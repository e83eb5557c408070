#pragma once

#include "database/MurovantexExport.h"
#include "database/RkTextureValues.h"

class RkDbFiler;
class RkImage;

// Files the small value structures of textures.
class MUROVANTEX_API TextureRWTool {
public:
    // Repeat counts as uint16 (a count above 65535 keeps its low 16 bits),
    // the two doubles, the flag as bool, the vector.
    void writeRepeatStruct(const RepeatStruct& value, RkDbFiler* filer);
    void readRepeatStruct(RepeatStruct& value, RkDbFiler* filer);
    // x, y as doubles.
    void writeVec2d(const vec2d& value, RkDbFiler* filer);
    void readVec2d(vec2d& value, RkDbFiler* filer);
    // x, y as uint16.
    void writeVec2i(const vec2i& value, RkDbFiler* filer);
    void readVec2i(vec2i& value, RkDbFiler* filer);
    void writeTextureCoord(const textureCoord& value, RkDbFiler* filer);
    void readTextureCoord(textureCoord& value, RkDbFiler* filer);
    void writePixlCoord(const pixelCoord& value, RkDbFiler* filer);
    void readPixlCoord(pixelCoord& value, RkDbFiler* filer);
    // Writes nothing.
    void writeRkImage(RkImage* image, RkDbFiler* filer);
    // Reads three uint16 and sets the first as the image's definition.
    void readRkImage(RkImage* image, RkDbFiler* filer);

private:
    uint16_t mScratch = 0;
};
