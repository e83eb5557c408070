#pragma once

// Services shared by the entities' drawing: the colour of a drawing call,
// display linetypes and grip marks.

#include "platform/draw/DrawContext.h"

namespace drawing {

class ACAD_ENTITY;

// The colour an entity draws colour number `colour` in on g_clipDC's
// context: black on a printer or a metafile while the metafile colours are
// off, else ACAD_ENTITY::GetPenColour.
platform::draw::ColorRef EntityDrawColour(const ACAD_ENTITY& entity, int colour);

// 1 when lines of this linetype are drawn as a display linetype: "fhx",
// "swx", "bzhjcx", "jdbzh" or "pxbzh" in any case, or a name holding "ZDY_".
int IsDisplayLType(const char* linetypeName);

// The 7 x 7 grip square about p, blue on screen and black on a printer or a
// metafile, outlined with a solid pen and filled with the selected brush;
// nothing when p lies outside 0..2000 either way.
void DrawGripMark(platform::draw::DrawContext* dc, platform::draw::Point p);

}  // namespace drawing
