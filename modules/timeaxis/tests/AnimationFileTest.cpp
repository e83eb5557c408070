/*
 * Tests saving and opening whole animations through HvSceneManager. buildSmallAnimation makes one
 * fixed animation and smallAnimationBytes spells out the file it must give, so a change of the
 * format shows up as a difference in bytes. From those bytes the tests derive cut and altered
 * files, which must be refused without changing the manager. The last test swaps in
 * AnimationLogSpy as system logger to check that failures are logged and that a failed save keeps
 * the older file.
 */
#include "TimeAxisTestSupport.h"

#include "modules/timeaxis/HvAction.h"
#include "modules/timeaxis/HvFrame.h"
#include "modules/timeaxis/HvSceneManager.h"
#include "modules/timeaxis/HvSingleFrame.h"
#include "modules/timeaxis/HvTimeAxis.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/FileSizeLimit.h"
#include "platform/os/tests/TestFolder.h"

#include "database/KtLogger.h"
#include "runtime/HvRxClass.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

// Stands in for the logging module's system logger: keeps the texts it is given.
class AnimationLogSpy : public KtLogger {
    HVRX_DECLARE_MEMBERS(AnimationLogSpy)

public:
    // The list is static because the class factory makes the logger objects, so the tests have no
    // instance to ask.
    static std::vector<std::wstring>& lines() {
        static std::vector<std::wstring> kept;
        return kept;
    }
    void subLog(int, const char*, int, const char*, const wchar_t* text) override { lines().push_back(text); }
    void subLog(int, const char*, int, const char*, const char* text) override {
        // Narrow texts are converted from GBK, so both overloads fill one list of wide texts.
        lines().push_back(platform::gbkToWide(text));
    }
};

HVRX_DEFINE_MEMBERS(AnimationLogSpy)

void AnimationLogSpy::rxInit() {
    // Registered under the name CLoggerWrapper with KtLogger as its parent, so the spy is made
    // where the system logger is asked for.
    hvrxRegisterClassRecord(&AnimationLogSpy::gpDesc, L"CLoggerWrapper", L"KtLogger", 0, 0, 0,
                            []() -> HvRxObject* { return new AnimationLogSpy(); }, nullptr, nullptr);
}

namespace {

class AnimationFileTest : public TimeAxisTest {
protected:
    std::wstring path(const char* name) const { return platform::utf8ToWide((mFolder / name).string()); }

    // One axis "Build" with one action "Piles": a crucial frame [0, 1] bound
    // to `entity`, a blank frame [2, 3] and a crucial frame [4, 5] never bound;
    // the entity is also the action's default object.
    void buildSmallAnimation(HvSceneManager& manager, const DbObjectId& entity) {
        auto* axis = new HvTimeAxis();
        axis->SetName(L"Build");
        manager.AddTimeAxis(axis);
        // The axis has to be current before an action is added, and the action before frames are
        // inserted, since those calls name no target and work on the current one.
        manager.SetCurrentTimeAxis(0);
        auto* action = new HvAction();
        action->SetName(L"Piles");
        manager.AddAction(action);
        manager.SetCurrentAction(0);
        manager.InsertCrucialFrame(1);
        // Visible, no wink, transparency 50. The entity's state at this moment goes into the bind
        // data, so it must be set up before this call.
        manager.BindFrameData(0, idArray({entity}), true, false, 50);
        manager.InsertBlankFrame(3);
        manager.InsertCrucialFrame(5);
        manager.BindDefaultID(idArray({entity}), 0);
    }

    // The bytes of that animation, the entity's state at binding being (7, no wink, visible).
    static std::string smallAnimationBytes(int32_t entityId) {
        RecordBytes b;
        // The header is a plain string ahead of the first record: a count of 19 units, which is 18
        // characters and the NUL, then the units.
        b.str(u"RKMUROVANTEX VER02");
        b.start(u"SceneManager").i32(1);
        b.start(u"TimeAxis").i32(1).flag(true).flag(false).str(u"Build").i32(1);
        b.start(u"Action").flag(true).flag(false).flag(true).str(u"Piles").i32(3);
        // The frame [0,1] has length 2, so two single-frame records follow.
        b.start(u"Frame").flag(true).i32(2).flag(false).flag(false).i32(0).i32(1);
        // Transparency 50, no wink, visible; of the two flags after these, the first single frame
        // sets the former and the last one the latter.
        b.start(u"SingleFrame").i32(50).flag(false).flag(true).flag(true).flag(false).flag(true);
        b.start(u"SingleFrame").i32(50).flag(false).flag(true).flag(false).flag(true).flag(true);
        // One bound entity with its state before the binding: transparency 7, no wink and visible.
        b.flag(true).i32(1).i32(entityId).i32(7).flag(false).flag(true);
        // The unbound frames [2,3] and [4,5] end with a false flag and have neither single frames
        // nor bind data.
        b.start(u"Frame").flag(false).i32(2).flag(false).flag(false).i32(2).i32(3).flag(false);
        b.start(u"Frame").flag(true).i32(2).flag(false).flag(false).i32(4).i32(5).flag(false);
        // The action's default objects close the record, as a count and the entity ids.
        b.i32(1).i32(entityId);
        return b.bytes();
    }

    TestFolder mFolder;
};

TEST_F(AnimationFileTest, SavingWritesTheHeaderAndTheRecordsOfTheAnimation) {
    const DbObjectId entity = addEntity({7, false, true});
    HvSceneManager manager;
    buildSmallAnimation(manager, entity);
    ASSERT_EQ(manager.Save(path("small.anim").c_str()), Vand::eOk);
    const std::string bytes = readTestFile(mFolder / "small.anim");
    // 0x13 is 19, the header's unit count as eight bytes with the lowest first.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x13\0\0\0\0\0\0\0", 8));
    EXPECT_EQ(bytes, smallAnimationBytes(entity.asIntId()));

    // A save replaces the whole file; one that cannot be written reports it.
    HvSceneManager empty;
    // Saving an empty manager over the file must leave only the header and a count of 0, with no
    // rest of the longer animation behind it.
    ASSERT_EQ(empty.Save(path("small.anim").c_str()), Vand::eOk);
    EXPECT_EQ(readTestFile(mFolder / "small.anim"),
              RecordBytes().str(u"RKMUROVANTEX VER02").start(u"SceneManager").i32(0).bytes());
    EXPECT_EQ(manager.Save(path("missing/folder.anim").c_str()), Vand::eCannotOpenFile);
    // Saving does not create the folders of its path.
    EXPECT_FALSE(fs::exists(mFolder / "missing"));
}

TEST_F(AnimationFileTest, OpeningAppendsTheSavedAnimationBoundToTheLiveEntities) {
    const DbObjectId entity = addEntity({7, false, true});
    HvSceneManager manager;
    buildSmallAnimation(manager, entity);
    ASSERT_EQ(manager.Save(path("a.anim").c_str()), Vand::eOk);

    HvSceneManager opened;
    NotificationSpy spy;
    opened.RegisterOb(&spy);
    HvTimeAxis* byDefault = opened.GetCurrentTimeAxis();
    ASSERT_EQ(opened.Open(path("a.anim").c_str()), Vand::eOk);
    // Opening adds axes without telling the observers.
    EXPECT_TRUE(spy.heard.empty());
    EXPECT_EQ(opened.GetCurrentTimeAxis(), byDefault) << "the selection stays";
    // Only the axis from the file is counted, although the manager already had a current axis
    // before.
    ASSERT_EQ(opened.GetTimeAxisSize(), 1);
    HvTimeAxis* axis = opened.GetTimeAxis(0);
    EXPECT_STREQ(axis->GetName(), L"Build");
    ASSERT_EQ(axis->GetSize(), 1);
    HvAction* action = axis->GetAction(0);
    EXPECT_STREQ(action->GetName(), L"Piles");
    ASSERT_EQ(action->GetSize(), 3);
    HvFrame* bound = action->GetFrameByIndex(0);
    ASSERT_NE(bound->GetBindData(), nullptr);
    EXPECT_EQ((*bound->GetBindData())[0].object.object(), entity.object());
    // The single frames share the bind data of their frame; the pointers themselves are compared.
    EXPECT_EQ(bound->GetSingle(1)->GetBindData(), bound->GetBindData());
    EXPECT_TRUE(action->GetFrameByIndex(1)->IsBlank());
    EXPECT_TRUE(action->GetFrameByIndex(2)->IsBlank());
    EXPECT_EQ(action->BindDefaultId()[0].object(), entity.object());

    // The opened animation plays on the entity and writes the same file.
    bound->ChangeState();
    // ChangeState applies the bound transparency of 50, and RecoverOriginState brings back the 7
    // that was stored in the file.
    EXPECT_EQ(stateOf(entity), (EntityState{50, false, true}));
    bound->RecoverOriginState();
    EXPECT_EQ(stateOf(entity), (EntityState{7, false, true}));
    ASSERT_EQ(opened.Save(path("b.anim").c_str()), Vand::eOk);
    // Opening and saving again must reproduce the first file byte for byte.
    EXPECT_EQ(readTestFile(mFolder / "b.anim"), readTestFile(mFolder / "a.anim"));

    // A second open appends again.
    ASSERT_EQ(opened.Open(path("a.anim").c_str()), Vand::eOk);
    EXPECT_EQ(opened.GetTimeAxisSize(), 2);
    // The spy is declared after the manager and so destroyed before it; it has to be unregistered
    // while it still exists.
    opened.RemoveOb(&spy);
}

TEST_F(AnimationFileTest, FilesThatAreNotAnimationsReadNothing) {
    const DbObjectId entity = addEntity({7, false, true});
    const std::string good = smallAnimationBytes(entity.asIntId());
    // The manager record starts behind the header string: 8 count bytes and 19 units of 2 bytes,
    // so its version is at offset 46.
    const size_t managerVersion = 8 + 19 * 2;
    struct Case {
        const char* name;
        std::string bytes;
        Vand::ErrorStatus expected;
    };
    // Gives a copy of the valid file with the one byte at the given offset replaced.
    auto changed = [&good](size_t at, char value) {
        std::string bytes = good;
        bytes[at] = value;
        return bytes;
    };
    // Offset 8 + 2 * 17 is the last header character, which turns VER02 into VER03. The action's
    // version lies 10 bytes before its type text, behind 2 version bytes and 8 count bytes. The
    // search text needs its length of 11 spelled out because it contains NULs.
    const Case cases[] = {
        {"one header character", changed(8 + 2 * 17, '3'), Vand::eBadFileHeader},
        {"lower-case header", changed(8, 'r'), Vand::eBadFileHeader},
        {"empty file", "", Vand::eBadFileHeader},
        {"manager record version 2", changed(managerVersion, 2), Vand::eNewerVersion},
        {"action record version 2", changed(good.find(std::string("A\0c\0t\0i\0o\0n", 11)) - 10, 2),
         Vand::eNewerVersion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeTestFile(mFolder / "x.anim", c.bytes);
        HvSceneManager manager;
        EXPECT_EQ(manager.Open(path("x.anim").c_str()), c.expected);
        // In the case of the action, the manager and axis records before it are valid, yet the
        // axis already read must not be kept.
        EXPECT_EQ(manager.GetTimeAxisSize(), 0);
    }
    HvSceneManager manager;
    EXPECT_EQ(manager.Open(path("absent.anim").c_str()), Vand::eCannotOpenFile);
    EXPECT_EQ(manager.Open(nullptr), Vand::eCannotOpenFile);
}

// Every truncated copy of the file and copies with each byte changed: a
// damaged file is refused as a whole, and nothing reads past its data.
TEST_F(AnimationFileTest, DamagedFilesLeaveTheManagerAsItWas) {
    const DbObjectId entity = addEntity({7, false, true});
    const std::string good = smallAnimationBytes(entity.asIntId());
    HvSceneManager manager;
    writeTestFile(mFolder / "good.anim", good);
    ASSERT_EQ(manager.Open(path("good.anim").c_str()), Vand::eOk);
    // One axis is loaded first, so that a refused file can be seen to leave existing content
    // alone.
    ASSERT_EQ(manager.GetTimeAxisSize(), 1);

    // Covers each cut from the empty file to the one that lacks only its last byte; none of them
    // may be accepted.
    for (size_t length = 0; length < good.size(); ++length) {
        writeTestFile(mFolder / "cut.anim", good.substr(0, length));
        EXPECT_NE(manager.Open(path("cut.anim").c_str()), Vand::eOk) << length;
        ASSERT_EQ(manager.GetTimeAxisSize(), 1) << length;
    }
    for (size_t at = 0; at < good.size(); ++at) {
        // The values try zero, one and the limits of a signed byte, so that counts become zero,
        // huge or negative depending on the byte they hit.
        for (unsigned char value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
            std::string bytes = good;
            // Writing the value that is already there would give the valid file again.
            if (static_cast<unsigned char>(bytes[at]) == value) continue;
            bytes[at] = static_cast<char>(value);
            writeTestFile(mFolder / "flipped.anim", bytes);
            // Taken anew for each file, because a change that still reads may append axes and the
            // number grows during the loop.
            const int before = manager.GetTimeAxisSize();
            // A change the format cannot tell (a flag, a name, a count of
            // axes) may still read; anything else reads nothing.
            if (manager.Open(path("flipped.anim").c_str()) != Vand::eOk)
                ASSERT_EQ(manager.GetTimeAxisSize(), before) << at << " " << int(value);
            else
                ASSERT_GE(manager.GetTimeAxisSize(), before) << at << " " << int(value);
        }
    }
}

TEST_F(AnimationFileTest, AFailedSaveKeepsTheOldFileAndFailuresAreLogged) {
    // Loggers made earlier are released first, so that the next one is made from the class
    // registered here.
    KtLogger::releaseLoggers();
    AnimationLogSpy::rxInit();
    // The static list outlives a single test and has to start empty.
    AnimationLogSpy::lines().clear();

    const DbObjectId entity = addEntity({7, false, true});
    HvSceneManager manager;
    buildSmallAnimation(manager, entity);
    const std::wstring kept = path("kept.anim");
    ASSERT_EQ(manager.Save(kept.c_str()), Vand::eOk);
    const std::string old = readTestFile(mFolder / "kept.anim");
    EXPECT_TRUE(AnimationLogSpy::lines().empty()) << "a save that works logs nothing";

    // The larger animation runs out of room half way through its write.
    manager.AddTimeAxis(new HvTimeAxis());
    {
        FileSizeLimit limit(old.size());
        ASSERT_TRUE(limit.set());
        EXPECT_EQ(manager.Save(kept.c_str()), Vand::eCannotOpenFile);
    }
    EXPECT_EQ(readTestFile(mFolder / "kept.anim"), old);
    std::vector<std::string> names;
    // Lists the whole folder, so anything the failed save left behind would show up next to
    // kept.anim.
    for (const fs::directory_entry& entry : fs::directory_iterator(mFolder.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"kept.anim"}) << "no temporary file is left";

    writeTestFile(mFolder / "other.anim", "not an animation");
    EXPECT_EQ(manager.Open(path("other.anim").c_str()), Vand::eBadFileHeader);
    // One line for each failure, in order: first the save, then the open. The save that worked has
    // added none.
    EXPECT_EQ(AnimationLogSpy::lines(), (std::vector<std::wstring>{L"animation file not saved " + kept + L": 44",
                                                                    L"animation file not read " + path("other.anim") +
                                                                        L": 37"}));

    // The spy objects are released before their class record is deleted, and the pointer is
    // cleared so that it does not refer to the deleted record.
    KtLogger::releaseLoggers();
    deleteHvRxClass(AnimationLogSpy::gpDesc);
    AnimationLogSpy::gpDesc = nullptr;
}

}  // namespace
