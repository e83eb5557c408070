// Writes the viewer's sample project: WriteSampleProject <file.hvp>. Run by
// the build; the program folder's module list gives it the shape entities.
// An argument that starts with "-" is taken for an option (there are none):
// it gives the usage, not a project file of that name.
#include "viewer/samples/SampleProject.h"

#include "viewer/common/FileUtilities.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbAppName.h"
#include "database/HvDbDatabase.h"
#include "database/HvRxClient.h"
#include "platform/os/Folders.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char* argv[]) {
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: WriteSampleProject <file.hvp>\n");
        return 2;
    }
    const std::filesystem::path target = std::filesystem::absolute(argv[1]);
    std::error_code error;
    std::filesystem::create_directories(target.parent_path(), error);
    // The viewer's module list, which holds the shape entities.
    getHvRxClient()->setProgramPath(platform::programFolder() / "Strataview");
    hvInitialize(nullptr);
    // Without documents the application names of extended data need a field of their own.
    static wchar_t applicationName[kHvDbAppNameLength] = {};
    hvdbSetAppNameField(applicationName);
    HvDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    int status = 1;
    if (!db || !addSampleProject(db)) {
        std::fprintf(stderr, "WriteSampleProject: the sample's entities could not be made\n");
    } else if (db->saveAs(TextOfPath(target).c_str()) != Vand::eOk) {
        std::fprintf(stderr, "WriteSampleProject: %s cannot be written\n", target.string().c_str());
    } else {
        status = 0;
    }
    hvdbSetAppNameField(nullptr);
    hvUninitialize();
    return status;
}
