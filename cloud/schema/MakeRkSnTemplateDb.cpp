// Writes the template database of the cloud-data tables: every table and the
// task-work view, empty. The build runs it to make Template/RkStratahub.db.
//
//   MakeRkSnTemplateDb <output file>

#include "cloud/schema/RkSnSchema.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output database file>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path output(argv[1]);
    std::error_code error;
    if (output.has_parent_path()) {
        std::filesystem::create_directories(output.parent_path(), error);
        if (error) {
            std::fprintf(stderr, "cannot create %s: %s\n", output.parent_path().c_str(), error.message().c_str());
            return 1;
        }
    }
    std::string reason;
    if (!createRkSnDatabase(output.string(), &reason)) {
        std::fprintf(stderr, "%s\n", reason.c_str());
        return 1;
    }
    return 0;
}
