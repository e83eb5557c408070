/*
 * Runs ChooseExcelFile against a scripted prompt sink: one queued path and one cancelled question
 * go in, then the answers and the recorded request are checked.
 */
#include "viewer/Plugin/PropertyImport/ChooseExcelFile.h"

#include "platform/os/Prompt.h"

#include <gtest/gtest.h>

TEST(ChooseExcelFile, AsksForAWorkbookAndAnswersThePathOrNothing) {
    auto prompts = std::make_shared<platform::ScriptedPromptResponder>();
    platform::ScopedPromptSink sink(prompts);
    prompts->queueFileName(L"/data/管线.xlsx");
    // No value stands for a cancelled dialog.
    prompts->queueFileName(std::nullopt);

    EXPECT_EQ(ChooseExcelFile(), L"/data/管线.xlsx");
    EXPECT_EQ(ChooseExcelFile(), L"");

    const std::vector<platform::FileDialogRequest> requests = prompts->fileDialogs();
    // Must stop the test on failure, because requests[0] is read next.
    ASSERT_EQ(requests.size(), 2u);
    const platform::FileDialogRequest& request = requests[0];
    EXPECT_FALSE(request.save);
    EXPECT_EQ(request.filter, L"所有Excel文件 (*.xls;*.xlsx)|*.xls;*.xlsx|Excel Files (*.xls;*.xlsx)|*.xls; *.xlsx||");
    EXPECT_EQ(request.defaultExtension, L"dat");
    EXPECT_EQ(request.folder, L"");
}
