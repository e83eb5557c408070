/*
 * Loads a small test module from the program's own folder and calls its exports, then checks how
 * failures are reported. openFromFolder answers an object that owns the library, or null with an
 * error text, while the raw handle functions leave the closing to the caller. The module has to
 * lie beside the test program for these tests to run.
 */
#include "platform/os/DynamicLibrary.h"
#include "platform/os/Folders.h"

#include <gtest/gtest.h>

using platform::DynamicLibrary;

namespace {

const std::string kModule = std::string("PlatformOsTestModule") + platform::kModuleSuffix;

}  // namespace

TEST(DynamicLibrary, OpensModuleByNameFromProgramFolderAndCallsExport) {
    std::string error;
    auto library = DynamicLibrary::openFromFolder(platform::programFolder(), kModule, &error);
    ASSERT_NE(library, nullptr) << error;
    // The pointer leads into the module's code, so the library object must stay open while it is
    // used.
    auto answer = library->function<int (*)(int)>("platformTestModuleAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(20), 41);

    // The module's own folder is found from an address inside it.
    auto address = library->function<const void* (*)()>("platformTestModuleAddress")();
    EXPECT_EQ(platform::moduleFolderOf(address), platform::programFolder());
    EXPECT_EQ(platform::modulePathOf(address).filename(), kModule);
}

TEST(DynamicLibrary, MissingSymbolAnswersNullWithError) {
    auto library = DynamicLibrary::openFromFolder(platform::programFolder(), kModule);
    ASSERT_NE(library, nullptr);
    std::string error;
    EXPECT_EQ(library->symbol("noSuchFunction", &error), nullptr);
    EXPECT_NE(error.find("noSuchFunction"), std::string::npos) << error;
    library->close();
    // This symbol exists in the module, so the null answer comes from the closed library and not
    // from a wrong name.
    EXPECT_EQ(library->symbol("platformTestModuleAnswer"), nullptr);
}

TEST(DynamicLibrary, MissingFileGivesLoaderError) {
    std::string error;
    auto library = DynamicLibrary::openFromFolder(platform::programFolder(), "NoSuchModule.so", &error);
    EXPECT_EQ(library, nullptr);
    EXPECT_NE(error.find("NoSuchModule.so"), std::string::npos) << error;
}

TEST(DynamicLibrary, NameWithPathPartIsRefused) {
    // The names cover both kinds of slash, the two dot names, the empty name and an absolute path.
    // None of them may lead out of the given folder.
    const char* names[] = {"../PlatformOsTestModule.so", "bin/PlatformOsTestModule.so",
                           "sub\\PlatformOsTestModule.so", "..", ".", "", "/tmp/x.so"};
    for (const char* name : names) {
        std::string error;
        auto library = DynamicLibrary::openFromFolder(platform::programFolder(), name, &error);
        EXPECT_EQ(library, nullptr) << name;
        // The word "plain" belongs to the refusal of the name. It tells this case from a loader
        // error about a file that was not found.
        EXPECT_NE(error.find("plain"), std::string::npos) << name << ": " << error;
    }
}

TEST(DynamicLibrary, RawHandlesCountReferences) {
    auto path = platform::programFolder() / kModule;
    std::string error;
    void* first = platform::openLibraryHandle(path, &error);
    ASSERT_NE(first, nullptr) << error;
    void* second = platform::openLibraryHandle(path, &error);
    // Opening the same file again gives the same handle and raises its count to 2. The first close
    // brings it to 1, so the symbol below is still found, and each open needs a close of its own.
    EXPECT_EQ(first, second);
    EXPECT_TRUE(platform::closeLibraryHandle(second));
    EXPECT_NE(platform::librarySymbol(first, "platformTestModuleAnswer"), nullptr);
    EXPECT_TRUE(platform::closeLibraryHandle(first));
    EXPECT_FALSE(platform::closeLibraryHandle(nullptr, &error));
}
