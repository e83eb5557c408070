/*
 * Converts one camera record between view XML, viewpoint JSON and a live view camera. A single
 * table, kViewFields, drives reading and writing of both formats, so a field's names, kind and
 * storage are set in one place. CaptureView fills the record from a view and CameraToApply turns
 * it back into a camera, or into nothing when the values cannot make a usable one. Text enters
 * through ReadViewXml or ReadJsonFile, and a text that does not parse leaves the record as it was.
 * AppendViewElement places a record's XML inside a larger document.
 */
#include "viewer/panes/CRkViewPointData.h"

#include "viewer/common/FileUtilities.h"
#include "viewer/panes/JsonText.h"

#include "platform/os/DecimalText.h"
#include "platform/os/TextCodec.h"

#include <algorithm>
#include <charconv>
#include <cmath>

using platform::XmlDocument;
using platform::XmlElement;

// ToXml fills in elements that exist in the record's XML and adds none, so a new camera field
// needs a child element here as well as a row in kViewFields; with the row alone it would be read
// but never written from this skeleton.
const std::wstring_view kViewXmlTemplate =
    L"<?xml version=\"1.0\" encoding=\"utf - 8\"?><view name = \"\" id = \"\" parentid = \"\" type = \"0\">"
    L"<Pers value = \"0\"/>"
    L"<Fd value = \"0.0000000000\"/>"
    L"<Nd value = \"0.0000000000\"/>"
    L"<Td value = \"0\"/>"
    L"<Roff value = \"0\"/>"
    L"<Uoff value = \"0\"/>"
    L"<Hext value = \"0.0000000000\"/>"
    L"<Vext value = \"0.0000000000\"/>"
    L"<Org x = \"0.0000000000\" y = \"0.0000000000\" z = \"0.0000000000\"/>"
    L"<Vdir x = \"0.0000000000\" y = \"0.0000000000\" z = \"0.0000000000\"/>"
    L"<Udir x = \"0.0000000000\" y = \"0.0000000000\" z = \"0.0000000000\"/>"
    L"<Rdir x = \"0.0000000000\" y = \"0.0000000000\" z = \"0.0000000000\"/>"
    L"<Scale Vext = \"1.0000000000\"/>"
    L"<Crpatv value = \"0\"/>"
    L"<Crpvbl value = \"0\"/>"
    L"<Crpmin x = \"0.0000000000\" y = \"0.0000000000\" z = \"0.0000000000\"/>"
    L"<Crpmax x = \"0.0000000000\" y = \"0.0000000000\" z = \"0.0000000000\"/>"
    L"<Secmin x = \"0.0000000000\" y = \"0.0000000000\" z = \"0.0000000000\"/>"
    L"<Secmax x = \"0.0000000000\" y = \"0.0000000000\" z = \"0.0000000000\"/>"
    L"<Secorg x = \"0.0000000000\" y = \"0.0000000000\" z = \"0.0000000000\"/>"
    L"<Secxdir x = \"0.0000000000\" y = \"0.0000000000\" z = \"0.0000000000\"/>"
    L"<Secydir x = \"0.0000000000\" y = \"0.0000000000\" z = \"0.0000000000\"/>"
    L"<Seczdir x = \"0.0000000000\" y = \"0.0000000000\" z = \"0.0000000000\"/>"
    L"</view>";

namespace {

// How a camera field is written and read: in the XML, integers and doubles
// go through the attribute `value` (Td, Roff and Uoff are written as doubles
// and read as integers), points and vectors through `x`, `y` and `z`. In the
// JSON, integers are written as integers and read as truth values.
enum class ViewFieldKind { Integer, Double, IntegerRead, Point, Vector };

// One table row. `kind` decides which member pointer is dereferenced: Integer uses `integer`,
// Double and IntegerRead use `real`, Point uses `point` and Vector uses `vector`. The others stay
// null, and going through a null member pointer is undefined, so rows are built with the helpers
// below, which keep kind and pointer matched.
struct ViewField {
    const wchar_t* xmlName;
    const char* jsonName;
    ViewFieldKind kind;
    int32_t CRkViewPointData::*integer = nullptr;
    double CRkViewPointData::*real = nullptr;
    RkGePoint CRkViewPointData::*point = nullptr;
    RkGeVector CRkViewPointData::*vector = nullptr;
};

constexpr ViewField integerField(const wchar_t* xml, const char* json, int32_t CRkViewPointData::*member) {
    return {xml, json, ViewFieldKind::Integer, member};
}
// `kind` may be Double or IntegerRead; both store into a double member and differ only in how the
// XML attribute is parsed.
constexpr ViewField doubleField(const wchar_t* xml, const char* json, double CRkViewPointData::*member,
                                ViewFieldKind kind = ViewFieldKind::Double) {
    return {xml, json, kind, nullptr, member};
}
// The null JSON name makes jsonNameOf fall back to the XML name.
constexpr ViewField pointField(const wchar_t* xml, RkGePoint CRkViewPointData::*member) {
    return {xml, nullptr, ViewFieldKind::Point, nullptr, nullptr, member};
}
constexpr ViewField vectorField(const wchar_t* xml, RkGeVector CRkViewPointData::*member) {
    return {xml, nullptr, ViewFieldKind::Vector, nullptr, nullptr, nullptr, member};
}

// The camera fields in the order of the template's child elements, which is
// also the order of the viewpoint JSON's members after "ID" and "Name". The
// JSON names a field as the XML does, except "scale".
const ViewField kViewFields[] = {
    integerField(L"Pers", "Pers", &CRkViewPointData::Pers),
    doubleField(L"Fd", "Fd", &CRkViewPointData::Fd),
    doubleField(L"Nd", "Nd", &CRkViewPointData::Nd),
    doubleField(L"Td", "Td", &CRkViewPointData::Td, ViewFieldKind::IntegerRead),
    doubleField(L"Roff", "Roff", &CRkViewPointData::Roff, ViewFieldKind::IntegerRead),
    doubleField(L"Uoff", "Uoff", &CRkViewPointData::Uoff, ViewFieldKind::IntegerRead),
    doubleField(L"Hext", "Hext", &CRkViewPointData::Hext),
    doubleField(L"Vext", "Vext", &CRkViewPointData::Vext),
    pointField(L"Org", &CRkViewPointData::Org),
    pointField(L"Vdir", &CRkViewPointData::Vdir),
    vectorField(L"Udir", &CRkViewPointData::Udir),
    vectorField(L"Rdir", &CRkViewPointData::Rdir),
    doubleField(L"Scale", "scale", &CRkViewPointData::Scale),
    integerField(L"Crpatv", "Crpatv", &CRkViewPointData::Crpatv),
    integerField(L"Crpvbl", "Crpvbl", &CRkViewPointData::Crpvbl),
    pointField(L"Crpmin", &CRkViewPointData::Crpmin),
    pointField(L"Crpmax", &CRkViewPointData::Crpmax),
    pointField(L"Secmin", &CRkViewPointData::Secmin),
    pointField(L"Secmax", &CRkViewPointData::Secmax),
    pointField(L"Secorg", &CRkViewPointData::Secorg),
    vectorField(L"Secxdir", &CRkViewPointData::Secxdir),
    vectorField(L"Secydir", &CRkViewPointData::Secydir),
    vectorField(L"Seczdir", &CRkViewPointData::Seczdir),
};

// The field's name in the viewpoint JSON.
std::string jsonNameOf(const ViewField& field) {
    // The table's XML names are plain ASCII, so the converted key has the same bytes in UTF-8 and
    // in the ANSI text that the JSON is handled as.
    return field.jsonName ? field.jsonName : platform::wideToUtf8(field.xmlName);
}

// The index into this array is also the index into the point or vector, so the order has to stay
// x, y, z.
constexpr const wchar_t* kAxisNames[] = {L"x", L"y", L"z"};

// The half-angle whose tangent gives a parallel viewpoint's distance. The
// stored viewpoints were made with the tangent of 22.5 radians, not degrees.
constexpr double kParallelViewAngle = 22.5;
// Takes the place of the stored Fd when Pers is 0; Fd then has no effect on the camera.
constexpr double kParallelFarDistance = 10000.0;

// Reads attribute `name` as atoi does into `value`; a missing attribute
// leaves it.
template <typename Number>
void readIntegerAttribute(const XmlElement& element, const wchar_t* name, Number& value) {
    // `Number` is int32_t for integer fields and double for the IntegerRead ones. A Td of 12.75 is
    // written as "12.75" and comes back as 12, because parsing stops at the decimal point.
    if (std::optional<std::wstring> text = element.attribute(name))
        value = platform::readDecimalInt(platform::wideToUtf8(*text));
}

// Reads attribute `name` as atof does into `value`; a missing attribute
// leaves it.
void readDoubleAttribute(const XmlElement& element, const wchar_t* name, double& value) {
    if (std::optional<std::wstring> text = element.attribute(name))
        value = platform::readDecimalDouble(platform::wideToUtf8(*text));
}

// The shortest decimal text that reads back to `value`.
std::wstring shortestDoubleText(double value) {
    // The shortest form of a double takes at most 24 characters, so the buffer cannot run out and
    // the error code needs no test.
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // Widening char by char is enough because to_chars writes only ASCII; it also ignores the
    // locale, so the decimal separator is a point on every machine. 0.1 gives "0.1" and 5.0 gives
    // "5".
    return std::wstring(buffer, result.ptr);
}

Json::Value jsonTriple(double x, double y, double z) {
    Json::Value triple(Json::arrayValue);
    triple.append(x);
    triple.append(y);
    triple.append(z);
    return triple;
}

// Takes Json::Value rather than double so that a caller can pass coordinates or the integer 0,
// which then stays an integer in the tree.
Json::Value jsonXyz(const Json::Value& x, const Json::Value& y, const Json::Value& z) {
    Json::Value object(Json::objectValue);
    object["x"] = x;
    object["y"] = y;
    object["z"] = z;
    return object;
}

// Copies up to the first three numbers of `array` into `coordinates`.
void readJsonTriple(const Json::Value* array, double* coordinates) {
    // `coordinates` must have room for three doubles. A missing or non-array member changes
    // nothing, and a short array changes only its own positions: [1, 2] sets x and y and leaves z.
    if (!array || !array->isArray()) return;
    const Json::ArrayIndex count = std::min<Json::ArrayIndex>(array->size(), 3);
    for (Json::ArrayIndex i = 0; i < count; ++i) coordinates[i] = JsonNumber(&(*array)[i]);
}

}  // namespace

// Each new record gets its own id at once, so one that is never read from a text can still be told
// apart.
CRkViewPointData::CRkViewPointData() : m_id(NewGuidText()), m_name(L"default"), m_viewXml(kViewXmlTemplate) {}

// The defaults are set first and the text is laid over them: a text without an id keeps the new
// one, and a text that does not parse yields a plain default record.
CRkViewPointData::CRkViewPointData(std::wstring_view viewXml) : CRkViewPointData() { ReadViewXml(viewXml); }

// Overlays the record with what the text holds; absent elements and absent header attributes keep
// their present values. The text itself is not kept in m_viewXml, so elements unknown to
// kViewFields do not reach ToXml from here.
void CRkViewPointData::ReadViewXml(std::wstring_view text) {
    XmlDocument document;
    if (!document.loadXml(text)) return;
    if (XmlElement view = document.selectSingleNode(L"/view")) {
        if (auto name = view.attribute(L"name")) m_name = *name;
        if (auto id = view.attribute(L"id")) m_id = *id;
        if (auto parentId = view.attribute(L"parentid")) m_parentId = *parentId;
        readIntegerAttribute(view, L"type", type);
    }
    // Both scratch values live across the whole loop. An axis attribute missing from an element
    // therefore takes the value last read for that axis by an earlier field of the same kind, or
    // the initial one if there was none.
    RkGePoint workingPoint;
    RkGeVector workingVector;
    for (const ViewField& field : kViewFields) {
        const XmlElement element = document.selectSingleNode(std::wstring(L"/view/") + field.xmlName);
        if (!element) continue;
        switch (field.kind) {
        case ViewFieldKind::Integer: readIntegerAttribute(element, L"value", this->*field.integer); break;
        case ViewFieldKind::Double: readDoubleAttribute(element, L"value", this->*field.real); break;
        case ViewFieldKind::IntegerRead: readIntegerAttribute(element, L"value", this->*field.real); break;
        case ViewFieldKind::Point:
            for (int axis = 0; axis < 3; ++axis) readDoubleAttribute(element, kAxisNames[axis], workingPoint[axis]);
            this->*field.point = workingPoint;
            break;
        case ViewFieldKind::Vector:
            for (int axis = 0; axis < 3; ++axis) readDoubleAttribute(element, kAxisNames[axis], workingVector[axis]);
            this->*field.vector = workingVector;
            break;
        }
    }
}

// Writes the current values into a parsed copy of m_viewXml, so whatever else that text contains
// survives and the member itself stays unchanged. If m_viewXml does not parse it is returned as it
// stands, without the current values.
std::wstring CRkViewPointData::ToXml() const {
    XmlDocument document;
    if (!document.loadXml(m_viewXml)) return m_viewXml;
    if (XmlElement view = document.selectSingleNode(L"/view")) {
        view.setAttribute(L"name", m_name);
        view.setAttribute(L"id", m_id);
        view.setAttribute(L"parentid", m_parentId);
        view.setAttribute(L"type", std::to_wstring(type));
    }
    for (const ViewField& field : kViewFields) {
        XmlElement element = document.selectSingleNode(std::wstring(L"/view/") + field.xmlName);
        if (!element) continue;
        switch (field.kind) {
        case ViewFieldKind::Integer: element.setAttribute(L"value", std::to_wstring(this->*field.integer)); break;
        case ViewFieldKind::Double:
        // IntegerRead fields are written with their fraction; only reading cuts it off.
        case ViewFieldKind::IntegerRead: element.setAttribute(L"value", shortestDoubleText(this->*field.real)); break;
        case ViewFieldKind::Point:
            for (int axis = 0; axis < 3; ++axis)
                element.setAttribute(kAxisNames[axis], shortestDoubleText((this->*field.point)[axis]));
            break;
        case ViewFieldKind::Vector:
            for (int axis = 0; axis < 3; ++axis)
                element.setAttribute(kAxisNames[axis], shortestDoubleText((this->*field.vector)[axis]));
            break;
        }
    }
    return document.xml();
}

// The "ID" member is the condition for taking anything: if it is absent, or neither an integer nor
// a string, the record stays untouched. The parent id and type are not part of this format and
// keep their values.
void CRkViewPointData::ReadJsonFile(const std::filesystem::path& file) {
    Json::Value root;
    if (!ParseJsonFile(file, root)) return;
    const Json::Value* id = JsonMember(root, "ID");
    if (!id) return;
    // jsoncpp keeps signed and unsigned integers as separate types, so both are tested. The widest
    // accessors are used because the narrow ones fail on an id beyond 32 bits.
    if (id->type() == Json::intValue) {
        m_id = std::to_wstring(id->asLargestInt());
    } else if (id->type() == Json::uintValue) {
        m_id = std::to_wstring(id->asLargestUInt());
    } else if (id->isString()) {
        m_id = AnsiToWideString(JsonString(id));
    } else {
        return;
    }
    m_name = AnsiToWideString(JsonString(JsonMember(root, "Name")));
    RkGePoint workingPoint;
    RkGeVector workingVector;
    for (const ViewField& field : kViewFields) {
        // Unlike the XML reader, this loop does not skip a missing member: a number field is
        // overwritten with what the helper makes of no value, and a point or vector field receives
        // the scratch value left by the field before it.
        const Json::Value* member = JsonMember(root, jsonNameOf(field).c_str());
        switch (field.kind) {
        case ViewFieldKind::Integer: this->*field.integer = JsonTruth(member); break;
        case ViewFieldKind::Double:
        case ViewFieldKind::IntegerRead: this->*field.real = JsonNumber(member); break;
        case ViewFieldKind::Point:
            readJsonTriple(member, workingPoint);
            this->*field.point = workingPoint;
            break;
        case ViewFieldKind::Vector:
            readJsonTriple(member, workingVector);
            this->*field.vector = workingVector;
            break;
        }
    }
}

// Strings enter the tree as ANSI bytes because the finished text is decoded as ANSI in one go at
// the end; a UTF-8 string put in here would be decoded with the wrong encoding.
std::wstring CRkViewPointData::ToJson() const {
    Json::Value root(Json::objectValue);
    root["ID"] = WideToAnsiString(m_id);
    root["Name"] = WideToAnsiString(m_name);
    for (const ViewField& field : kViewFields) {
        switch (field.kind) {
        case ViewFieldKind::Integer: root[jsonNameOf(field)] = this->*field.integer; break;
        case ViewFieldKind::Double:
        case ViewFieldKind::IntegerRead: root[jsonNameOf(field)] = this->*field.real; break;
        case ViewFieldKind::Point: {
            const RkGePoint& p = this->*field.point;
            root[jsonNameOf(field)] = jsonTriple(p.x, p.y, p.z);
            break;
        }
        case ViewFieldKind::Vector: {
            const RkGeVector& v = this->*field.vector;
            root[jsonNameOf(field)] = jsonTriple(v.x, v.y, v.z);
            break;
        }
        }
    }
    return AnsiToWideString(StyledJsonText(root));
}

// Of the record only Org is used, as the camera position; the direction, extents and sections are
// not carried over, and the remaining members are fixed zeros or empty strings.
std::wstring CRkViewPointData::ToExchangeJson() const {
    const Json::Value zero(0);
    Json::Value root(Json::objectValue);
    root["cameraPosition"] = jsonXyz(Org.x, Org.y, Org.z);
    Json::Value rotation(Json::objectValue);
    rotation["_x"] = zero;
    rotation["_y"] = zero;
    rotation["_z"] = zero;
    rotation["_order"] = "XYZ";
    root["cameraRotation"] = rotation;
    root["controlPostion"] = jsonXyz(zero, zero, zero);
    root["selectedElements"] = "";
    root["hiddenElements"] = "";
    root["isolatedElements"] = "";
    root["commentsPosition"] = jsonXyz(zero, zero, zero);
    root["commentsDescription"] = "";
    root["commentsid"] = "";
    return AnsiToWideString(StyledJsonText(root));
}

// Overwrites the camera values only; id, name, parent and type stay. Just the width and height of
// the projection are kept, not its offset: left -2 and right 6 give Hext 8, which CameraToApply
// turns into -4 to 4.
void CRkViewPointData::CaptureView(const ViewCamera& view, const std::optional<ViewModelBox>& box) {
    Org = view.eye;
    Udir = view.up;
    // Vdir points from the target back to the eye, against the line of sight, and keeps its
    // length. CameraToApply relies on this direction when it moves the eye and places the target.
    const RkGeVector toEye = view.eye - view.target;
    Vdir.set(toEye.x, toEye.y, toEye.z);
    Hext = view.projection.right - view.projection.left;
    Vext = view.projection.top - view.projection.bottom;
    Nd = view.projection.zNear;
    Fd = view.projection.zFar;
    Pers = view.perspective ? 1 : 0;
    // Without a box, or with one whose corners coincide, the section values already in the record
    // are left alone.
    if (box && !box->minimum.isEqualTo(box->maximum)) {
        Secmin = box->minimum;
        Secmax = box->maximum;
        Secorg.set((box->minimum.x + box->maximum.x) / 2, (box->minimum.y + box->maximum.y) / 2,
                   (box->minimum.z + box->maximum.z) / 2);
    }
}

namespace {

bool isFinitePoint(const RkGePoint& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool isFiniteVector(const RkGeVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Whether the camera can be set on a view: every value finite and the
// projection not singular (a frustum without width, height or depth, or a
// perspective one whose near plane lies at the eye, makes a projection
// matrix with infinite entries).
bool isUsableCamera(const ViewCamera& camera) {
    const ViewProjection& p = camera.projection;
    // Finiteness has to be tested first: a NaN compares unequal to everything, so the equality
    // tests that follow would let it through.
    for (double value : {p.left, p.right, p.bottom, p.top, p.zNear, p.zFar})
        if (!std::isfinite(value)) return false;
    if (p.left == p.right || p.bottom == p.top || p.zNear == p.zFar) return false;
    if (camera.perspective && p.zNear == 0.0) return false;
    // The eye and target can coincide although they are set one unit apart: at a coordinate of
    // 1e17 neighbouring doubles lie 16 apart, so subtracting 1 changes nothing.
    return isFinitePoint(camera.eye) && isFinitePoint(camera.target) && isFiniteVector(camera.up) &&
           !camera.eye.isEqualTo(camera.target);
}

}  // namespace

// Answers no camera for a type other than 0 or for values that define no view. Org, Vdir and Udir
// are checked up front; bad extents and plane distances are caught at the end by isUsableCamera.
std::optional<ViewCamera> CRkViewPointData::CameraToApply() const {
    if (type != 0) return std::nullopt;
    // A damaged or foreign viewpoint (a coordinate written as nan or inf, or
    // too large for a double) must never reach the view: its camera would
    // show nothing and every later view command would start from it.
    if (!isFinitePoint(Org) || !isFinitePoint(Vdir) || !isFiniteVector(Udir)) return std::nullopt;
    RkGeVector direction = Vdir.asVector();
    // Must come before normalize, since a zero vector has no direction to scale to length 1.
    if (direction.isZeroLength() || Udir.isZeroLength()) return std::nullopt;
    direction.normalize();
    // An up vector along the line of sight leaves the view's roll undefined.
    RkGeVector up = Udir;
    // With both vectors at unit length the cross product depends on the angle alone, so a very
    // short or very long Udir does not sway the test. Udir (0, 0, 2) with direction (0, 0, 1)
    // gives zero and no camera. The camera itself receives the unscaled Udir.
    up.normalize();
    if (direction.crossProduct(up).isZeroLength()) return std::nullopt;
    ViewCamera camera;
    camera.eye = Org;
    camera.up = Udir;
    camera.perspective = Pers != 0;
    double zNear = Nd;
    double zFar = Fd;
    if (Pers == 0) {
        // The tangent of 22.5 radians is about 0.5578. With Hext 100 and Vext 60 the distance is
        // 50 / 0.5578, about 89.6.
        const double distance = std::max(Hext, Vext) * 0.5 / std::tan(kParallelViewAngle);
        const double shift = std::fabs(distance - Nd);
        // Either branch moves the eye by distance - Nd along `direction`, which leaves the near
        // plane where the stored Nd put it. With distance 89.6 and Nd 10 the eye backs off by
        // 79.6. A camera made this way and captured again has Nd equal to the distance, so its eye
        // no longer moves.
        camera.eye = distance > Nd ? camera.eye + direction * shift : camera.eye - direction * shift;
        zNear = distance;
        zFar = kParallelFarDistance;
    }
    camera.projection = {-Hext / 2, Hext / 2, -Vext / 2, Vext / 2, zNear, zFar};
    // Only the direction to the target matters here, so it is set one unit in front of the eye;
    // this has to follow the shift above, which moves the eye.
    camera.target = camera.eye - direction * 1.0;
    if (!isUsableCamera(camera)) return std::nullopt;
    return camera;
}

// Goes through the text of ToXml, so the element appended is the same as the one written for a
// single view. When that text does not parse or has no view root, the result is an empty element
// and `parent` is unchanged.
XmlElement AppendViewElement(XmlElement parent, const CRkViewPointData& record) {
    XmlDocument document;
    if (!document.loadXml(record.ToXml())) return {};
    const XmlElement view = document.selectSingleNode(L"/view");
    return view ? parent.appendCopy(view) : XmlElement();
}
