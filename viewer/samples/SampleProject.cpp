/*
 * Builds two kinds of sample drawing: a small excavation site and a plain grid of boxes. Shapes
 * are created, added to the database with a GUID and a name as extended data, and then listed in a
 * classification XML that groups them by class and refers to them by GUID. That XML is stored as
 * the "Construct" text record, so it has to be written after the entities have received their
 * GUIDs. For the site, the fixed list from sampleProjectEntities supplies names and groups,
 * matched to the shapes by position.
 */
#include "viewer/samples/SampleProject.h"

#include "viewer/common/FileUtilities.h"
#include "viewer/common/TextRecords.h"

#include "database/HvDbCmColor.h"
#include "database/HvDbDatabase.h"
#include "database/RkDbEntity.h"
#include "platform/os/XmlDocument.h"
#include "runtime/KtArray.h"
#include "shapes/HvSpBox.h"
#include "shapes/HvSpCylinder.h"
#include "shapes/HvSpTriMesh.h"

#include <cmath>
#include <map>

namespace {

// The site: 60 m by 40 m, centred on the origin; ground level about 0.
constexpr double kSiteX = 60.0;
constexpr double kSiteY = 40.0;
// Grid points, not cells: 31 points over 60 m and 21 over 40 m both give a spacing of 2 m.
constexpr int kGroundGridX = 31;
constexpr int kGroundGridY = 21;

// Elevations in metres. The bottom of each layer is the top of the next, so the strata stack
// without gaps.
struct StratumLayer {
    const wchar_t* name;
    double top;
    double bottom;
    uint8_t red, green, blue;
};

constexpr StratumLayer kStrata[] = {
    {L"素填土", -0.5, -3.0, 150, 110, 70},
    {L"粉质黏土", -3.0, -10.0, 200, 170, 110},
    {L"中风化砂岩", -10.0, -20.0, 130, 130, 140},
};

// The pit: 20 m by 12 m, 12 m deep, walls 0.8 m thick.
constexpr double kPitX = 20.0;
constexpr double kPitY = 12.0;
constexpr double kPitDepth = 12.0;
constexpr double kWallThickness = 0.8;

constexpr const wchar_t* kGroupGround = L"地表";
constexpr const wchar_t* kGroupStrata = L"地层";
constexpr const wchar_t* kGroupPit = L"基坑";
constexpr const wchar_t* kGroupBoreholes = L"钻孔";

// Stays between -0.3 and 0.9, so the surface lies above the uppermost stratum, whose top is at
// -0.5.
double groundHeight(double x, double y) { return 0.6 * std::sin(x / 9.0) * std::cos(y / 7.0) + 0.3; }

HvSpBox* makeSampleBox(double x, double y, double bottom, double lengthX, double lengthY, double height) {
    auto* box = new HvSpBox();
    // The z given to Center is the elevation of the base, not of the middle; callers pass the
    // bottom and a height. The new box belongs to the caller until a database accepts it.
    box->Center(RkGePoint(x, y, bottom));
    box->LengthX(lengthX);
    box->LengthY(lengthY);
    box->LengthZ(height);
    return box;
}

HvSpTriMesh* makeGroundSurface() {
    auto* surface = new HvSpTriMesh();
    KtArray<RkGePoint> points;
    // Points are stored row by row, so point (row, column) has the index row * 31 + column, which
    // the faces below rely on.
    for (int row = 0; row < kGroundGridY; ++row) {
        for (int column = 0; column < kGroundGridX; ++column) {
            const double x = -kSiteX / 2 + kSiteX * column / (kGroundGridX - 1);
            const double y = -kSiteY / 2 + kSiteY * row / (kGroundGridY - 1);
            points.append(RkGePoint(x, y, groundHeight(x, y)));
        }
    }
    surface->PointArray(points);
    KtArray<int> faces;
    for (int row = 0; row + 1 < kGroundGridY; ++row) {
        for (int column = 0; column + 1 < kGroundGridX; ++column) {
            const int corner = row * kGroundGridX + column;
            // Two triangles per cell, three indices each, both wound the same way. The first cell
            // gives 0, 1, 31 and 1, 32, 31.
            for (int index : {corner, corner + 1, corner + kGroundGridX, corner + 1, corner + kGroundGridX + 1,
                              corner + kGroundGridX})
                faces.append(index);
        }
    }
    surface->FaceIndexArray(faces);
    return surface;
}

// One entity with its texts, added to the database; its GUID, or empty.
std::wstring addNamedEntity(HvDbDatabase* db, RkDbEntity* entity, const std::wstring& name, HvDbCmColor colour,
                            uint16_t transparency) {
    entity->setColor(colour);
    entity->setTransparency(transparency);
    if (db->addKtDbEntity(entity) != Vand::eOk) {
        // A refused entity is still owned here and has to be deleted. Once added it belongs to the
        // database and is only closed.
        delete entity;
        return {};
    }
    // Extended data names its application in the entity's database.
    const std::wstring guid = NewGuidText();
    if (AppendXDataText(entity, L"ID", guid) != 1 || AppendXDataText(entity, L"名称", name) != 1) {
        // An empty result does not mean the entity is absent: at this point it stays in the
        // database, without its full set of texts.
        entity->close();
        return {};
    }
    entity->close();
    return guid;
}

// The classification record's elements: the project node, a node per group
// (class) and an item per entity, each with the attributes the class tree
// reads and writes.
struct ClassificationNode {
    platform::XmlElement element;
    // Same value as the element's ID attribute, kept so that children can write it as their
    // ParentID.
    std::wstring id;
};

ClassificationNode newClassificationProject(platform::XmlDocument& document, const std::wstring& name) {
    document.loadXml(L"<?xml version=\"1.0\" encoding=\"utf-8\"?><Project/>");
    // The project is the root and the one node without a ParentID.
    ClassificationNode project{document.selectSingleNode(L"/Project"), NewGuidText()};
    project.element.setAttribute(L"ID", project.id);
    project.element.setAttribute(L"Type", L"Node");
    project.element.setAttribute(L"Number", L"");
    project.element.setAttribute(L"Name", name);
    project.element.setAttribute(L"IsHide", L"0");
    project.element.setAttribute(L"ExAttribute", L"");
    return project;
}

ClassificationNode appendClassificationNode(ClassificationNode& parent, const std::wstring& name) {
    ClassificationNode node{parent.element.appendElement(L"Node"), NewGuidText()};
    node.element.setAttribute(L"ID", node.id);
    node.element.setAttribute(L"Type", L"Node");
    node.element.setAttribute(L"Number", L"");
    node.element.setAttribute(L"Name", name);
    node.element.setAttribute(L"IsHide", L"0");
    node.element.setAttribute(L"ExAttribute", L"");
    node.element.setAttribute(L"ParentID", parent.id);
    return node;
}

void appendClassificationItem(ClassificationNode& node, const std::wstring& guid, const std::wstring& name) {
    platform::XmlElement item = node.element.appendElement(L"Item");
    item.setAttribute(L"ID", guid);
    item.setAttribute(L"Type", L"Entity");
    item.setAttribute(L"Name", name);
    item.setAttribute(L"Number", L"");
    item.setAttribute(L"TypeCode", L"");
    item.setAttribute(L"ExAttribute", L"");
    item.setAttribute(L"ParentID", node.id);
}

// The classification record: a project node with one node per group and
// one item per entity.
std::wstring sampleClassificationXml(const std::vector<std::pair<std::wstring, std::wstring>>& guidsAndNames) {
    platform::XmlDocument document;
    ClassificationNode project = newClassificationProject(document, L"示例基坑工程");
    std::map<std::wstring, ClassificationNode> groups;
    const auto& entities = sampleProjectEntities();
    // Entities and GUIDs are paired by position, up to the end of the shorter list.
    for (size_t i = 0; i < entities.size() && i < guidsAndNames.size(); ++i) {
        // Looked up before emplacing, because building the argument already appends a node to the
        // XML; each group must get exactly one. Nodes follow the first appearance of their group
        // in the entity list, not the sorted order of the map.
        auto found = groups.find(entities[i].group);
        if (found == groups.end())
            found = groups.emplace(entities[i].group, appendClassificationNode(project, entities[i].group)).first;
        appendClassificationItem(found->second, guidsAndNames[i].first, guidsAndNames[i].second);
    }
    return document.xml();
}

struct SampleBorehole {
    const wchar_t* name;
    double x, y;
};

// All six lie inside the site but outside the pit, which reaches only 10 m and 6 m from the
// centre.
constexpr SampleBorehole kBoreholes[] = {
    {L"钻孔ZK1", -22, -14}, {L"钻孔ZK2", 0, -15}, {L"钻孔ZK3", 22, -14},
    {L"钻孔ZK4", -22, 14},  {L"钻孔ZK5", 0, 15},  {L"钻孔ZK6", 22, 14},
};

}  // namespace

const std::vector<SampleProjectEntity>& sampleProjectEntities() {
    // Built once on first use. The order is a contract with addSampleProject, which creates its
    // shapes in the same sequence: ground, 3 strata, 4 walls, 6 boreholes, 14 in all. A change in
    // one place needs the same change in the other.
    static const std::vector<SampleProjectEntity> entities = [] {
        std::vector<SampleProjectEntity> list;
        list.push_back({L"地表面", kGroupGround});
        for (const StratumLayer& layer : kStrata) list.push_back({layer.name, kGroupStrata});
        for (const wchar_t* wall : {L"基坑北墙", L"基坑南墙", L"基坑东墙", L"基坑西墙"}) list.push_back({wall, kGroupPit});
        for (const SampleBorehole& hole : kBoreholes) list.push_back({hole.name, kGroupBoreholes});
        return list;
    }();
    return entities;
}

bool addSampleProject(HvDbDatabase* db) {
    if (!db) return false;
    const auto& entities = sampleProjectEntities();
    // Three parallel lists: every shape needs its colour and transparency pushed at the same
    // position.
    std::vector<RkDbEntity*> made;
    std::vector<HvDbCmColor> colours;
    std::vector<uint16_t> transparencies;
    made.push_back(makeGroundSurface());
    colours.push_back(HvDbCmColor(110, 160, 80));
    transparencies.push_back(30);
    for (const StratumLayer& layer : kStrata) {
        made.push_back(makeSampleBox(0, 0, layer.bottom, kSiteX, kSiteY, layer.top - layer.bottom));
        colours.push_back(HvDbCmColor(layer.red, layer.green, layer.blue));
        transparencies.push_back(60);
    }
    // From -12 m the walls rise 13 m to +1 m, just above the highest ground of 0.9 m.
    const double wallHeight = kPitDepth + 1.0;
    const double bottom = -kPitDepth;
    // Walls are centred on the pit's edges in the order north, south, east, west, matching the
    // names. The added thickness, 20 + 0.8 = 20.8 m, makes them overlap at the corners instead of
    // leaving notches.
    made.push_back(makeSampleBox(0, kPitY / 2, bottom, kPitX + kWallThickness, kWallThickness, wallHeight));
    made.push_back(makeSampleBox(0, -kPitY / 2, bottom, kPitX + kWallThickness, kWallThickness, wallHeight));
    made.push_back(makeSampleBox(kPitX / 2, 0, bottom, kWallThickness, kPitY + kWallThickness, wallHeight));
    made.push_back(makeSampleBox(-kPitX / 2, 0, bottom, kWallThickness, kPitY + kWallThickness, wallHeight));
    for (int i = 0; i < 4; ++i) {
        colours.push_back(HvDbCmColor(190, 190, 185));
        transparencies.push_back(0);
    }
    for (const SampleBorehole& hole : kBoreholes) {
        auto* cylinder = new HvSpCylinder();
        // From -22 m up to 1.5 m: the boreholes pass through all strata, which end at -20 m, and
        // stick out of the ground.
        cylinder->Center(RkGePoint(hole.x, hole.y, -22.0));
        cylinder->Radius(0.6);
        cylinder->Height(23.5);
        made.push_back(cylinder);
        colours.push_back(HvDbCmColor(200, 40, 40));
        transparencies.push_back(0);
    }
    std::vector<std::pair<std::wstring, std::wstring>> guidsAndNames;
    bool complete = true;
    for (size_t i = 0; i < made.size(); ++i) {
        const std::wstring guid = addNamedEntity(db, made[i], entities[i].name, colours[i], transparencies[i]);
        // A failed entity does not stop the run. Its pair is still added with an empty GUID, so
        // later positions stay aligned, and the final result is false.
        if (guid.empty()) complete = false;
        guidsAndNames.emplace_back(guid, entities[i].name);
    }
    // The write stands first in the condition, so the record is stored even when an entity failed.
    return WriteXrecordText(sampleClassificationXml(guidsAndNames), kViewerDictionary, L"Construct") == 1 && complete;
}

bool addSampleBoxGrid(HvDbDatabase* db, int count, int classes) {
    if (!db) return false;
    // The smallest square that holds all boxes. For 10 boxes the side is 4, and box 9 lands in
    // column 1, row 2, at (2, 4). Boxes of size 1 at a spacing of 2 leave gaps of 1. With a count
    // of 0 the side is 0, but the loop that divides by it does not run.
    const int side = int(std::ceil(std::sqrt(double(count))));
    std::vector<std::pair<std::wstring, std::wstring>> guidsAndNames;
    for (int i = 0; i < count; ++i) {
        RkDbEntity* box = makeSampleBox((i % side) * 2.0, (i / side) * 2.0, 0, 1, 1, 1);
        const std::wstring name = L"方块" + std::to_wstring(i);
        const std::wstring guid = addNamedEntity(db, box, name, HvDbCmColor(80, 120, 200), 0);
        // Stops at the first failure; boxes added before it remain in the database.
        if (guid.empty()) return false;
        if (classes > 0) guidsAndNames.emplace_back(guid, name);
    }
    // Without classes no classification record is written.
    if (classes <= 0) return true;
    // Consecutive boxes share a class; the classes are as equal as they can be.
    platform::XmlDocument document;
    ClassificationNode project = newClassificationProject(document, L"方块工程");
    ClassificationNode node;
    int current = -1;
    for (int i = 0; i < count; ++i) {
        // Ten boxes in 3 classes give owners 0 for boxes 0 to 3, 1 for 4 to 6 and 2 for 7 to 9.
        // The product is taken in 64 bits so that large counts do not overflow. With more classes
        // than boxes some numbers are skipped: 2 boxes in 5 classes use 0 and 2.
        const int owner = int(int64_t(i) * classes / count);
        // The owner never decreases, so one comparison with the previous value is enough to open
        // each class node once.
        if (owner != current) {
            current = owner;
            node = appendClassificationNode(project, L"类" + std::to_wstring(owner));
        }
        appendClassificationItem(node, guidsAndNames[i].first, guidsAndNames[i].second);
    }
    return WriteXrecordText(document.xml(), kViewerDictionary, L"Construct") == 1;
}
