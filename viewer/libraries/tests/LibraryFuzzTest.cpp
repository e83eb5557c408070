// Seeded damaged copies of the material library and of the type-code
// catalogue (members given other kinds of values, markup put in, bits
// flipped, texts cut short) opened through their dialogs: every material and
// every tree entry is clicked and renamed, and OK is pressed. A library that
// does not parse is never written over; one that parses is written back as a
// library that parses again. Nothing throws out of a dialog.

#include "viewer/libraries/CrkBimAttributeDLG.h"
#include "viewer/libraries/CrkBimTypeDLG.h"
#include "viewer/libraries/LibraryJsonFile.h"
#include "viewer/libraries/tests/LibraryTestSupport.h"

#include "platform/os/tests/FuzzBytes.h"
#include "platform/os/tests/FuzzRounds.h"
#include "platform/ui/PropertyGrid.h"

#include <QListWidget>
#include <QTreeWidget>

#include <functional>
#include <random>

using namespace platform;
using namespace platform::ui;

namespace {

std::string soundMaterialLibrary() {
    const auto material = [](const std::string& id, const std::wstring& name, const std::string& colour,
                             const std::string& picture) {
        return "\"" + id + "\" : { \"ID\" : \"" + id + "\", \"" + gbk(L"名称") + "\" : \"" + gbk(name) + "\", \"" +
               gbk(L"颜色") + "\" : \"" + colour + "\", \"" + gbk(L"贴图") + "\" : \"" + picture + "\", \"x\" : [1, 2] }";
    };
    return "// " + gbk(L"材质库") + "\n{\n" + material("A", L"砖", "255,0,0", "") + ",\n" +
           material("B", L"石", "1, 2 ,3", "") + ",\n" + material("C", L"木", "", "") + "\n}\n";
}

std::string soundTypeCatalogue() {
    const std::string name = "\"" + gbk(L"名称") + "\"";
    const std::string material = "\"" + gbk(L"材质") + "\"";
    return "{\n\"01\" : { " + name + " : \"" + gbk(L"建筑") + "\", \"0101\" : { " + name + " : \"" + gbk(L"墙") +
           "\", \"010101\" : { \"ID\" : \"010101\", " + material + " : \"M1\" } } },\n"
           "\"U1\" : { \"ID\" : \"U1\", " + name + " : \"" + gbk(L"我的") + "\", \"IsOperator\" : true, \"U2\" : { "
           "\"ID\" : \"U2\", " + name + " : \"" + gbk(L"组") + "\", \"IsOperator\" : true, \"U4\" : { \"ID\" : \"U4\", " +
           name + " : \"" + gbk(L"项") + "\", \"IsOperator\" : true, " + material + " : \"\" } } }\n}\n";
}

// Values and markup that a damaged or foreign library holds where a text or
// an object was.
constexpr const char* kValues[] = {"\"\"", "{}", "[]", "0", "-1", "1e400", "null", "true", "\"x\"", "[{}]", "{\"ID\":1}"};
constexpr const char* kMarkup[] = {"{", "}", "[", "]", ",", ":", "\"", "//", "/*", "\\", "\"k\" : 5,", "null,"};

std::string damagedLibrary(const std::string& sound, std::mt19937& random) {
    return damagedMarkup(sound, kValues, kMarkup, ":[,", ",}]", 8, random);
}

class LibraryFuzzTest : public LibraryTest {
protected:
    // Presses OK; a dialog that stays open (its library could not be
    // written) is cancelled, the question answered yes.
    void closeWithOk(QDialog& dialog) {
        clickItem(dialog, IDOK);
        if (dialog.isVisible()) {
            prompts->queueAnswer(IDYES);
            clickItem(dialog, IDCANCEL);
        }
    }

    // The judgement of one damaged copy after its dialog closed: an unparsed
    // library stays as it was, a parsed one is still a library.
    void expectWrittenSoundOrKept(const std::filesystem::path& file, const std::string& bytes, bool parsed,
                                  const std::string& what) {
        if (!parsed) {
            EXPECT_EQ(readTestFile(file), bytes) << what;
            return;
        }
        const LibraryJsonFile reread(file.wstring());
        EXPECT_EQ(reread.state(), LibraryJsonFile::State::Loaded) << what;
    }
};

void clickAndRename(PropertyGrid& grid) {
    if (PropertyGridProperty* name = grid.findItemByName(QStringLiteral("名称")))
        grid.commitEdit(*name, QStringLiteral("新"));
}

void walkTree(QTreeWidgetItem* item, const std::function<void(QTreeWidgetItem*)>& visit) {
    visit(item);
    for (int i = 0; i < item->childCount(); ++i) walkTree(item->child(i), visit);
}

}  // namespace

TEST_F(LibraryFuzzTest, DamagedMaterialLibrariesAreEditedAndWrittenOrKeptWhole) {
    const std::string sound = soundMaterialLibrary();
    std::mt19937 random(fuzzSeed(0x11B5u));
    int parsedCopies = 0;
    const int rounds = fuzzRounds(60);
    for (int round = 0; round < rounds; ++round) {
        const std::string bytes = damagedLibrary(sound, random);
        const std::string what = "round " + std::to_string(round) + ":\n" + bytes;
        writeTestFile(materialFile(), bytes);
        bool parsed = false;
        auto dialog = std::make_unique<CrkBimAttributeDLG>(0);
        dialogs->queueAction([&](QDialog& shown) {
            auto& d = static_cast<CrkBimAttributeDLG&>(shown);
            parsed = d.GetLibrary().state() == LibraryJsonFile::State::Loaded;
            for (int index = 0; index <= d.list()->count(); ++index) {
                d.OnListClick(index);
                clickAndRename(*d.grid());
            }
            closeWithOk(shown);
        });
        dialog->doModal();
        parsedCopies += parsed ? 1 : 0;
        expectWrittenSoundOrKept(materialFile(), bytes, parsed, what);
        if (HasFailure()) return;
    }
    // Both kinds of copies are among the rounds. About one copy in ten
    // still parses: another seed's sixty rounds may hold only a few.
    EXPECT_GT(parsedCopies, 0);
    EXPECT_LT(parsedCopies, rounds);
}

TEST_F(LibraryFuzzTest, DamagedTypeCataloguesAreEditedAndWrittenOrKeptWhole) {
    const std::string sound = soundTypeCatalogue();
    std::mt19937 random(fuzzSeed(0x7C47u));
    int parsedCopies = 0;
    const int rounds = fuzzRounds(60);
    for (int round = 0; round < rounds; ++round) {
        const std::string bytes = damagedLibrary(sound, random);
        const std::string what = "round " + std::to_string(round) + ":\n" + bytes;
        writeTestFile(typeFile(), bytes);
        bool parsed = false;
        auto dialog = std::make_unique<CrkBimTypeDLG>(false);
        dialogs->queueAction([&](QDialog& shown) {
            auto& d = static_cast<CrkBimTypeDLG&>(shown);
            parsed = d.GetCatalogue().state() == LibraryJsonFile::State::Loaded;
            d.OnTreeClick(nullptr);
            for (int i = 0; i < d.tree()->topLevelItemCount(); ++i) {
                walkTree(d.tree()->topLevelItem(i), [&d](QTreeWidgetItem* item) {
                    d.OnTreeClick(item);
                    clickAndRename(*d.grid());
                });
            }
            closeWithOk(shown);
        });
        dialog->doModal();
        parsedCopies += parsed ? 1 : 0;
        expectWrittenSoundOrKept(typeFile(), bytes, parsed, what);
        if (HasFailure()) return;
    }
    EXPECT_GT(parsedCopies, 0);
    EXPECT_LT(parsedCopies, rounds);
}
