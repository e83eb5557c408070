#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One model of a publish package: the main model or a sub-model.
struct SubModelInfo {
    int32_t m_bMain = 0;     // 1 for the main model's entry
    int32_t m_nPubType = 0;  // 0 one model file, otherwise a folder of slice files
    std::string m_strName;
    std::string m_strUsage;
    int32_t m_nTypeCode = 0;  // a sub-model's type code, also the number in its file names
};

// A publish package as the viewer's publishing writes it: a folder with the
// control file "pubinfo.ini", per model a model file ("main.hvp",
// "Sub_<code>.hvp") or a slice folder ("main.hvps", "Sub_<code>.hvps"), a
// thumbnail ("main.bmp", "Sub_<code>.bmp"), and the package database
// "main.db". Texts are GBK.
class CPubPackage {
public:
    // Sub-model counts above this are taken for a damaged control file.
    static constexpr int32_t kMaxSubModels = 1000;

    // Fills the description from the control file `iniPath`: the package
    // folder (up to the path's last separator), the main model's publish
    // type, the sub-model sections in order, and the file count. A missing
    // file or key gives the defaults (one-file main model, no sub-models);
    // returns 1. A sub-model count above kMaxSubModels is a read error: 0,
    // the description holds the main model only.
    int32_t ReadPubInfo(const std::string& iniPath);

    // "main.hvp" or "Sub_<code>.hvp".
    std::string GetModelFileName(const SubModelInfo& entry) const;
    // "main.bmp" or "Sub_<code>.bmp".
    std::string GetSnapFileName(const SubModelInfo& entry) const;
    // "main.hvps" or "Sub_<code>.hvps".
    std::string GetSliceFolderName(const SubModelInfo& entry) const;
    std::string GetDbFileName() const { return "main.db"; }
    // The package folder followed by `name`.
    std::string GetPackagePath(const std::string& name) const { return m_strFolder + name; }

    // Appends to `names` every file below the entry's slice folder in
    // `folder` (the package folder), at any depth, as the slice folder's
    // name, "\" and the path relative to it with "\" separators
    // ("main.hvps\d1\s1.hvbx"); answers the size of `names` afterwards.
    int32_t ListSliceFiles(const SubModelInfo& entry, const std::string& folder,
                           std::vector<std::string>& names) const;
    // Files of one entry: slice files plus its thumbnail when sliced, else 2.
    int32_t CountModelFiles(const SubModelInfo& entry, const std::string& folder) const;
    // CountModelFiles over the main model and every sub-model.
    int32_t CountFiles() const;
    void ClearSubModels() { m_SubModels.clear(); }

    int32_t m_nTotalFiles = 0;
    int32_t m_nDoneFiles = 0;
    int32_t m_nUploadedFiles = 0;
    std::string m_strFolder;  // ends with its separator; empty when the path had none
    SubModelInfo m_Main{1, 0, {}, {}, 0};
    std::vector<std::unique_ptr<SubModelInfo>> m_SubModels;
};
