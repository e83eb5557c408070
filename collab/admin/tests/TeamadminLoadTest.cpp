// A host loads the administration library by its file name from the
// program's folder: the library starts and loads the user client beside it
// without a message. The library stays loaded until the program ends (the
// libraries it shares symbols with pin it), so its end runs at this test
// program's exit, which must end cleanly; the settings it writes then go to
// the configuration folder the test's environment names.

#include "platform/os/DynamicLibrary.h"
#include "platform/os/Folders.h"
#include "platform/os/Prompt.h"

#include <gtest/gtest.h>

namespace {

TEST(TeamadminLoad, LoadsBesideTheUserClientWithoutAMessage) {
    const auto responder = std::make_shared<platform::ScriptedPromptResponder>();
    platform::ScopedPromptSink sink(responder);
    std::string error;
    auto library = platform::DynamicLibrary::openFromFolder(platform::programFolder(),
                                                            std::string("Teamadmin") + platform::kModuleSuffix, &error);
    ASSERT_TRUE(library) << error;
    EXPECT_TRUE(responder->messageBoxes().empty());
}

}  // namespace
