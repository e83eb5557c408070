#pragma once

// One saved viewpoint or viewpoint folder: the camera of the 3-D view (eye
// point, viewing and up directions, projection and its extents), a box around
// the model when it was saved, a name and the record's place in the viewpoint
// tree. The record has four outside forms:
//   - the view XML, a `view` element with 23 empty child elements; the
//     viewpoint exchange XML nests the `view` elements of all records into
//     kViewpointExchangeXml;
//   - the viewpoint JSON (a package's camera files);
//   - the exchange JSON, which carries only the camera position;
//   - the camera of the graphics view: CaptureView takes a record from it and
//     CameraToApply says what applying the record sets on it. The viewpoint
//     pane hands these values to and from the view.
// Texts are wide in memory; the JSON forms hold GBK bytes.

#include "geometry/RkGePoint.h"
#include "geometry/RkGeVector.h"
#include "platform/os/XmlDocument.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The exchange XML that holds no viewpoint; the `view` elements of a drawing
// go into its element "/exchange/viewpoints".
inline constexpr std::wstring_view kViewpointExchangeXml =
    L"<?xml version='1.0' encoding='UTF-8'?><exchange><viewpoints/></exchange>";
inline constexpr std::wstring_view kViewpointExchangeListPath = L"/exchange/viewpoints";

// The text every new record holds and ToXml fills in.
extern const std::wstring_view kViewXmlTemplate;

// The projection of a graphics view: the frustum's sides at the near plane
// and the near and far distances.
struct ViewProjection {
    double left = 0.0, right = 0.0, bottom = 0.0, top = 0.0, zNear = 0.0, zFar = 0.0;
};

// The camera of a graphics view as a viewpoint reads or sets it.
struct ViewCamera {
    RkGePoint eye;
    RkGePoint target;
    RkGeVector up;
    ViewProjection projection;
    bool perspective = true;
};

// The common extents of a drawing's entities.
struct ViewModelBox {
    RkGePoint minimum;
    RkGePoint maximum;
};

class CRkViewPointData {
public:
    // A new record: a new GUID id, name "default", every number 0 but Scale
    // 1.0, every point and vector (0, 0, 0), no parent, type 0, the template
    // as its view XML.
    CRkViewPointData();
    // A new record as above, then ReadViewXml of `viewXml`; the record's own
    // view XML stays the template.
    explicit CRkViewPointData(std::wstring_view viewXml);

    const std::wstring& GetId() const { return m_id; }
    const std::wstring& GetName() const { return m_name; }
    const std::wstring& GetParentId() const { return m_parentId; }
    void SetId(std::wstring id) { m_id = std::move(id); }
    void SetName(std::wstring name) { m_name = std::move(name); }
    void SetParentId(std::wstring parentId) { m_parentId = std::move(parentId); }
    void SetSecydir(const RkGeVector& value) { Secydir = value; }
    void SetSeczdir(const RkGeVector& value) { Seczdir = value; }

    // Fills the fields from a view XML text. A text that does not parse
    // changes nothing; a missing attribute or element leaves its fields. The
    // points share one working point and the vectors one working vector, so a
    // missing coordinate takes the one the previous point (vector) gave.
    // Integers read as atoi does, doubles as atof; Td, Roff and Uoff are read
    // as integers.
    void ReadViewXml(std::wstring_view text);
    // The view XML of the record: the record's view XML with the fields set
    // on it, or that text unchanged when it does not parse. Doubles are
    // written in their shortest form that reads back to the same value.
    std::wstring ToXml() const;

    // Fills the fields from a viewpoint JSON file. Nothing changes when the
    // file cannot be read or does not parse, or when its "ID" is neither an
    // integer (taken as its decimal text) nor a string. A missing name reads
    // as empty, missing numbers as 0; a missing or short array keeps the coordinates the previous array
    // gave the shared working point (vector).
    void ReadJsonFile(const std::filesystem::path& file);
    // The viewpoint JSON of the record, styled, as wide text.
    std::wstring ToJson() const;
    // The exchange JSON of the record, styled, as wide text; it differs from
    // record to record only in "cameraPosition".
    std::wstring ToExchangeJson() const;

    // Takes the camera from `view`: Org = eye, Vdir = eye - target, Udir =
    // up, the extents and distances of the projection and the perspective
    // flag. When `box` is given and its corners differ, it becomes Secmin,
    // Secmax and its centre Secorg. No other field changes.
    void CaptureView(const ViewCamera& view, const std::optional<ViewModelBox>& box);
    // The camera that applying the record sets on the view (its projection
    // first, then eye, target and up), or nothing for a folder and for a
    // record whose Vdir or Udir is too short to give a direction, whose up
    // lies along its direction, whose values are not all finite or whose
    // projection would be singular (no width, height or depth, or a
    // perspective near plane at the eye). A parallel
    // record (Pers 0) moves the eye along Vdir to the distance max(Hext,
    // Vext) / 2 / tan(22.5), which becomes the near distance, with far 10000.
    std::optional<ViewCamera> CameraToApply() const;

    int32_t Pers = 0;
    double Fd = 0.0;
    double Nd = 0.0;
    double Td = 0.0;
    double Roff = 0.0;
    double Uoff = 0.0;
    double Hext = 0.0;
    double Vext = 0.0;
    RkGePoint Org;
    RkGePoint Vdir;
    RkGeVector Udir;
    RkGeVector Rdir;
    double Scale = 1.0;
    int32_t Crpatv = 0;
    int32_t Crpvbl = 0;
    RkGePoint Crpmin;
    RkGePoint Crpmax;
    RkGePoint Secmin;
    RkGePoint Secmax;
    RkGePoint Secorg;
    RkGeVector Secxdir;
    RkGeVector Secydir;
    RkGeVector Seczdir;
    // 0 viewpoint, 1 folder.
    int32_t type = 0;

private:
    std::wstring m_id;
    std::wstring m_name;
    std::wstring m_parentId;
    std::wstring m_viewXml;
};

// Appends the `view` element of `record` (its ToXml) as the last child of
// `parent` and answers it; null, and nothing appended, when the record's
// view XML does not parse.
platform::XmlElement AppendViewElement(platform::XmlElement parent, const CRkViewPointData& record);
