// Meshes imported from CTM files and from building-model text exports in the
// program: entities made as the model-loading commands make them draw from
// their files where the files place them, a click picks each (its name in
// the properties pane), and the project saved and opened again brings back
// the same entities with the same geometry, drawn and picked as before.
#include "viewer/view/tests/InteractionTestSupport.h"

#include "modules/entities/HvSpCtm.h"
#include "modules/entities/HvSpRevit.h"
#include "viewer/common/TextRecords.h"
#include "viewer/panes/CPropertiesWnd.h"
#include "viewer/shell/CMainFrame.h"
#include "viewer/shell/CStrataviewApp.h"
#include "viewer/shell/CStrataviewDoc.h"
#include "viewer/shell/DockingPanes.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbDatabase.h"
#include "database/RkDbEntity.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/PropertyGrid.h"
#include "runtime/HvEdCommandLine.h"

#include <QComboBox>
#include <QTest>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using namespace ribbon_commands;
using Names = std::set<std::wstring>;

// A box's eight corners (x, y, z from `low` by the sizes) and its twelve
// triangles, outward, as corner numbers.
struct Box {
    osg::Vec3d low;
    osg::Vec3d size;
    osg::Vec3d corner(int i) const {
        return low + osg::Vec3d(i & 1 ? size.x() : 0, i & 2 ? size.y() : 0, i & 4 ? size.z() : 0);
    }
    static constexpr int kTriangles[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                                              {1, 3, 7}, {1, 7, 5}, {3, 2, 6}, {3, 6, 7}, {2, 0, 4}, {2, 4, 6}};
};

std::string numberText(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

// A building-model export in the grouped form: a comment line, a matrix that
// moves the box at the origin to `placedAt`, then its triangles, each after a
// normals line (read and not used); one triangle separated by commas.
std::string groupedExport(const Box& box, const osg::Vec3d& placedAt) {
    std::string text = "c element 4711\nte 0\n";
    text += "m 1 0 0 0\nm 0 1 0 0\nm 0 0 1 0\n";
    text += "m " + numberText(placedAt.x()) + " " + numberText(placedAt.y()) + " " + numberText(placedAt.z()) + " 1\n";
    for (int t = 0; t < 12; ++t) {
        text += "n 0 0 1 0 0 1 0 0 1\ntr";
        for (int k = 0; k < 3; ++k) {
            const osg::Vec3d c = box.corner(Box::kTriangles[t][k]);
            for (double v : {c.x(), c.y(), c.z()}) text += (t == 1 ? "," : " ") + numberText(v);
        }
        text += "\r\n";
    }
    return text;
}

// The export's indexed form: the box's corners as vertices, its triangles as
// faces of 1-based vertex numbers.
std::string indexedExport(const Box& box) {
    std::string text;
    for (int i = 0; i < 8; ++i) {
        const osg::Vec3d c = box.corner(i);
        text += "v " + numberText(c.x()) + " " + numberText(c.y()) + " " + numberText(c.z()) + "\n";
    }
    for (const auto& triangle : Box::kTriangles)
        text += "f " + std::to_string(triangle[0] + 1) + " " + std::to_string(triangle[1] + 1) + " " +
                std::to_string(triangle[2] + 1) + "\n";
    return text;
}

void writeText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

// What an imported-model entity holds, to compare before and after a save.
struct MeshArrays {
    std::string className;
    std::vector<double> points, normals, matrices;
    std::vector<int32_t> groups, faces;
    bool operator==(const MeshArrays&) const = default;
};

MeshArrays arraysOf(const DbObjectId& id) {
    MeshArrays arrays;
    RkDbObject* object = nullptr;
    if (hvdbOpenRkDbEntity(object, id, KtDb::kForRead, false) != Vand::eOk) return arrays;
    auto* mesh = dynamic_cast<HvSpModelMesh*>(object);
    if (mesh) {
        arrays.className = HvSpCtm::cast(object) ? "HvSpCtm" : HvSpRevit::cast(object) ? "HvSpRevit" : "?";
        const auto add = [](std::vector<double>& out, const KtArray<RkGePoint>& points) {
            for (int32_t i = 0; i < points.length(); ++i) out.insert(out.end(), {points[i].x, points[i].y, points[i].z});
        };
        add(arrays.points, mesh->PointArray());
        add(arrays.normals, mesh->NormalArray());
        for (int32_t i = 0; i < mesh->GroupSizes().length(); ++i) arrays.groups.push_back(mesh->GroupSizes()[i]);
        for (int32_t i = 0; i < mesh->FaceIndices().length(); ++i) arrays.faces.push_back(mesh->FaceIndices()[i]);
        for (int32_t i = 0; i < mesh->Matrices().length(); ++i) {
            const double* values = mesh->Matrices()[i];
            arrays.matrices.insert(arrays.matrices.end(), values, values + 16);
        }
    }
    object->close();
    return arrays;
}

class ImportedMeshesInView : public InteractionTest {
protected:
    // Adds the entity to the model as the model-loading commands do (the
    // path given, added, closed) and names it as the properties pane names
    // entities; the command stack's redraw after the command draws it.
    DbObjectId addMesh(HvSpModelMesh* entity, const fs::path& file, const std::wstring& name) {
        entity->SetModelInfo(platform::utf8ToWide(file.string()).c_str());
        HvDbDatabase* database = dbHostApplicationServices()->workingDatabase();
        EXPECT_EQ(database->addKtDbEntity(entity), Vand::eOk);
        const DbObjectId id = entity->objectId();
        entity->close();
        EXPECT_TRUE(SetEntityXDataText(id, L"名称", name));
        return id;
    }

    // The names the properties pane shows: its combo box's and its "名称" row's.
    Names propertyNames() {
        CPropertiesWnd& pane = *frame().dockingPanes()->PropertiesPane();
        Names names;
        for (int i = 0; i < pane.Combo().count(); ++i) names.insert(pane.Combo().itemText(i).toStdWString());
        if (const platform::ui::PropertyGridProperty* row = pane.Grid().findItemByName(QStringLiteral("名称")))
            names.insert(row->value().toString().toStdWString());
        return names;
    }

    // From above, in the pick mode, a click at each point picks the entity of
    // that name alone, which the properties pane then shows; a second click
    // takes it out of the selection again.
    void expectClicksPick(const std::map<std::wstring, osg::Vec3d>& points) {
        lookFrom(kLookFromTop);
        run(kPickMode);
        for (const auto& [name, point] : points) {
            SCOPED_TRACE(platform::wideToUtf8(name));
            const QPoint at = pixelOf(point);
            ASSERT_TRUE(view().rect().contains(at)) << at.x() << "," << at.y();
            ASSERT_TRUE(selectedNames().empty());
            click(at);
            EXPECT_EQ(selectedNames(), Names{name});
            EXPECT_TRUE(waitFor([&] { return propertyNames() == Names{name}; }));
            click(at);
            EXPECT_TRUE(selectedNames().empty());
        }
    }

    // The entity's extents are the box between the two points, to a
    // thousandth (the CTM mesh is kept to 1/1024 of a unit).
    void expectExtents(const DbObjectId& id, const osg::Vec3d& low, const osg::Vec3d& high) {
        const RkDbExtents extents = extentsOf(id);
        const RkGePoint min = extents.minPoint(), max = extents.maxPoint();
        EXPECT_NEAR(min.x, low.x(), 1e-3);
        EXPECT_NEAR(min.y, low.y(), 1e-3);
        EXPECT_NEAR(min.z, low.z(), 1e-3);
        EXPECT_NEAR(max.x, high.x(), 1e-3);
        EXPECT_NEAR(max.y, high.y(), 1e-3);
        EXPECT_NEAR(max.z, high.z(), 1e-3);
    }
};

TEST_F(ImportedMeshesInView, MeshesFromTheirFilesShowWhereTheFilesPlaceThemArePickedAndComeBackWithTheProject) {
    // The program's module list brings the classes of the imported meshes,
    // or a project holding them would open without them.
    ASSERT_NE(HvSpCtm::desc(), nullptr);
    ASSERT_NE(HvSpRevit::desc(), nullptr);

    // A new project; the save question that a model with entities brings
    // is answered 否 (the build's sample stays as it is).
    dialogs->queueAnswer(platform::IDNO);
    QTest::keyClick(&frame(), Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(messageBoxes().size(), 1u);
    ASSERT_EQ(messageBoxes()[0].result, platform::IDNO);
    HvDbObjectIdArray none;
    hvedDbGet(none);
    ASSERT_TRUE(none.isEmpty());

    // The pyramid of the MG2 mesh (written from the format's description,
    // with normals and maps) stands over (100..110, 200..206), 4 high; the
    // grouped export's box is placed by its matrix at (150, 200, 0); the
    // indexed export's box stands where its vertices say.
    const char* data = std::getenv("STRATA_MODELPARTS_TEST_DATA");
    ASSERT_NE(data, nullptr);
    const fs::path ctm = fs::path(data) / "pyramid_mg2_maps.ctm";
    ASSERT_TRUE(fs::exists(ctm)) << ctm;
    const Box slab{{0, 0, 0}, {4, 4, 2}};
    const Box pier{{130, 190, 0}, {2, 3, 5}};
    writeText(folder / "Slab_77.txt", groupedExport(slab, {150, 200, 0}));
    writeText(folder / "Pier_78.txt", indexedExport(pier));
    const DbObjectId pyramid = addMesh(new HvSpCtm(), ctm, L"棱锥");
    const DbObjectId placed = addMesh(new HvSpRevit(), folder / "Slab_77.txt", L"楼板");
    const DbObjectId indexed = addMesh(new HvSpRevit(), folder / "Pier_78.txt", L"墩柱");
    hvedCommand(L"redrawall");

    expectExtents(pyramid, {100, 200, 0}, {110, 206, 4});
    expectExtents(placed, {150, 200, 0}, {154, 204, 2});
    expectExtents(indexed, {130, 190, 0}, {132, 193, 5});
    // A point of each top that nothing hides from above.
    const std::map<std::wstring, osg::Vec3d> tops = {
        {L"棱锥", {104, 203, 3.2}}, {L"楼板", {152, 202, 2}}, {L"墩柱", {131, 191.5, 5}}};
    expectClicksPick(tops);

    // The first drawing read the files into the entities' arrays.
    const MeshArrays pyramidArrays = arraysOf(pyramid);
    const MeshArrays placedArrays = arraysOf(placed);
    const MeshArrays indexedArrays = arraysOf(indexed);
    EXPECT_EQ(pyramidArrays.points.size(), 5u * 3);
    EXPECT_EQ(pyramidArrays.faces.size(), 6u * 3);
    EXPECT_EQ(placedArrays.groups, std::vector<int32_t>{36});
    ASSERT_EQ(placedArrays.matrices.size(), 16u);
    EXPECT_EQ(placedArrays.matrices[12], 150.0);
    EXPECT_EQ(placedArrays.matrices[13], 200.0);
    EXPECT_EQ(indexedArrays.points.size(), 8u * 3);
    EXPECT_EQ(indexedArrays.faces.size(), 12u * 3);

    // Saved under a name the user gives, a new project, the saved one opened.
    const fs::path project = folder / "imported.hvp";
    dialogs->clear();
    dialogs->queueFileName(platform::utf8ToWide(project.string()));
    QTest::keyClick(&frame(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(fs::exists(project));
    dialogs->clear();
    dialogs->queueAnswer(platform::IDNO);
    QTest::keyClick(&frame(), Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(messageBoxes().size(), 1u);
    ASSERT_EQ(messageBoxes()[0].result, platform::IDNO);
    dialogs->clear();
    dialogs->queueFileName(platform::utf8ToWide(project.string()));
    QTest::keyClick(&frame(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(messageBoxes().empty()) << platform::wideToUtf8(messageBoxes().front().text);
    ASSERT_EQ(app().document()->GetPathName(), platform::utf8ToWide(project.string()));

    // The same three entities, with the same arrays, drawn and picked where they were.
    HvDbObjectIdArray all;
    hvedDbGet(all);
    ASSERT_EQ(all.length(), 3);
    const DbObjectId pyramidAgain = entityNamed(L"棱锥");
    const DbObjectId placedAgain = entityNamed(L"楼板");
    const DbObjectId indexedAgain = entityNamed(L"墩柱");
    EXPECT_EQ(arraysOf(pyramidAgain), pyramidArrays);
    EXPECT_EQ(arraysOf(placedAgain), placedArrays);
    EXPECT_EQ(arraysOf(indexedAgain), indexedArrays);
    expectExtents(pyramidAgain, {100, 200, 0}, {110, 206, 4});
    expectExtents(placedAgain, {150, 200, 0}, {154, 204, 2});
    expectExtents(indexedAgain, {130, 190, 0}, {132, 193, 5});
    expectClicksPick(tops);
}

}  // namespace
