#pragma once

#include <sys/types.h>

#include <filesystem>

namespace relay {

// A received file written into a temporary file beside its target and
// renamed over the target once it is complete: until Commit the target keeps
// what it held, and a transfer that fails leaves no half-written file. An
// object destroyed before Commit removes its temporary file.
class PartFile {
public:
    PartFile() = default;
    ~PartFile() { Discard(); }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    // Creates the temporary file (a new file of a name no one else uses,
    // ending in ".part") in the folder of the file the target names, with
    // the mode and group of a target that exists, else with the read and
    // write bits of `mode` under the process's mask. With `followLink` a
    // target that is a symbolic link is replaced where its chain of links
    // ends (for a dangling link, the missing file it names) and the link is
    // kept; without, it is refused. False when the target exists and is not
    // a regular file this process may write, or the temporary file cannot be
    // made.
    bool Open(const std::filesystem::path& target, bool followLink, mode_t mode);

    // The temporary file's descriptor, -1 when none is open.
    int Descriptor() const { return m_fd; }

    // Tells the object that its descriptor was closed elsewhere (by a write
    // helper that closes what it fails on); the temporary file is still
    // removed by Discard.
    void DescriptorClosed() { m_fd = -1; }

    // Closes the temporary file and renames it over the target: true on
    // success; false, with the temporary file removed, otherwise.
    bool Commit();

    // Closes and removes the temporary file; nothing when there is none.
    void Discard();

private:
    int m_fd = -1;
    std::filesystem::path m_target;
    std::filesystem::path m_temp;
};

}  // namespace relay
