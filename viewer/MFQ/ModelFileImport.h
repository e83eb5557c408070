#pragma once

// The model-file imports besides packages: 3DS models become one multi-mesh
// copied from the scene geometry the graphics system made of the file, DXF
// files one DXF model entity drawn from the file, drawing files (.hvb/.hvp)
// have their entities appended with their GUIDs and their classification;
// point and IFC files are accepted without being read. Every new entity is
// registered in the GUID index, and the classification pane receives an XML
// text for it through `frame` (1624, flags 16) when a frame is given. Imported
// geometry is placed by the program-wide insert matrix, except DXF files.
// Each answers non-zero when the caller should redraw. User-interface thread
// only.

#include <string>

class FrameMessages;
class HvSpTriMesh;
class RkEntityGraphInfo;
class RkGeMatrix;

// Sub-geometry `part` (from 1) of collected scene geometry as a new triangle
// mesh: its points, faces and normals, its picture (scale 40) with its
// texture coordinates, and its matrix followed by `placement`. With
// `distinctPictures` a picture of the same name as another the drawing holds
// is taken under a name of its own (DistinctTexturePicture).
HvSpTriMesh* SceneTriMesh(const RkEntityGraphInfo& info, int part, const RkGeMatrix& placement,
                          bool distinctPictures = false);

// 0 when the file does not exist, its path does not fit the model entity's
// stored path (255 UTF-16 units), or its scene geometry cannot be collected
// (the drawing stays as it was, and a message names the file and why: the
// graphics system's note on it, else that it holds no triangles); otherwise 1.
int Import3dsFile(const std::wstring& path, FrameMessages* frame);

// 1 when the file exists and its path fits the entity's stored path, else 0.
// The insert matrix is not applied.
int ImportDxfFile(const std::wstring& path, FrameMessages* frame);

// 0 when the file exists but cannot be read as a drawing; otherwise 1 (also
// when it does not exist, which only ends the progress display). Entities
// without a GUID get a new one; a GUID that is taken already is replaced and
// the replacement recorded in the GUID index.
int ImportDatabaseFile(const std::wstring& path, FrameMessages* frame);

// Point and IFC files add nothing: always 1.
int ImportPlaceholderFile(const std::wstring& path, FrameMessages* frame);
