// Lights, the shadowed sample scene, screen text and block references of the
// world geometry: subgraphs hung under the entity group.
#include "graphics/gs_osg/RkVistacoreGeometry.h"

#include "database/HvApInterface.h"
#include "database/HvDbBlockTableRecord.h"
#include "database/HvGsInterface.h"
#include "database/KtLogger.h"
#include "database/RkGsManager.h"
#include "geometry/RkGeMatrix.h"
#include "graphics/gs_osg/RkGsOsgDevice.h"
#include "graphics/gs_osg/RkGsOsgNode.h"
#include "graphics/gs_osg/RkGsOsgView.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"
#include "graphics/gs_osg/SceneFileGate.h"
#include "graphics/gs_osg/SceneFiles.h"
#include "graphics/gs_osg/ShadowTestScene.h"
#include "graphics/handlers/SceneIcons.h"
#include "graphics/handlers/SunlightSimulateCallback.h"

#include <osg/LightSource>
#include <osg/MatrixTransform>
#include <osgShadow/ShadowMap>
#include <osgShadow/ShadowedScene>
#include <osgText/Font>
#include <osgText/Text>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

// Builds small OSG subgraphs from plain parameters and hands each to the entity group, which then
// keeps it alive. The two light methods draw their numbers from one counter through
// takeLightNumber, create a source with switchedOnSource and, like the shadow scene, record their
// top node in mModelNode before attaching it. Text goes through font selection and then a camera
// of its own sized to the window, so a device with known traits must exist before text can be
// placed. A block reference builds no geometry: it puts a transform above the group that the
// block's record already owns.
enum LightType { kDirectional = 0, kSpot = 1, kPoint = 2 };
// Only kSunDark is compared against in lightWithIcon, so a type other than 1 gives a white light.
enum SunLightType { kSunWhite = 0, kSunDark = 1 };

// Separate bits, so that one node mask can hold either role or both: 0x1 receives, 0x2 casts, 0x3
// does both.
constexpr unsigned int kReceivesShadowMask = 0x1;
constexpr unsigned int kCastsShadowMask = 0x2;

osg::Vec4 colourOf(const RkGePoint& colour) { return osg::Vec4(colour.x, colour.y, colour.z, 1.0f); }

// A light source that lights what lies under `parent`.
osg::ref_ptr<osg::LightSource> switchedOnSource(osg::Light* light, osg::Group& parent) {
    // The caller must still add the returned source to the graph; only the mode is set on the
    // parent here.
    osg::ref_ptr<osg::LightSource> source = new osg::LightSource();
    // The light, with its number already given, has to be set first: both mode calls below derive
    // the GL light to switch on from it, and without a light they would set nothing.
    source->setLight(light);
    source->setLocalStateSetModes(osg::StateAttribute::ON);
    source->setStateSetModes(*parent.getOrCreateStateSet(), osg::StateAttribute::ON);
    return source;
}

// The CJK font that stands in for a font that cannot be read, so that
// Chinese text still shows.
constexpr const char* kFallbackTextFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// Whether two paths end in the same file name, letters compared without case.
bool sameFileName(const std::string& first, const std::string& second) {
    const std::string a = std::filesystem::path(first).filename().string();
    const std::string b = std::filesystem::path(second).filename().string();
    // The size test comes first because std::equal gets no end for the second range and would read
    // past a shorter name. "/fonts/Arial.TTF" and "arial.ttf" match. The casts matter: tolower is
    // undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The font of the text shape: the named font file when it is allowed and
// readable (found also among the system's fonts), else the CJK font.
osg::ref_ptr<osgText::Font> readTextFont(const wchar_t* fontFile) {
    // Each failure falls through to the fallback: no name given, a kind that is not allowed (the
    // only case logged here), no file of that name found, or a file that cannot be read. The
    // result is null when the fallback cannot be read either, so callers must test it.
    if (fontFile && *fontFile) {
        const std::string path = sceneFilePath(fontFile).string();
        if (scenefiles::isAllowed(scenefiles::FileKind::kFont, path)) {
            // Only the font asked for: the font search answers a missing
            // one with some other installed font.
            const std::string found = osgText::findFontFile(path);
            if (!found.empty() && sameFileName(found, path)) {
                if (osg::ref_ptr<osgText::Font> font = osgText::readRefFontFile(found)) return font;
            }
        } else {
            KtLogger::getSysLogger()->log(KtLog::kWarn, __FILE__, __LINE__, __func__, "font type not allowed: %s",
                                          path.c_str());
        }
    }
    return osgText::readRefFontFile(kFallbackTextFont);
}

// The window traits that screen text is laid out in: the device's window,
// or for an off-screen device the drawing context of its first view.
const osg::GraphicsContext::Traits* screenTraitsOf(RkGsOsgDevice* device) {
    // The returned traits are borrowed from the device or its context and must not be kept beyond
    // them. A missing link in the chain of view, kernel and context ends in null rather than an
    // error.
    if (!device) return nullptr;
    if (device->traits()) return device->traits();
    auto* view = dynamic_cast<RkGsOsgView*>(device->viewAt(0));
    RkVnOsgViewKernelGs* kernel = view ? view->kernel() : nullptr;
    osg::GraphicsContext* context = kernel ? kernel->offscreenContext() : nullptr;
    return context ? context->getTraits() : nullptr;
}

}  // namespace

// ---- Lights ----

int RkVistacoreGeometry::takeLightNumber(int asked) {
    // A number within 0 to kMaxLights - 1 is used as asked and does not move the counter. Only -1
    // takes the next free count; once that is used up, or for other values out of range, the last
    // light is shared. With 8 lights, asking for 9 would give 7.
    if (asked >= 0 && asked < kMaxLights) return asked;
    if (asked == -1 && mNextLightNumber < kMaxLights) return mNextLightNumber++;
    KtLogger::getSysLogger()->log(KtLog::kWarn, __FILE__, __LINE__, __func__,
                                  "light number %d is beyond the %d lights of the pipeline; light %d is used", asked,
                                  kMaxLights, kMaxLights - 1);
    return kMaxLights - 1;
}

// The light and its icon hang under one transform, so both move together. The caller's lightNumber
// is written only when it came in as -1; a number replaced for being out of range is not reported
// back. The unnamed double is ignored.
int RkVistacoreGeometry::light(const RkGePoint& position, int showIcon, int& lightNumber, int lightType,
                               const RkGePoint& ambient, const RkGePoint& diffuse, const RkGePoint& specular,
                               const RkGeMatrix& transform, double, double linearAttenuation,
                               double quadraticAttenuation, double spotCutoff, double spotExponent,
                               const RkGePoint& direction) {
    // The icon's group is a transform of its own: the scene node hides an
    // invisible light's icon there.
    osg::ref_ptr<osg::MatrixTransform> icons = new osg::MatrixTransform();
    // The matrix's sixteen doubles are taken as they lie in memory; OSG expects the translation in
    // elements 12 to 14.
    osg::ref_ptr<osg::MatrixTransform> placement =
        new osg::MatrixTransform(osg::Matrixd(static_cast<const double*>(transform)));
    const int number = takeLightNumber(lightNumber);
    if (lightNumber == -1) lightNumber = number;
    osg::ref_ptr<osg::Light> light = new osg::Light(static_cast<unsigned int>(number));
    switch (lightType) {
    case kDirectional:
        // With w = 0 OpenGL reads the position as the direction towards a light at infinity, so
        // translation in the transform has no effect on it, while rotation does.
        light->setPosition(osg::Vec4(position.x, position.y, position.z, 0.0f));
        break;
    case kSpot:
        // Spot and point lights sit at the local origin with w = 1: their place comes from the
        // transform alone, and the position argument is not used.
        light->setPosition(osg::Vec4(0.0f, 0.0f, 0.0f, 1.0f));
        light->setSpotCutoff(static_cast<float>(spotCutoff));
        light->setSpotExponent(static_cast<float>(spotExponent));
        light->setDirection(osg::Vec3(direction.x, direction.y, direction.z));
        icons->addChild(new osgCore::IconSpotLight());
        break;
    case kPoint:
        light->setPosition(osg::Vec4(0.0f, 0.0f, 0.0f, 1.0f));
        light->setQuadraticAttenuation(static_cast<float>(quadraticAttenuation));
        light->setLinearAttenuation(static_cast<float>(linearAttenuation));
        // Attenuation divides by constant + linear·d + quadratic·d². The constant 1 keeps full
        // strength at distance 0 and avoids a zero divisor when both other factors are 0. With
        // linear 0.5 and quadratic 0, a distance of 2 halves the light.
        light->setConstantAttenuation(1.0f);
        icons->addChild(new osgCore::IconPointLight());
        break;
    default:
        break;
    }
    light->setAmbient(colourOf(ambient));
    light->setDiffuse(colourOf(diffuse));
    light->setSpecular(colourOf(specular));
    placement->addChild(switchedOnSource(light, *placement));
    placement->addChild(icons);
    // A directional light has no icon, hence the count test. The emptied group stays under the
    // placement. The suffix in 0u is needed: a plain 0 would be ambiguous between the index and
    // the node pointer overloads.
    if (showIcon == 0 && icons->getNumChildren() > 0) icons->removeChild(0u);
    mModelNode = placement;
    addToEntityGroup(placement);
    return 1;
}

// Takes an automatic light number and adds no icon node. The position is used directly in the
// group's coordinates, as there is no transform here, and the unnamed parameters have no effect.
int RkVistacoreGeometry::lightWithIcon(const RkGePoint& position, double, int lightType, int, int, int,
                                       bool sunlight, double spotCutoff, double spotExponent,
                                       const RkGePoint& direction) {
    osg::ref_ptr<osg::Group> group = new osg::Group();
    osg::ref_ptr<osg::Light> light = new osg::Light(static_cast<unsigned int>(takeLightNumber(-1)));
    light->setPosition(osg::Vec4(position.x, position.y, position.z, 1.0f));
    // Only the diffuse colour goes black for the dark type; the specular colour below stays white,
    // so such a light can still give highlights.
    const float white = lightType == kSunDark ? 0.0f : 1.0f;
    light->setDiffuse(osg::Vec4(white, white, white, 1.0f));
    light->setSpotCutoff(static_cast<float>(spotCutoff));
    light->setSpotExponent(static_cast<float>(spotExponent));
    light->setDirection(osg::Vec3(direction.x, direction.y, direction.z));
    light->setSpecular(osg::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    light->setAmbient(osg::Vec4(0.0f, 0.0f, 0.0f, 1.0f));
    osg::ref_ptr<osg::LightSource> source = switchedOnSource(light, *group);
    group->addChild(source);
    // The callback sits on the group, which also holds the source as a child, and runs in the
    // group's update traversal.
    if (sunlight) group->setUpdateCallback(new SunlightSimulateCallback(source.get()));
    mModelNode = group;
    addToEntityGroup(group);
    return 1;
}

// ---- The shadowed sample scene ----

int RkVistacoreGeometry::shadowScene() {
    osg::ref_ptr<osg::Group> group = new osg::Group();
    osg::ref_ptr<osgShadow::ShadowedScene> shadowed = new osgShadow::ShadowedScene();
    shadowed->getShadowSettings()->setReceivesShadowTraversalMask(kReceivesShadowMask);
    shadowed->getShadowSettings()->setCastsShadowTraversalMask(kCastsShadowMask);
    // The shadow map technique works on the children of this node only, so the sample scene must
    // hang under it and not beside it.
    shadowed->setShadowTechnique(new osgShadow::ShadowMap());
    shadowed->addChild(createShadowTestScene());
    group->addChild(shadowed);
    mModelNode = group;
    addToEntityGroup(group);
    return 1;
}

// ---- Screen text ----

bool RkVistacoreGeometry::addScreenText(osgText::Text* text, const osg::Vec3d& position, const osg::Vec4d& colour,
                                        const std::wstring& string, int size, int alignment) {
    // All checks come before the text is touched or attached; on these false returns the drawable
    // is unchanged and still the caller's.
    if (!text || !mEntityGroup) return false;
    RkGsManager* manager = hvgsGetGsManager(nullptr);
    RkGsDevice* device = manager ? manager->device() : nullptr;
    // The off-screen device serves only when the manager has no window device.
    if (!device && manager) device = manager->offscreenDevice();
    const osg::GraphicsContext::Traits* traits = screenTraitsOf(dynamic_cast<RkGsOsgDevice*>(device));
    if (!traits) return false;
    text->setPosition(position);
    text->setColor(colour);
    // The wide text becomes the text's characters directly (wchar_t holds
    // UTF-32 here), whatever the process locale says.
    text->setText(osgText::String(string.c_str()));
    text->setCharacterSize(static_cast<float>(size));
    // Marks the text as changing, so that threaded drawing finishes with it before the next
    // frame's update may alter it.
    text->setDataVariance(osg::Object::DYNAMIC);
    // The number is cast unchecked: callers must pass a value of osgText's AlignmentType.
    text->setAlignment(static_cast<osgText::TextBase::AlignmentType>(alignment));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode();
    geode->addDrawable(text);
    osg::StateSet* state = geode->getOrCreateStateSet();
    // Lighting would tint the flat text, the depth test could hide it behind the model, and
    // without blending the glyphs' soft edges would show as solid.
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    state->setMode(GL_DEPTH_TEST, osg::StateAttribute::OFF);
    state->setMode(GL_BLEND, osg::StateAttribute::ON);
    osg::ref_ptr<osg::Camera> camera = new osg::Camera();
    // One unit is one pixel, with the origin at the lower left: in an 800 by 600 window, (400,
    // 300) is the centre. The size is read once, here, so a later resize does not change this
    // projection.
    camera->setProjectionMatrix(osg::Matrixd::ortho2D(0.0, traits->width, 0.0, traits->height));
    // The absolute frame cuts off the matrices of the view and the parent nodes; otherwise the
    // text would move with the model.
    camera->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    camera->setViewMatrix(osg::Matrixd::identity());
    // Only depth is cleared, so the scene already drawn stays visible behind the text; post-render
    // order makes sure it is drawn by then.
    camera->setClearMask(GL_DEPTH_BUFFER_BIT);
    camera->setAllowEventFocus(false);
    camera->setRenderOrder(osg::Camera::POST_RENDER, 0);
    camera->addChild(geode);
    return mEntityGroup->addChild(camera);
}

// The text is red, and a null string is taken as empty. The return value is 1 even when
// addScreenText finds no window or entity group, so it does not tell whether text was added.
int RkVistacoreGeometry::text(const wchar_t* fontFile, int size, const wchar_t* text, int alignment,
                              const RkGePoint& position) {
    osg::ref_ptr<osgText::Text> drawable = new osgText::Text();
    osg::ref_ptr<osgText::Font> font = readTextFont(fontFile);
    // Without a font the drawable keeps osgText's own default.
    if (font) drawable->setFont(font);
    addScreenText(drawable, osg::Vec3d(position.x, position.y, position.z), osg::Vec4d(1.0, 0.0, 0.0, 1.0),
                  text ? std::wstring(text) : std::wstring(), size, alignment);
    return 1;
}

// ---- Block references ----

int RkVistacoreGeometry::blockReference(const RkGeMatrix& transform, const RkGePoint&,
                                        const DbObjectId& blockTableRecordId) {
    if (!mEntityGroup) return 0;
    RkDbObject* object = nullptr;
    if (blockTableRecordId.isNull() || hvdbOpenRkDbObject(object, blockTableRecordId, KtDb::kForRead, false) != 0 ||
        !object)
        return 0;
    const HvDbBlockTableRecord* record = HvDbBlockTableRecord::cast(object);
    auto* node = record ? dynamic_cast<RkGsOsgNode*>(record->gsNode()) : nullptr;
    // The reference is taken before the record is closed, so the group stays alive afterwards. The
    // close below has to run on each path once the open succeeded, which is why the null test
    // waits until after it.
    osg::ref_ptr<osg::Group> blockGroup = node ? node->getOsgGroup() : nullptr;
    object->close();
    if (!blockGroup) return 0;
    osg::ref_ptr<osg::MatrixTransform> placement =
        new osg::MatrixTransform(osg::Matrixd(static_cast<const double*>(transform)));
    // The block's group is shared, not copied: several references can be parents of the same
    // group, and a change to it shows in all of them.
    placement->addChild(blockGroup);
    mEntityGroup->addChild(placement);
    return 1;
}
