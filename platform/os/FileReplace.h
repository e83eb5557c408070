#pragma once

#include "platform/os/PlatformOsExport.h"

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace platform {

// The step that puts a finished file in place of the one a save replaces.
//
// A file that no one may write (none of its write bits set) is one the user
// made read-only to keep it: it is neither overwritten nor replaced, as the
// system the program was made for refuses both. The mode bits are read rather
// than asked through access(), which answers yes to everything for root.
//
// A replacement keeps the security of the file it replaces: it takes that
// file's permission bits, and its group where the process may set it, so a
// private file stays private and a group's shared file stays the group's. A
// file that did not exist before keeps the mode its temporary file was made
// with: the mode the umask leaves of 0666, as any newly made file, or 0600 for
// one that holds a secret (NewFile).

// A save through a symbolic link (a file kept in a shared folder and linked
// from the user's folder) writes the file the link names: the chain of links
// is followed to its end, the replacement is made in that file's folder and
// renamed over it, and the links stay links.

// The file a save of `target` writes: `target` itself when it is no link,
// else the end of its chain of links (for a dangling link, the missing file
// it names). False with errno ELOOP when the chain loops or is too long, or
// errno of a link that cannot be read.
PLATFORM_OS_API bool resolveSaveTarget(const std::filesystem::path& target, std::filesystem::path& resolved);

// True when `file` names an existing file (a link is followed) that has none
// of its write bits set.
PLATFORM_OS_API bool isReadOnlyFile(const std::filesystem::path& file);

// What a replacing save does when the target is a read-only file: a user's
// file is kept (Refuse); Replace is for the few files that the program must
// renew whatever their mode (an updater program it downloads).
enum class ReadOnlyTarget { Refuse, Replace };

// The mode a replacement being written gets when there is no file to take
// it from (see matchReplacedFile).
enum class NewFile {
    Umask,    // 0666 less the umask, as any newly made file
    Private,  // 0600: the file holds a secret (a login record, credentials)
};

// The mode bits a newly made file gets from the process's umask: 0666 less
// the umask.
PLATFORM_OS_API mode_t newFileMode();

// Gives the open file `fd` (a replacement being written) the permission bits
// and group of `target` when it exists, else the mode `newFile` names. False,
// with errno, when the mode cannot be set; a group the process may not give
// is left as it is.
PLATFORM_OS_API bool matchReplacedFile(int fd, const std::filesystem::path& target, NewFile newFile = NewFile::Umask);

// Makes the file a replacing save of `target` is written to: a new file of a
// name no one else uses, beside the file a save of `target` writes (see
// resolveSaveTarget), made exclusively and never through a link, private from
// its first moment and given the mode and group it will keep (as
// matchReplacedFile) before the caller writes a byte. Returns the open file
// (write only, close-on-exec) and sets `temporary` to its name; -1 with errno
// when it cannot be made, nothing then left behind. Its name starts with
// the resolved file's name (shortened when long), and ends with `suffix`
// when one is given.
PLATFORM_OS_API int createReplacement(const std::filesystem::path& target, std::filesystem::path& temporary,
                                      NewFile newFile = NewFile::Umask, const std::string& suffix = {});

// Copies the bytes of the regular file `source` into the open file `fd` (a
// replacement from createReplacement), which keeps its mode. False, with
// errno, when `source` cannot be read or `fd` written.
PLATFORM_OS_API bool copyFileInto(const std::filesystem::path& source, int fd);

// Renames `temporary` over `target`, after giving it the target's permission
// bits and group when the target exists; a new target keeps the temporary
// file's mode. A target that is a link is saved through: the file at the end
// of its chain is replaced and the link kept (ELOOP for a looping chain). The temporary file must be a regular file (EINVAL). When the
// target is a read-only file it is refused with errno EACCES, unless
// `readOnly` says Replace, and both files stay as they are; on any other
// failure errno tells the cause. The caller removes the temporary file after
// a failure.
PLATFORM_OS_API bool replaceFile(const std::filesystem::path& temporary, const std::filesystem::path& target,
                                 ReadOnlyTarget readOnly = ReadOnlyTarget::Refuse);

}  // namespace platform
