// A stand-in for the download library of the update check: BasicDownload
// copies "<update area>/<remote path>" (backslashes as folders) to the local
// path, the update area being $STRATA_UPDATE_AREA, and logs each call as
// "<server>:<port>|<remote path>" in "<update area>/downloads.log".

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

extern "C" __attribute__((visibility("default"))) int BasicDownload(const char* server, int port,
                                                                    const char* remotePath, const char* localPath) {
    const char* area = std::getenv("STRATA_UPDATE_AREA");
    if (!area || !server || !remotePath || !localPath) return -1;
    std::ofstream(std::filesystem::path(area) / "downloads.log", std::ios::app)
        << server << ":" << port << "|" << remotePath << "\n";
    std::string relative = remotePath;
    for (char& c : relative)
        if (c == '\\') c = '/';
    std::error_code ec;
    std::filesystem::copy_file(std::filesystem::path(area) / relative, localPath,
                               std::filesystem::copy_options::overwrite_existing, ec);
    return ec ? 1 : 0;
}
