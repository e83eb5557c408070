/*
 * Exercises command registration, the running of command lines and the reading of their arguments.
 * A test adds commands to named groups on the stack taken from the registry, runs a line through
 * hvedCommand, and then looks at what the command left behind. Command functions take no
 * parameters and return nothing, so they report through globals: gRuns, gArguments and gIntReads,
 * or the per-thread tEchoed. These outlive a test and must be emptied before a run is judged.
 * Reactors added to the editor show the order of start and end notices around each command.
 */
#include "TyperegTestSupport.h"

#include "runtime/HvEdCommandLine.h"
#include "runtime/HvEdCommandStack.h"
#include "runtime/HvEditor.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// What the test commands saw.
std::vector<std::wstring> gRuns;

void recordRun(const wchar_t* which) { gRuns.emplace_back(which); }
void runOpen() { recordRun(L"open"); }
void runSecondOpen() { recordRun(L"second open"); }
void runRedraw() { recordRun(L"redrawall"); }
void runZoom() { recordRun(L"zoom"); }

// Reads every argument with hvedGetString, noting each result.
std::vector<std::wstring> gArguments;
void runReadStrings() {
    // The loop needs both exits. A result other than 1 marks the last argument, as in "read a
    // b,c", where "c" comes with -1. After a trailing comma the last argument still gives 1, and
    // the next read leaves the pointer null.
    for (;;) {
        const wchar_t* value = nullptr;
        int result = hvedGetString(0, 0, value);
        if (!value) break;
        gArguments.push_back(std::wstring(value) + L"|" + std::to_wstring(result));
        if (result != 1) break;
    }
}

// The arguments that the echo command reads, on the thread that runs it.
thread_local std::wstring tEchoed;
void runEcho() {
    // The same thread runs this command many times, so without the clear each run would add to the
    // text of the run before.
    tEchoed.clear();
    for (;;) {
        const wchar_t* value = nullptr;
        const int result = hvedGetString(0, 0, value);
        if (!value) break;
        tEchoed += value;
        tEchoed += L";";
        if (result != 1) break;
    }
}

// A command that runs another command line from inside itself.
void runNested() {
    recordRun(L"nested");
    // This inner line has no arguments, so it also wipes those of the outer line;
    // ArgumentsBelongToTheLatestCommandLine relies on that.
    hvedCommand(L"zoom");
}

// Records the notifications it hears.
class RecordingReactor : public HvRxEventReactor {
public:
    // The vector is borrowed and belongs to the test. Two reactors may share one, which puts their
    // notices into a single sequence.
    explicit RecordingReactor(std::vector<std::wstring>* heard) : mHeard(heard) {}
    void commandWillStart(const wchar_t* line) override { mHeard->push_back(std::wstring(L"start ") + line); }
    void commandEnded(const wchar_t* line) override { mHeard->push_back(std::wstring(L"end ") + line); }

private:
    std::vector<std::wstring>* mHeard;
};

class CommandStackTest : public RegistryTest {
protected:
    void SetUp() override {
        // The base class comes first because the lookups below need a filled registry.
        RegistryTest::SetUp();
        gRuns.clear();
        gArguments.clear();
        stack = HvEdCommandStack::cast(registry()->at(L"CAD_REGISTERED_COMMANDS"));
        editor = HvEditor::cast(registry()->at(L"HvEditor"));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use both
        // pointers without checking them.
        ASSERT_NE(stack, nullptr);
        ASSERT_NE(editor, nullptr);
    }

    Vand::ErrorStatus add(const wchar_t* group, const wchar_t* global, const wchar_t* local, int flags,
                          HvEdCommandFunction function) {
        // The fixed values are a null context, code -1, null data and no request for the created
        // command. A test that needs any of these calls addCommand itself.
        return stack->addCommand(group, global, local, flags, function, nullptr, -1, nullptr, nullptr);
    }

    HvEdCommandStack* stack = nullptr;
    HvEditor* editor = nullptr;
};

}  // namespace

TEST_F(CommandStackTest, AddCommandChecksNameLengthAndDuplicatesPerGroup) {
    // Thirty characters is the longest name accepted. The limit holds for the global and the local
    // name alike, and one character more gives 3, as does a null global name.
    const std::wstring name30(30, L'a');
    const std::wstring name31(31, L'b');
    EXPECT_EQ(add(L"G1", name30.c_str(), L"x30", 1, runOpen), 0);
    EXPECT_EQ(add(L"G1", name31.c_str(), L"x31", 1, runOpen), 3);
    EXPECT_EQ(add(L"G1", L"G_OK", name31.c_str(), 1, runOpen), 3);
    EXPECT_EQ(add(L"G1", nullptr, L"n", 1, runOpen), 3);

    HvEdCommand* command = nullptr;
    EXPECT_EQ(stack->addCommand(L"G1", L"G_OPEN", L"open", 5, runOpen, nullptr, -1, this, &command), 0);
    ASSERT_NE(command, nullptr);
    EXPECT_STREQ(command->globalName(), L"G_OPEN");
    EXPECT_STREQ(command->localName(), L"open");
    EXPECT_STREQ(command->groupName(), L"G1");
    EXPECT_EQ(command->flags(), 5);
    EXPECT_EQ(command->code(), -1);
    EXPECT_EQ(command->data(), this);
    EXPECT_EQ(command->context(), nullptr);
    EXPECT_EQ(command->function(), &runOpen);
    // The mark is kept as bit 0x200 of the flags: 5 becomes 0x205, and clearing it brings back 5
    // with the other bits untouched.
    command->setMarked(true);
    EXPECT_EQ(command->flags(), 0x205);
    command->setMarked(false);
    EXPECT_EQ(command->flags(), 5);

    // Duplicates within one group, without regard to case; a new group is fine.
    EXPECT_EQ(add(L"G1", L"G_OTHER", L"OPEN", 1, runSecondOpen), 23);
    // Either name is enough for a clash. Here the global name is taken and the local one is new;
    // in the call before it was the other way round.
    EXPECT_EQ(add(L"G1", L"g_open", L"other", 1, runSecondOpen), 23);
    EXPECT_EQ(add(L"G2", L"G2_OPEN", L"open", 1, runSecondOpen), 0);
    // The group created first wins the lookup.
    EXPECT_EQ(stack->lookupLocal(L"open"), command);
    // With true the name is looked for among the global names, with false among the local ones,
    // where "G_OPEN" does not occur.
    EXPECT_EQ(stack->lookup(L"G_OPEN", true), command);
    EXPECT_EQ(stack->lookup(L"G_OPEN", false), nullptr);
    EXPECT_STREQ(stack->lookupGlobal(L"g2_open")->groupName(), L"G2");

    HvRxDictionary* globals = nullptr;
    HvRxDictionary* locals = nullptr;
    // The result tells whether a group was created. "g1" finds G1 in spite of its case, and the
    // dictionaries are handed out in both cases.
    EXPECT_FALSE(stack->findOrAddGroup(L"g1", globals, locals));
    EXPECT_EQ(locals->at(L"open"), command);
    EXPECT_TRUE(stack->findOrAddGroup(L"G3", globals, locals));
    EXPECT_EQ(locals->count(), 0);

    // Once G1 is gone, "open" resolves to the command in G2 that it had hidden. Removing a group
    // that does not exist also returns 0.
    EXPECT_EQ(stack->removeGroup(L"G1"), 0);
    EXPECT_STREQ(stack->lookupLocal(L"open")->groupName(), L"G2");
    EXPECT_EQ(stack->removeGroup(L"absent"), 0);
}

TEST_F(CommandStackTest, CommandLinesRunByLocalNameFirst) {
    add(L"G1", L"OPER_ZOOM", L"zoomNow", 1, runZoom);
    add(L"G2", L"open", L"G2_LOCAL", 1, runSecondOpen);  // a global name "open"
    add(L"G3", L"G3_OPEN", L"open", 1, runOpen);         // a local name "open"
    // A command without a function can be added, but a line that names it gives -5001, just like
    // an unknown name.
    add(L"G1", L"NO_FUNCTION", L"nofunction", 1, nullptr);

    // The result is 5100 when a command ran, -5001 when none could be run, and 0 for a null or
    // empty line. A null `ran` means that no command may have reported.
    struct Case {
        const wchar_t* line;
        int result;
        const wchar_t* ran;
    };
    const Case cases[] = {
        {nullptr, 0, nullptr},
        {L"", 0, nullptr},
        {L"open", 5100, L"open"},          // the local name beats the other command's global name
        {L"OPER_ZOOM", 5100, L"zoom"},     // global name
        {L"_zoomnow 1,2", 5100, L"zoom"},  // one leading "_" skipped, case ignored
        {L".G2_LOCAL", 5100, L"second open"},
        {L"__zoomNow", -5001, nullptr},  // only one leading character is skipped
        {L"zoomNow\t1", -5001, nullptr},  // a tab does not end the name
        {L"unknown", -5001, nullptr},
        {L"nofunction", -5001, nullptr},
        {L" open", -5001, nullptr},
    };
    for (const Case& c : cases) {
        // The null line needs its own text, because building a std::wstring from a null pointer is
        // undefined.
        SCOPED_TRACE(c.line ? std::wstring(c.line) : std::wstring(L"(null)"));
        gRuns.clear();
        EXPECT_EQ(hvedCommand(c.line), c.result);
        if (c.ran) {
            EXPECT_EQ(gRuns, std::vector<std::wstring>{c.ran});
        } else {
            EXPECT_TRUE(gRuns.empty());
        }
    }

    // Names of 50 characters or more match nothing.
    std::wstring longLine(50, L'z');
    EXPECT_EQ(hvedCommand(longLine.c_str()), -5001);
}

TEST_F(CommandStackTest, MissingStackGivesMinus5001) {
    add(L"G1", L"OPEN", L"open", 1, runOpen);
    // The registry hands the removed stack back instead of deleting it, so the same object, with
    // its commands, can be put in again below.
    HvRxObject* removed = registry()->remove(L"CAD_REGISTERED_COMMANDS");
    EXPECT_EQ(hvedCommand(L"open"), -5001);
    registry()->atPut(L"CAD_REGISTERED_COMMANDS", removed);
    EXPECT_EQ(hvedCommand(L"open"), 5100);
}

TEST_F(CommandStackTest, ReactorsHearTheCommandAndTheRedrawThatFlag4Adds) {
    std::vector<std::wstring> heard;
    auto* first = new RecordingReactor(&heard);
    auto* second = new RecordingReactor(&heard);
    editor->addReactor(first);
    editor->addReactor(second);
    // Flags 5 are 1 plus 4, and the 4 makes "redrawall" run after the command. The redraw command
    // itself has flags 1, so it does not ask for another redraw.
    add(L"G1", L"HVSDK_OPEN", L"open", 5, runOpen);
    add(L"G1", L"HVSDK_REDRAWALL", L"redrawall", 1, runRedraw);

    // Reactors hear the line as it was typed, with its "_" and arguments. Both hear its end before
    // the redraw starts.
    EXPECT_EQ(hvedCommand(L"_open a,b"), 5100);
    EXPECT_EQ(gRuns, (std::vector<std::wstring>{L"open", L"redrawall"}));
    EXPECT_EQ(heard, (std::vector<std::wstring>{L"start _open a,b", L"start _open a,b", L"end _open a,b",
                                                L"end _open a,b", L"start redrawall", L"start redrawall",
                                                L"end redrawall", L"end redrawall"}));

    // A removed reactor hears nothing more; removing it twice does nothing.
    editor->removeReactor(first);
    editor->removeReactor(first);
    // A removed reactor is no longer the editor's to delete, so the test does it.
    delete first;
    heard.clear();
    EXPECT_EQ(hvedCommand(L"redrawall"), 5100);
    EXPECT_EQ(heard, (std::vector<std::wstring>{L"start redrawall", L"end redrawall"}));
    // `second` is deleted with the editor.
}

TEST_F(CommandStackTest, GetStringReadsCommaSeparatedArguments) {
    add(L"G1", L"READ", L"read", 1, runReadStrings);
    struct Case {
        std::wstring line;
        std::vector<std::wstring> arguments;
    };
    const std::wstring longArgument(500, L'x');
    // One space after the name is skipped and later spaces belong to the arguments. Runs of commas
    // yield no empty arguments: "read ,,a,,,b," gives "a" and "b", both with result 1 because a
    // comma follows each, and the third read finds nothing.
    const Case cases[] = {
        {L"read 1", {L"1|-1"}},
        {L"read a b,c", {L"a b|1", L"c|-1"}},
        {L"read ,,a,,,b,", {L"a|1", L"b|1"}},
        {L"read  spaced , kept ", {L" spaced |1", L" kept |-1"}},
        {L"read", {}},
        {L"read ", {}},
        // Arguments longer than 132 characters are read whole.
        {L"read " + longArgument + L",y", {longArgument + L"|1", L"y|-1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 40));
        gArguments.clear();
        ASSERT_EQ(hvedCommand(c.line.c_str()), 5100);
        EXPECT_EQ(gArguments, c.arguments);
    }
}

namespace {

// Both fields are needed, because result -1 stands for the last number of a line as well as for a
// read that failed; only a changed value tells them apart.
struct IntRead {
    int result;
    int value;  // the variable after the call (preset to -7)
};

std::vector<IntRead> gIntReads;
void runReadInts() {
    // Three reads are made whatever the results, to show what happens after the line is used up or
    // a read has failed.
    for (int i = 0; i < 3; ++i) {
        int value = -7;
        int result = hvedGetInt(0, value);
        gIntReads.push_back({result, value});
    }
}

}  // namespace

TEST_F(CommandStackTest, GetIntReadsUnsignedDecimalArguments) {
    add(L"G1", L"INTS", L"ints", 1, runReadInts);
    struct Case {
        const wchar_t* line;
        std::vector<std::pair<int, int>> reads;  // (result, value) for three calls
    };
    // For "ints 10,,20" the reads give 10 with 1, then 20 with -1, then -1 with -7 left in place.
    // The largest number read is 2147483647. One more is unreadable, and an unreadable argument is
    // not stepped over, so the 3 behind it is never reached.
    const Case cases[] = {
        {L"ints 10,,20", {{1, 10}, {-1, 20}, {-1, -7}}},
        {L"ints -5", {{-1, -7}, {-1, -7}, {-1, -7}}},
        {L"ints 5,x,6", {{1, 5}, {-1, -7}, {-1, -7}}},  // "x" stops every later read
        {L"ints 1 ,2", {{-1, -7}, {-1, -7}, {-1, -7}}},
        {L"ints 007,2147483647", {{1, 7}, {-1, 2147483647}, {-1, -7}}},
        {L"ints 2147483648,3", {{-1, -7}, {-1, -7}, {-1, -7}}},  // too large: unreadable
        {L"ints 99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999",
         {{-1, -7}, {-1, -7}, {-1, -7}}},
        {L"ints", {{-1, -7}, {-1, -7}, {-1, -7}}},
        {L"ints ,,,", {{-1, -7}, {-1, -7}, {-1, -7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.line).substr(0, 40));
        gIntReads.clear();
        ASSERT_EQ(hvedCommand(c.line), 5100);
        ASSERT_EQ(gIntReads.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(gIntReads[i].result, c.reads[i].first) << "read " << i;
            EXPECT_EQ(gIntReads[i].value, c.reads[i].second) << "read " << i;
        }
    }
}

// A second thread runs command lines while the first does (the time axis's
// playback thread runs "redrawall" while the user works): each command reads
// the arguments of its own thread's line.
TEST_F(CommandStackTest, CommandLinesOnTwoThreadsKeepTheirOwnArguments) {
    add(L"G1", L"ECHO", L"echo", 1, runEcho);
    // Many runs make it likely that the two threads really overlap; a few could pass by chance.
    constexpr int kRuns = 20000;
    auto runLines = [](const wchar_t* line, const wchar_t* expected) {
        int wrong = 0;
        for (int i = 0; i < kRuns; ++i) {
            // tEchoed is thread-local, so this compares the text echoed on the calling thread,
            // never that of the other one.
            if (hvedCommand(line) != 5100 || tEchoed != expected) ++wrong;
        }
        return wrong;
    };
    // Starting at -1 makes the last check fail unless the thread has stored its count.
    int otherWrong = -1;
    std::thread other([&] { otherWrong = runLines(L"echo first,second,third", L"first;second;third;"); });
    const int wrong = runLines(L"echo 12345678901234567890,x", L"12345678901234567890;x;");
    // The join must come before otherWrong is read, since the other thread writes it.
    other.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(otherWrong, 0);
}

TEST_F(CommandStackTest, ArgumentsBelongToTheLatestCommandLine) {
    add(L"G1", L"READ", L"read", 1, runReadStrings);
    add(L"G1", L"NESTED", L"nested", 1, runNested);
    add(L"G1", L"OPER_ZOOM", L"zoom", 1, runZoom);

    // A line without arguments empties the arguments of the line before.
    ASSERT_EQ(hvedCommand(L"zoom 1,2,3"), 5100);
    ASSERT_EQ(hvedCommand(L"read"), 5100);
    EXPECT_TRUE(gArguments.empty());

    // A command line run from inside a command replaces them for the rest of its run.
    ASSERT_EQ(hvedCommand(L"nested 4,5"), 5100);
    EXPECT_EQ(gRuns, (std::vector<std::wstring>{L"zoom", L"nested", L"zoom"}));
    const wchar_t* value = nullptr;
    // The inner "zoom" had no arguments, so "4,5" is gone even after the outer command has
    // returned.
    EXPECT_EQ(hvedGetString(0, 0, value), -1);
    EXPECT_EQ(value, nullptr);
}
