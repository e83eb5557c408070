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

// True when the entity's layer is switched off (a negative colour) or
// frozen (flag 1 of group 70, as other programs hide a layer): the plan view
// leaves such an entity out, in a block as outside one. A missing layer
// counts as on.
bool IsOnHiddenLayer(const ACAD_ENTITY& entity);

// 1 when lines of this linetype are drawn as a display linetype: "fhx",
// "swx", "bzhjcx", "jdbzh" or "pxbzh" in any case, or a name holding "ZDY_".
int IsDisplayLType(const char* linetypeName);

// The 7 x 7 grip square about p, blue on screen and black on a printer or a
// metafile, outlined with a solid pen and filled with the selected brush;
// nothing when p lies outside 0..2000 either way.
void DrawGripMark(platform::draw::DrawContext* dc, platform::draw::Point p);

class CFCoor;

// The device pixel of the view point (x, y), narrowed to float first.
platform::draw::Point ViewPointToDevice(const CFCoor& coor, double x, double y);

class ACAD_LTYPE;

// OpenGL helpers of the entities' DrawGL (through platform::draw::glCalls(),
// nothing when no table can be had): lighting off and the colour number's
// colour; one vertex of world (x, y, z) as (x, z, −y) · 0.001; line
// stippling (3, 0xAAAA) for a patterned linetype, off for a continuous one.
bool GlBeginEntity(const ACAD_ENTITY& entity, int colour);
void GlWorldVertex(double x, double y, double z);
void GlStippleFor(const ACAD_LTYPE& lineType);

}  // namespace drawing
