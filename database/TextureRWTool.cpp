/*
 * Files texture value structures field by field through an RkDbFiler. Each write method has a read
 * method that must take the same fields in the same order and width, since no tags or counts are
 * written between them. The corner methods build on the vector ones. Reads of 16-bit values pass
 * through the member mScratch, so one object can serve only one such read at a time.
 */
#include "database/TextureRWTool.h"

#include "database/RkImage.h"
#include "database/filer/RkDbFiler.h"

void TextureRWTool::writeRepeatStruct(const RepeatStruct& value, RkDbFiler* filer) {
    // The cast keeps the low 16 bits: 65537 is filed as 1, and -1 as 65535, which also reads back
    // as 65535.
    filer->writeUInt16(static_cast<uint16_t>(value.repeatS));
    filer->writeUInt16(static_cast<uint16_t>(value.repeatT));
    filer->writeDouble(value.first);
    filer->writeDouble(value.second);
    filer->writeBool(value.flag);
    writeVec2d(value.vector, filer);
}

void TextureRWTool::readRepeatStruct(RepeatStruct& value, RkDbFiler* filer) {
    // The filer needs a uint16_t to fill while the field is an int32_t, hence the detour through
    // mScratch, which starts from the field's present value.
    mScratch = static_cast<uint16_t>(value.repeatS);
    filer->readUInt16(&mScratch);
    value.repeatS = mScratch;
    mScratch = static_cast<uint16_t>(value.repeatT);
    filer->readUInt16(&mScratch);
    value.repeatT = mScratch;
    filer->readDouble(&value.first);
    filer->readDouble(&value.second);
    filer->readBool(&value.flag);
    readVec2d(value.vector, filer);
}

void TextureRWTool::writeVec2d(const vec2d& value, RkDbFiler* filer) {
    filer->writeDouble(value.x);
    filer->writeDouble(value.y);
}

void TextureRWTool::readVec2d(vec2d& value, RkDbFiler* filer) {
    filer->readDouble(&value.x);
    filer->readDouble(&value.y);
}

void TextureRWTool::writeVec2i(const vec2i& value, RkDbFiler* filer) {
    // Pixel positions outside 0 to 65535 do not survive filing, by the same cast as the repeat
    // counts.
    filer->writeUInt16(static_cast<uint16_t>(value.x));
    filer->writeUInt16(static_cast<uint16_t>(value.y));
}

void TextureRWTool::readVec2i(vec2i& value, RkDbFiler* filer) {
    mScratch = static_cast<uint16_t>(value.x);
    filer->readUInt16(&mScratch);
    value.x = mScratch;
    mScratch = static_cast<uint16_t>(value.y);
    filer->readUInt16(&mScratch);
    value.y = mScratch;
}

void TextureRWTool::writeTextureCoord(const textureCoord& value, RkDbFiler* filer) {
    // Four corners in array order make eight doubles, with no count in front.
    for (const vec2d& corner : value.corner) writeVec2d(corner, filer);
}

void TextureRWTool::readTextureCoord(textureCoord& value, RkDbFiler* filer) {
    for (vec2d& corner : value.corner) readVec2d(corner, filer);
}

void TextureRWTool::writePixlCoord(const pixelCoord& value, RkDbFiler* filer) {
    // Eight uint16 values here, against eight doubles for a textureCoord, so the two forms cannot
    // be read for each other.
    for (const vec2i& corner : value.corner) writeVec2i(corner, filer);
}

void TextureRWTool::readPixlCoord(pixelCoord& value, RkDbFiler* filer) {
    for (vec2i& corner : value.corner) readVec2i(corner, filer);
}

void TextureRWTool::writeRkImage(RkImage*, RkDbFiler*) {}

void TextureRWTool::readRkImage(RkImage* image, RkDbFiler* filer) {
    if (!image || !filer) return;
    uint16_t values[3] = {0, 0, 0};
    // All three are read to move the filer past them, though only the first is used.
    for (uint16_t& value : values) filer->readUInt16(&value);
    Definition definition;
    // Stored unchecked; the range of 1 to 100 is applied only when RkImage scales the picture.
    definition.value = values[0];
    image->SetDefinition(definition);
}
