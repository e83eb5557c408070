#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What the last read of a model file found. A file is read whole or not at
// all: `problem` names what made a read refuse the file (empty when the file
// was read), `offset` the byte of the file where it was found (-1 when it
// belongs to no place, as for a file that cannot be opened). A whole file
// may still hold records that the reader passes over, as the format allows:
// records of classes that no loaded module registers, and entities whose
// own data is of a newer version or cannot be filed in; they are counted by
// class name here so that the user can be told. A sliced model is read
// whole or not at all in the same way; its index may list files that are
// not there (a model fetched piece by piece), which are passed over and
// named here.
struct HvDbReadReport {
    // A file that a sliced model's index lists and that was not read, and why.
    struct SkippedFile {
        std::wstring name;
        std::wstring reason;
    };

    std::wstring problem;
    int64_t offset = -1;
    // The file of a sliced model (as its index names it) in which `problem`
    // was found; empty when it is the file opened itself.
    std::wstring file;
    // Records passed over, by class name: the class is not registered or is no entity.
    std::map<std::wstring, int32_t> unknownClasses;
    // Entities passed over, by class name: their data could not be filed in.
    std::map<std::wstring, int32_t> droppedEntities;
    // Files that a sliced model's index lists and that were passed over, in index order.
    std::vector<SkippedFile> skippedFiles;
    // Whether the view took the camera the file carries, with its orbit
    // centre: the viewpoint the model was saved with is shown.
    bool cameraTaken = false;

    // Forgets everything of an earlier read.
    void clear() {
        problem.clear();
        offset = -1;
        file.clear();
        unknownClasses.clear();
        droppedEntities.clear();
        skippedFiles.clear();
        cameraTaken = false;
    }
    // True when some record of a file that was read whole was passed over.
    bool passedOverRecords() const { return !unknownClasses.empty() || !droppedEntities.empty(); }
};
