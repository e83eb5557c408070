// The property import applied to the drawing: the importer chosen by the
// path, colour, transparency, reflection, number and "ExAttribute" set on
// the entities the keys name.
#include "viewer/Plugin/PropertyImport/ImportEntityProperties.h"

#include "PropertyImportTestSupport.h"
#include "../../../common/tests/ViewerDocumentTest.h"
#include "platform/os/tests/TestFolder.h"

#include "database/HvDbCmColor.h"
#include "database/RkDbEntity.h"
#include "viewer/common/EntityGuidIndex.h"
#include "viewer/common/TextRecords.h"

#include <gtest/gtest.h>

namespace {

const std::wstring kFirst = L"11111111-AAAA-1111-1111-111111111111";
// Text exports name their elements by number.
const std::wstring kSecond = L"5002";
const std::wstring kThird = L"5003";

// What the import may change on an entity.
struct EntityLook {
    uint32_t colour;  // red in the lowest byte
    uint16_t transparency;
    uint16_t reflection;
    std::wstring number;
    std::wstring exAttribute;
    bool operator==(const EntityLook&) const = default;
};

std::ostream& operator<<(std::ostream& out, const EntityLook& look) {
    return out << std::hex << look.colour << std::dec << " t" << look.transparency << " r" << look.reflection;
}

class ImportEntityPropertiesTest : public ViewerDocumentTest {
protected:
    void SetUp() override {
        ViewerDocumentTest::SetUp();
        for (const std::wstring& guid : {kFirst, kSecond, kThird}) {
            ids.push_back(addTestBox(double(ids.size())));
            ASSERT_TRUE(SetEntityXDataText(ids.back(), kGuidApplication, guid));
        }
        EntityGuidIndex::Instance().Rebuild();
        initial = look(ids[0]);
    }
    void TearDown() override {
        EntityGuidIndex::Instance().ClearGuidMap();
        ViewerDocumentTest::TearDown();
    }
    static EntityLook look(const DbObjectId& id) {
        EntityLook result{};
        RkDbObject* object = nullptr;
        EXPECT_EQ(hvdbOpenRkDbEntity(object, id, KtDb::kForRead, false), Vand::eOk);
        if (RkDbEntity* entity = RkDbEntity::cast(object)) {
            const HvDbCmColor& colour = entity->color();
            result.colour = colour.red() | colour.green() << 8 | colour.blue() << 16;
            result.transparency = entity->transparency();
            result.reflection = entity->ReFlex();
        }
        if (object) object->close();
        GetEntityXDataText(id, L"编号", result.number);
        GetEntityXDataText(id, L"ExAttribute", result.exAttribute);
        return result;
    }

    std::vector<DbObjectId> ids;
    EntityLook initial{};
};

TEST_F(ImportEntityPropertiesTest, EntriesChangeTheEntitiesTheyName) {
    const std::wstring full =
        L"<NodeInfo Color=\"10,20,30\" Transparency=\"40\" BH=\"K1\" Shininess=\"50\" Smoothness=\"1\" Glow=\"9\"/>";
    const std::wstring black = L"<NodeInfo Color=\"0,0,0\" Shininess=\"70\" Smoothness=\"0\" Transparency=\"0\"/>";
    const std::wstring broken = L"<NodeInfo Color=\"1,2,3\"";
    ApplyImportedProperties({{kFirst, full},
                             {kSecond, black},
                             {kThird, broken},
                             {L"99999999-AAAA-9999-9999-999999999999", full}});
    EXPECT_EQ(look(ids[0]), (EntityLook{0x1E140A, 40, 50, L"K1", full}));
    // "0,0,0" keeps the colour; no smoothness: no reflection; transparency 0 is not set.
    EXPECT_EQ(look(ids[1]), (EntityLook{initial.colour, initial.transparency, initial.reflection, L"", black}));
    // A document that does not parse changes nothing.
    EXPECT_EQ(look(ids[2]), (EntityLook{initial.colour, initial.transparency, initial.reflection, L"", L""}));
}

TEST_F(ImportEntityPropertiesTest, ThePathChoosesTheImporter) {
    TestFolder folder;
    const std::wstring exportText = L"NodeInfo  Name=Wall  Id=" + kSecond + L"  Type=5\r\n  P: Mark 桩号 K9\r\n";
    // ".txt" is tested before ".db": this folder goes to the text importer.
    std::filesystem::create_directories(folder / "a.db.txt");
    WriteGbkFile(folder / "a.db.txt" / "wall.txt", exportText);
    EXPECT_EQ(ImportEntityProperties(WidePath(folder / "a.db.txt")), 0);
    EXPECT_EQ(look(ids[1]).number, L"K9");

    // A folder without ".txt" in its name is read by the text importer too.
    std::filesystem::create_directories(folder / "plain");
    WriteGbkFile(folder / "plain" / "wall.txt", L"NodeInfo  Name=Wall  Id=" + kThird + L"  Type=5\r\n  P: Mark 桩号 K7\r\n");
    ImportEntityProperties(WidePath(folder / "plain"));
    EXPECT_EQ(look(ids[2]).number, L"K7");

    // A package database names its elements by ElementID.
    WritePropertyDatabase(folder / "ElementProperty.db", {{kFirst, L"常规", L"桩号", L"K3"}});
    ImportEntityProperties(WidePath(folder / "ElementProperty.db"));
    EXPECT_NE(look(ids[0]).exAttribute.find(L"K3"), std::wstring::npos);

    // Any other path does nothing.
    writeTestFile(folder / "other.bin", "NodeInfo");
    EXPECT_EQ(ImportEntityProperties(WidePath(folder / "other.bin")), 0);
}

}  // namespace
