#pragma once

#include "database/RkGeTriMesh.h"
#include "database/RkGiGeometry.h"
#include "graphics/VistacoreExport.h"
#include "runtime/HvHeapOperators.h"

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/PositionAttitudeTransform>

#include <array>
#include <filesystem>
#include <memory>
#include <string>

namespace osgText {
class Text;
}
class RkGsOsgMaterialTextureDraw;
class RkVistacoreDraw;

// The world geometry of the graphics system: turns each drawing call of an
// entity into OpenSceneGraph nodes under the group that the scene model
// prepared for the entity (the entity group), mostly into the entity's
// current geode. The per-entity state (entity group, current geode, the
// material-texture draw's entity and geometry) is set by the scene model
// before an entity draws and cleared after; outside a draw every operation
// touches no entity and refuses (0 or false).
//
// The slots of RkGiGeometry keep the database's names; their behaviour is
// the world geometry's: applyEntityMaterial binds the entity's material
// texture, setDrawContext/isContextEntity keep the entity's drawing-graph
// base, box/cylinder/cone/sphere/signBase build solids, polyline to circle
// lines and curves, constrainedMesh to trianglesByValue meshes, model3ds*,
// dxf*, ive* and model* read model files, revit* and universalMesh draw
// imported meshes, quad/arcFace/triangle* draw faces, faceImage* build and
// paste into the face image, projectTexture*/planarTexture/skyBox/boxTexture*
// put pictures onto the current geode, sweepSection sweeps a section,
// road/roadSegment lay roads, light/lightWithIcon/shadowScene/text/
// blockReference hang lights, the shadow scene, screen text and block
// groups under the entity group, commitModel takes a model load out of the
// scene, setColor/setTransparency wrap the current geometry, endEntity
// applies and ends the entity's material texture.
class VISTACORE_API RkVistacoreGeometry : public RkGiWorldGeometry, public HvHeapOperators {
    HVRX_DECLARE_MEMBERS(RkVistacoreGeometry)

public:
    using HvHeapOperators::operator new;
    using HvHeapOperators::operator delete;

    // A frame of `owner` (not owned) with its own material-texture draw.
    explicit RkVistacoreGeometry(RkVistacoreDraw* owner);
    ~RkVistacoreGeometry() override;
    RkVistacoreGeometry(const RkVistacoreGeometry&) = delete;
    RkVistacoreGeometry& operator=(const RkVistacoreGeometry&) = delete;

    // ---- Per-entity operations ----
    // Binds the entity's material texture; true when its record was found.
    bool applyEntityMaterial(RkDbEntity* entity) override;
    // Keeps the entity's drawing-graph base; null keeps the stored one. 0.
    int setDrawContext(void* context) override;
    // 1 when a drawing-graph base is kept and the object is a graphics entity.
    int isContextEntity(HvRxObject* object) override;
    // Takes the model node and the current geode out of the entity group
    // (when there is one) and forgets the model node; 1.
    int commitModel() override;
    // The shape matrix onto the current geometry's wrapper; true without a
    // current geometry, false when it cannot be wrapped.
    int setShapeMatrix(const RkGeMatrix& matrix) override;
    // Puts every child of the entity group under one "RkTransEntity" transform
    // (made once) holding the matrix: 1. The identity, an empty group or a
    // first child that is another matrix transform: 0 and nothing changes.
    int setEntityMatrix(const RkGeMatrix& matrix) override;
    // Applies the entity's material texture by its texture-face type, then
    // unbinds it; 1.
    int endEntity() override;
    // Colour and transparency of the current geometry's wrapper; 0 without one.
    int setColor(HvDbCmColor* colour) override;
    int setTransparency(uint16_t transparency) override;
    // The outline of a multi-part entity once its last part drew (`number`
    // equal to `count`, a parent given): one "OutLineTransForm" per outline
    // part of the parent's drawing data, as grey line pairs under "OutLineGp".
    // 1 when drawn, else 0.
    int drawOutline(int number, HvRxObject* parent, int count) override;

    // ---- Solids ----
    // Six quads around the base centre, with the entity's box textures: 1, or
    // 0 without a current geode.
    int box(const RkGePoint& corner, double lengthX, double lengthY, double height, int spare) override;
    // A box from the base point up to the top point's height; with base and
    // top apart in x and in y as box(), otherwise the same faces without
    // material textures. 1, or 0 without a current geode.
    int drawUprightBox(const RkGePoint& base, const RkGePoint& top, double lengthX, double lengthY, double spare);
    // Two 18-point caps and a 38-vertex side strip (the current geometry),
    // with the entity's cylinder textures: 1, or 0 without a current geode.
    int cylinder(const RkGePoint& baseCentre, double radius, double height) override;
    // 20 rows of 40 segments and a base disc, 0.25 to 1.25 times the height
    // above the point, in a positioned geode of their own; 1.
    int cone(const RkGePoint& baseCentre, double radius, double height) override;
    // 20 rows of 40 segments in a positioned geode of their own; 1.
    int sphere(const RkGePoint& centre, double radius) override;
    // A marker that faces the screen and keeps its size: what the entity drew
    // so far, or a 50-unit box; 1.
    int signBase(const RkGePoint& position) override;

    // ---- Lines, points and curves ----
    // Each builds one geometry into the current geode and answers 1, or 0
    // without a current geode. Point lists skip null entries; lists of fewer
    // than two points answer 0. Line mode draws both faces of a filled shape
    // as lines (a fresh state set). None sets a colour of its own.
    // A line strip, or a filled polygon when closed; normal (0, -1, 0).
    int polyline(KtArray<RkGePoint*>& points, bool closed, int lineMode) override;
    // Points of size 4.
    int points(KtArray<RkGePoint*>& points) override;
    // From the start angle by the step while not past the end angle, in the
    // plane z = centre z: a line strip in line mode, else a polygon. A step
    // that is not positive, or a range of more than a million vertices, answers 0.
    int arc(const RkGePoint& centre, double startAngle, double endAngle, double radius, double angleStep,
            int lineMode) override;
    // A polygon of `segments` corners in the plane y = centre y, the first one
    // step past angle 0, with the entity's disc texture. Fewer than one or
    // more than a million segments answer 0.
    int circle(const RkGePoint& centre, double radius, int lineMode, int segments) override;
    // Segments between index pairs; pairs with an index outside the list are
    // dropped. A list holding a null entry answers 0.
    int indexedLines(KtArray<RkGePoint*>& points, KtArray<int32_t>& indices, int lineMode) override;

    // ---- Triangle meshes and Delaunay surfaces ----
    // Each builds one smoothed geometry into the current geode and answers 1,
    // or 0 without a current geode or with fewer than two points. Indexed
    // meshes answer 0 for a list holding a null entry and drop the faces
    // whose indices lie outside the lists.
    // Faces as three edge numbers into the edge pairs (flat lists): the
    // triangle is the first edge and the end of the second that the first
    // does not start with.
    int constrainedMesh(KtArray<RkGePoint*>& points, KtArray<int32_t>& indexRecords, KtArray<int32_t>& faceRecords,
                        int lineMode) override;
    // The same, always in line mode.
    int constrainedMeshFromLists(KtArray<RkGePoint*>& points, KtArray<int32_t>& first,
                                 KtArray<int32_t>& second) override;
    // Faces as vertex triples; the normals are used per vertex when there is
    // one per point, else the mesh is smoothed. The mesh becomes the current
    // geometry, with its points and faces, for the entity's colour, matrix
    // and material texture.
    int indexedMesh(KtArray<RkGePoint*>& points, KtArray<RkGePoint*>& normals, KtArray<RkGeTriangle*>& triangles,
                    int spare, int lineMode) override;
    // Each face with corners of its own; then the entity's projection textures.
    int triangleList(KtArray<RkGePoint*>& points, KtArray<RkGeTriangle*>& triangles, int lineMode) override;
    // Faces as a flat list of vertex triples.
    int constrainedMeshFromIndexes(KtArray<RkGePoint*>& points, KtArray<int32_t>& indices, int lineMode) override;
    // Delaunay triangles in the xy plane through the points and the
    // constraint polylines (also points of their own); with no constraint,
    // fewer than two points answer 0. Points that do not hold three distinct
    // positions off one line (in x and y) give no triangles; points that are
    // not finite are left out.
    int triangulatedMeshWithBoundary(KtArray<RkGePoint*>& points, KtArray<KtArray<RkGePoint*>*>& boundaries,
                                     int lineMode) override;
    // Delaunay triangles through the points; then the entity's projection textures.
    int triangulatedMesh(KtArray<RkGePoint*>& points, int lineMode) override;
    // Builds nothing: 1 while there is a current geode, else 0.
    int isDrawing(void* first, void* second, int third) override;
    // Every three points a triangle; one or two left over draw nothing.
    int triangles(KtArray<RkGePoint*>& points, int lineMode) override;
    int trianglesByValue(KtArray<RkGePoint>& points, int lineMode) override;

    // ---- Faces and triangles ----
    // A quad of the four corners with the entity's face texture; when
    // `textured` and a face image exists, the face image spans it once
    // (unlit, in the transparent bin). 1, or 0 without a current geode.
    int quad(const RkGiQuadCorners& corners, bool textured) override;
    // An upright strip on the arc from the start angle by the step while not
    // past the end angle, standing on z = centre z and `height` high, in a
    // geode of its own (the model node); textured, it carries texture
    // coordinates spanning the strip once, and the face image when there is
    // one. An end below the start gives an empty strip (1); a step that is
    // not positive, or a range of more than a million steps, answers 0, as
    // does a missing current geode.
    int arcFace(const RkGePoint& centre, double startAngle, double endAngle, double radius, double height,
                double angleStep, bool textured) override;
    // One triangle lit with one normal, with the entity's triangle texture;
    // the three forms draw the same. 1, or 0 without a current geode.
    int triangle(const RkGePoint& first, const RkGePoint& second, const RkGePoint& third, int lineMode) override;
    int triangleSmoothed(const RkGePoint& first, const RkGePoint& second, const RkGePoint& third,
                         int lineMode) override;
    int triangleFromRecord(const RkGiTriangleCorners& corners, int lineMode) override;

    // ---- Section sweep ----
    // The prisms that the section (in the local y-z plane) sweeps along the
    // path, mitred at the bends, into the current geode. 0 for an empty path,
    // else 1; a single vertex, a section of fewer than three points or a
    // missing current geode draw nothing.
    int sweepSection(KtArray<RkGePoint*>& section, KtArray<RkGePoint>& path) override;

    // ---- Images: projections, cube maps and the face image ----
    // Pictures are read through the allow-list of SceneFileGate.h.
    // Projects the picture from above over the current geode's bounds, on
    // texture unit 1. 1, or 0 without a current geode or picture.
    int projectTextureOrtho(const char* imagePath) override;
    // A reflection map of the picture on unit 1, replacing the current
    // geode's state set. 1, or 0 without a current geode or picture.
    int planarTexture(const char* imagePath) override;
    // Projects the picture onto the current geode from the direction, with
    // the up vector and a width × height × depth orthographic volume, on
    // unit 1. 1, or 0 without a current geode or picture.
    int projectTextureRect(const char* imagePath, const RkGePoint& up, const RkGePoint& direction, double width,
                           double height, double depth) override;
    // Reads the six pictures (+x, -x, +y, -y, +z, -z) for addCubeMapBox.
    int skyBox(const char* image1, const char* image2, const char* image3, const char* image4, const char* image5,
               const char* image6) override;
    // A reflecting cube map of the six pictures, unlit, drawn whatever the
    // depth in the range 0 to 10000, replacing the current geode's state set;
    // an unreadable picture leaves the cube map empty. 0.
    int boxTexture(const char* image1, const char* image2, const char* image3, const char* image4,
                   const char* image5, const char* image6) override;
    // setSkyCubeMap of the five pictures, the last one also as the -z face.
    int boxTextureInBin(const char* image1, const char* image2, const char* image3, const char* image4,
                        const char* image5, int spare) override;
    // The cube map of six images on unit 0 (overriding), unlit, and a box
    // of edge 70 at the origin in the current geode; an empty cube map when
    // an image is missing. 1, or 0 without a current geode.
    int addCubeMapBox(const std::array<osg::ref_ptr<osg::Image>, 6>& images);
    // As boxTexture, at depth 1 and in the render bin drawn first. 0.
    int setSkyCubeMap(const std::array<const char*, 6>& paths);
    // The picture becomes the face image: 1, or 0 when it cannot be read.
    int faceImage(const char* imagePath) override;
    // The face image becomes the picture tiled to width × height pixels. 0
    // (the face image kept) when the picture cannot be read or a size is not
    // positive or larger than kMaxFaceImageSide.
    int faceImageSized(const char* imagePath, int width, int height) override;
    // The same with the picture repeated by the factors.
    int faceImageScaled(const char* imagePath, double xFactor, double yFactor) override;
    // Pastes the picture into the face image with its first pixel at (row,
    // column); one that does not fit is clipped only when `allowPartial`. 1
    // when pasted, 0 without a face image or picture, for a position past the
    // face image, or when it does not fit and may not be clipped.
    int faceImagePaste(const char* imagePath, int row, int column, bool allowPartial) override;
    // Pastes the picture along the row from the first column, every picture
    // width plus gap, while inside the face image; a step that is not
    // positive pastes once. 1, or 0 without a face image or picture.
    int faceImageAppendRow(const char* imagePath, int row, int firstColumn, int gap, int allowPartial) override;
    // The same down the column from the first row; 1 also for an unreadable
    // picture, 0 without a face image.
    int faceImageAppendColumn(const char* imagePath, int firstRow, int column, int gap, int allowPartial) override;
    // The source tiled by the factors into a new RGBA image of floats of
    // (s · fx) × (t · fy) pixels: pixel (x, y) is the source's (x mod s,
    // y mod t). Null for a missing source, a factor that is not positive, or
    // a side below 1 or above kMaxFaceImageSide.
    static osg::ref_ptr<osg::Image> tileImage(const osg::Image* source, double xFactor, double yFactor);
    // Writes the stamp into the canvas at (row, column) under the rules of
    // faceImagePaste; true when pasted (also when clipping leaves nothing).
    static bool pastePicture(osg::Image* canvas, const osg::Image* stamp, int row, int column, bool allowPartial);
    // The face image, or null.
    osg::Image* faceImageData() const { return mFaceImage.get(); }

    // ---- Roads ----
    // Each builds a group of its own (the model node) under the entity group.
    // Tiles width/2 along the road and width across, at width/100 above the
    // ground, seen from above, with the road picture; along both edges of
    // every tile a railing 0.15 × width high: posts at the tile's start and
    // half-way, dressed with the main-railing picture, and a panel between
    // them with the side-railing picture. A red centre line 0.1 above the
    // points. 0 when the points are horizontally closer than 1e-4; an empty
    // group (1) when the width is not positive.
    int roadSegment(const RkGePoint& start, const RkGePoint& end, double width, const char* roadImage,
                    const char* sideRailingImage, const char* mainRailingImage) override;
    // The tiles of every segment of the centre line with their railings (as
    // roadSegment), each end covered by a width × width patch of the patch
    // picture 0.1 higher, without railings. Vertical or null
    // segments are skipped; at most kMaxRoadTiles tiles are laid (logged).
    // An empty group when the width is not positive. 1.
    int road(KtArray<RkGePoint*>& centreLine, double width, const char* roadImage, const char* sideRailingImage,
             const char* mainRailingImage, const char* patchImage) override;

    // ---- Lights, shadows, text and block references ----
    // A light under a transform of the placement matrix (the model node):
    // directional (0) at the position, spot (1) or point (2, constant
    // attenuation 1) at the transform's origin with an icon unless
    // `showIcon` is 0. A number of -1 takes the frame's next free number
    // and writes it back; numbers past the pipeline's eight lights become 7
    // (logged). 1.
    int light(const RkGePoint& position, int showIcon, int& lightNumber, int lightType, const RkGePoint& ambient,
              const RkGePoint& diffuse, const RkGePoint& specular, const RkGeMatrix& transform, double spare,
              double linearAttenuation, double quadraticAttenuation, double spotCutoff, double spotExponent,
              const RkGePoint& direction) override;
    // A light of a new number at the position, white (type 0, 2) or dark (1),
    // in a group (the model node) that follows the sun when `sunlight`. 1.
    int lightWithIcon(const RkGePoint& position, double spare, int lightType, int spare1, int spare2, int spare3,
                      bool sunlight, double spotCutoff, double spotExponent, const RkGePoint& direction) override;
    // The shadow test scene under a shadow-mapped scene (receiving mask 0x1,
    // casting mask 0x2) in a group, the model node. 1.
    int shadowScene() override;
    // Red text at a window position (pixels from the lower left), drawn after
    // the scene. The font file (ttf, otf, ttc) falls back to the CJK font
    // when it cannot be read. 1.
    int text(const wchar_t* fontFile, int size, const wchar_t* text, int alignment,
             const RkGePoint& position) override;
    // Shows the text in a camera of window pixels (ortho 0..width, 0..height
    // of the OpenSceneGraph device's window, or of its first view's
    // off-screen context), drawn after the scene, under the entity group.
    // False without an entity group or such a device.
    bool addScreenText(osgText::Text* text, const osg::Vec3d& position, const osg::Vec4d& colour,
                       const std::wstring& string, int size, int alignment);
    // Puts the block's scene group (shared, not copied) under a transform of
    // the matrix in the entity group: 1, or 0 when the block record cannot
    // be read or has no scene group yet.
    int blockReference(const RkGeMatrix& transform, const RkGePoint& position,
                       const DbObjectId& blockTableRecordId) override;
    // The number the next light asking for one gets.
    int nextLightNumber() const { return mNextLightNumber; }

    // ---- Model files ----
    // Models are read by the scene library's readers; every file a model
    // names passes the allow-lists of SceneFileGate.h. The node a model-file
    // operation made becomes the model node and, during an entity's draw,
    // a child of the entity group; outside a draw it is only kept.
    // The 3DS model read from the stream, named with the path; the path's
    // folder is searched for its pictures. 1 when a model was read, else 0
    // (the model node is then empty).
    int model3dsFromStream(const wchar_t* path, std::istream& stream, int spare) override;
    // Reads `length` bytes of the 3DS file into the buffer and draws them as
    // above; 0 when the file is refused, shorter or not a model.
    int model3dsFromFile(const wchar_t* path, int32_t length, unsigned char* buffer) override;
    // Draws kept 3DS bytes as above; the picture lists are not consulted.
    int model3dsFromMemory(const wchar_t* path, int32_t length, const unsigned char* bytes,
                           KtArray<unsigned char*>& textureData, KtArray<int32_t>& textureLengths,
                           KtArray<wchar_t*>& textureNames) override;
    // The size of an allowed model file; 0 (and answer 0) when it is refused,
    // cannot be opened or is larger than the model cap.
    int model3dsFileSize(const wchar_t* path, int32_t& length) override;
    // The picture files of the model node's 2-D textures, one per distinct
    // file: bytes (none when unreadable or refused), byte count, base name
    // (after the last "/" or "\") and its length with the terminating zero.
    // 0 without a model node. The model's own materials stay in place.
    int modelTextures(int32_t& count, KtArray<unsigned char*>& data, KtArray<int32_t>& lengths,
                      KtArray<wchar_t*>& names, KtArray<int32_t>& nameLengths) override;
    // Frees the buffers and empties the array; 1.
    int clearModelTextures(KtArray<unsigned char*>& data) override;
    // The texture records of the model node: count and record sizes (240, 400).
    int modelTextureCount(int32_t& count, int32_t& imageRecordSize, int32_t& textureRecordSize) override;
    int modelTextureImagesOut(KtArray<unsigned char*>& imageRecords, KtArray<unsigned char*>& pixels,
                              KtArray<unsigned char*>& textureRecords, KtArray<int32_t>& pixelByteCounts) override;
    // Rebuilds each recorded texture whose pixel buffer holds the image's
    // bytes onto unit 0 of the model node; 0 without a model node.
    int modelTextureImagesIn(KtArray<unsigned char*>& imageRecords, KtArray<unsigned char*>& pixels,
                             KtArray<unsigned char*>& textureRecords, KtArray<int32_t>& pixelByteCounts) override;
    // A model file under a position-attitude transform: scale (s, s, s),
    // rotation by the angle about the axis, insertion point as position;
    // axis, scale and position pass through single precision. The transform
    // is made (and becomes the model node) even when nothing is read. 1.
    int dxfModelPlaced(const wchar_t* path, const RkGePoint& insertion, const RkGeVector& axis, double angle,
                       double scale) override;
    int iveModelPlaced(const wchar_t* path, const RkGePoint& insertion, const RkGeVector& axis, double angle,
                       double scale) override;
    int modelPlaced(const wchar_t* path, const RkGePoint& insertion, const RkGeVector& axis, double angle,
                    double scale) override;
    // A model file as it is read (nothing when nothing is read). 1.
    int dxfModel(const wchar_t* path) override;
    int iveModel(const wchar_t* path) override;
    int modelSmoothed(const wchar_t* path) override;
    // Takes nothing from the file: 1.
    int ctmMesh(const wchar_t* path) override;

    // ---- Imported meshes ----
    // Geodes (under position-attitude transforms where placed) added to the
    // entity group; the model node and current geode stay as they are. Faces
    // whose indices lie outside the points, and groups reaching past them,
    // are dropped. Without an entity group each answers 0.
    // Indexed mesh with the given normals: 0 when indices, points or
    // normals are empty or points and normals differ in number, else 1.
    int revitConstrainedMesh(KtArray<RkGePoint>& points, KtArray<RkGePoint>& normals,
                             KtArray<int32_t>& indices) override;
    // Reads a vertex/face file into the arrays (the faces kept) and draws the
    // mesh with averaged vertex normals and the entity's imported-mesh
    // texture; 1 (nothing drawn for a file without faces).
    int revitMeshFromFile(const wchar_t* path, KtArray<RkGePoint>& points, KtArray<RkGePoint>& normals,
                          KtArray<int32_t>& indices) override;
    // One group of all points with face normals, written back; 0 for no points.
    int revitTriangles(KtArray<RkGePoint>& points, KtArray<int32_t>& groupSizes, KtArray<RkGePoint>& normals) override;
    // One geode per group; 0 when points and normals differ in number.
    int revitIndexedMesh(KtArray<RkGePoint>& points, KtArray<RkGePoint>& normals,
                         KtArray<int32_t>& groupSizes) override;
    // Reads a triangle-group file into the arrays and draws each group under
    // its placement; 1 when points, group sizes and normals are filled, else 0.
    int revitMeshFromFileWithMatrices(const wchar_t* path, KtArray<RkGePoint>& points, KtArray<int32_t>& groupSizes,
                                      KtArray<RkGePoint>& normals, KtArray<RkGeMatrix>& matrices) override;
    // Groups under their placements: with one placement for all, one
    // geometry that takes the entity's material texture; 0 when groups and
    // matrices, or points and normals, differ in number.
    int revitInstancedMesh(KtArray<RkGePoint>& points, KtArray<RkGePoint>& normals, KtArray<int32_t>& groupSizes,
                           KtArray<RkGeMatrix>& matrices) override;
    // Every three points a triangle with its face normal, as the current
    // geometry for the entity's material texture; 0 for no points.
    int universalMesh(KtArray<RkGePoint>& points) override;

    // ---- Set by the scene model around each entity ----
    // Makes the group the entity group and empties it; null is ignored.
    void setEntityGroup(osg::Group* group);
    // Makes the geode the current geode; with an entity group, adds it and a
    // new empty "OutLineGp" group to it. Answers whether that last add worked.
    bool setCurrentGeode(osg::Geode* geode);
    // Forgets the entity: entity group, current geode, kept model node and
    // drawing-graph base, and unbinds the material-texture draw.
    void clearEntityState();
    osg::Group* entityGroup() const { return mEntityGroup.get(); }
    osg::Geode* currentGeode() const { return mCurrentGeode.get(); }
    osg::Node* modelNode() const { return mModelNode.get(); }
    void setModelNode(osg::Node* node) { mModelNode = node; }
    RkGsOsgMaterialTextureDraw* materialTextureDraw() const { return mMaterialTextureDraw.get(); }
    RkVistacoreDraw* owner() const { return mOwner; }

    // ---- List utilities of the mesh and model-file operations ----
    // Empties `target` (freeing its elements), then one new pair or triple per
    // two or three integers of `source`; trailing integers are ignored. False
    // for an empty source.
    static bool toIndexPairs(const KtArray<int32_t>& source, KtArray<tagGeIndex2*>& target);
    static bool toIndexTriples(const KtArray<int32_t>& source, KtArray<RkGeTriangle*>& target);
    // Free every element and empty the list; true when it was empty already.
    static bool clearIndexPairs(KtArray<tagGeIndex2*>& list);
    static bool clearIndexTriples(KtArray<RkGeTriangle*>& list);
    // Sets the target's length to the source's and fills it with new copies of
    // the source's points; elements it held are not freed (their owner frees
    // them). False for an empty source.
    static bool copyPointList(const KtArray<RkGePoint>& source, KtArray<RkGePoint*>& target);

    // The most vertices that one curve or circle is drawn with.
    static constexpr int32_t kMaxCurveVertices = 1000000;
    // The sizes of the texture records of the model node.
    static constexpr int32_t kImageRecordBytes = 240;
    static constexpr int32_t kTextureRecordBytes = 400;
    // The largest side of the face image, in pixels.
    static constexpr int kMaxFaceImageSide = 8192;
    // The lights the pipeline has.
    static constexpr int kMaxLights = 8;
    // The most tiles one road lays.
    static constexpr int64_t kMaxRoadTiles = 100000;

private:
    // Reads a 3DS model from `stream` (its file is `path`), the pictures it
    // names looked for in `folder`.
    int read3dsModel(const wchar_t* path, std::istream& stream, const std::filesystem::path& folder);
    // The six faces of a box on the current geode; false without one.
    bool addBoxFaces(const RkGePoint& base, double lengthX, double lengthY, double height);
    // Lets an entity's geode cull the box just drawn as one geometry of its
    // faces (see BoxMergingGeode); nothing for another geode.
    void mergeLastBox();
    // The line-mode step: a new state set that draws both faces as lines.
    static void applyLineMode(osg::Geometry& geometry);
    // The vertices of the list's points in order, null entries skipped; with
    // `whole`, null for a list that holds a null entry.
    static osg::ref_ptr<osg::Vec3Array> vertexList(const KtArray<RkGePoint*>& points, bool whole);
    // Smooths the geometry, applies line mode when asked and adds it to the
    // current geode.
    void addSurface(osg::Geometry* geometry, int lineMode);
    // The Delaunay surface of the points and constraint polylines.
    int drawDelaunaySurface(const KtArray<RkGePoint*>& points, const KtArray<KtArray<RkGePoint*>*>* constraints,
                            int lineMode);
    // The surface of point triples, every three vertices a triangle.
    int drawPointTriangles(osg::Vec3Array* vertices, int lineMode);
    // The model of a file read by its extension, under a placement when
    // given; it becomes the model node and joins the entity group.
    int drawModelFile(const wchar_t* path, osg::PositionAttitudeTransform* placement);
    // Hangs a node into the entity group when there is one.
    void addToEntityGroup(osg::Node* node);
    // The triangle of the three triangle forms.
    int drawTriangleFace(const osg::Vec3& first, const osg::Vec3& second, const osg::Vec3& third, int lineMode);
    // The face image tiled from the source; 0 (kept) when it cannot be.
    int replaceFaceImage(const osg::Image* source, double xFactor, double yFactor);
    // Projects the picture onto the current geode from `direction`: over its
    // bounds, or through the width × height × depth volume when given.
    int projectOntoCurrentGeode(const char* imagePath, const osg::Vec3d& direction, const osg::Vec3d& up,
                                const double* volume);
    // The light number to use for an asked one (-1 takes the next).
    int takeLightNumber(int asked);

    osg::ref_ptr<osg::Geode> mCurrentGeode;
    osg::ref_ptr<osg::Node> mModelNode;
    osg::ref_ptr<osg::Group> mEntityGroup;
    RkVistacoreDraw* mOwner;
    std::unique_ptr<RkGsOsgMaterialTextureDraw> mMaterialTextureDraw;
    void* mDrawGraphBase = nullptr;
    osg::ref_ptr<osg::Image> mFaceImage;
    int mNextLightNumber = 0;
};
