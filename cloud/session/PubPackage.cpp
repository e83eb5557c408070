/*
 * Reads a package's control file into a main entry and a list of sub-model entries, and derives
 * file names and counts from them. ReadPubInfo must run first, since it sets the folder and
 * entries the rest relies on. The counts must follow the rules of the upload, because its progress
 * display uses them.
 */
#include "cloud/session/PubPackage.h"

#include "cloud/session/LocalFileServices.h"
#include "cloud/session/IniProfile.h"
#include "drawing/FileLister.h"

int32_t CPubPackage::ReadPubInfo(const std::string& iniPath) {
    ClearSubModels();
    m_strFolder = GetFileFolder(iniPath);

    CIniProfile ini;
    ini.SetFile(iniPath);
    ini.SetSection("Ctrl");
    m_Main = SubModelInfo{};
    m_Main.m_bMain = 1;
    ini.ReadInt("MainPubType", m_Main.m_nPubType, 0);
    int32_t count = 0;
    ini.ReadInt("NumSubModel", count, 0);
    // Too many sub-models leaves the list empty, so the total covers the main model alone.
    if (count > kMaxSubModels) {
        m_nTotalFiles = CountFiles();
        return 0;
    }
    // Sections are numbered from 1: a count of 2 reads SubModel_1 and SubModel_2.
    for (int32_t i = 1; i <= count; ++i) {
        ini.SetSection("SubModel_" + std::to_string(i));
        auto entry = std::make_unique<SubModelInfo>();
        ini.ReadInt("PubType", entry->m_nPubType, 0);
        ini.ReadString("Name", entry->m_strName);
        ini.ReadInt("TypeCode", entry->m_nTypeCode, 0);
        ini.ReadString("Usage", entry->m_strUsage);
        m_SubModels.push_back(std::move(entry));
    }
    m_nTotalFiles = CountFiles();
    return 1;
}

std::string CPubPackage::GetModelFileName(const SubModelInfo& entry) const {
    return entry.m_bMain ? "main.hvp" : "Sub_" + std::to_string(entry.m_nTypeCode) + ".hvp";
}

std::string CPubPackage::GetSnapFileName(const SubModelInfo& entry) const {
    return entry.m_bMain ? "main.bmp" : "Sub_" + std::to_string(entry.m_nTypeCode) + ".bmp";
}

std::string CPubPackage::GetSliceFolderName(const SubModelInfo& entry) const {
    return entry.m_bMain ? "main.hvps" : "Sub_" + std::to_string(entry.m_nTypeCode) + ".hvps";
}

int32_t CPubPackage::ListSliceFiles(const SubModelInfo& entry, const std::string& folder,
                                    std::vector<std::string>& names) const {
    const std::string sliceFolder = GetSliceFolderName(entry);
    std::vector<std::string> files;
    drawing::ListAllFiles((folder + sliceFolder + "/").c_str(), &files);
    for (const std::string& file : files) names.push_back(sliceFolder + "\\" + file);
    // Counts names already in the vector too, so pass an empty one.
    return static_cast<int32_t>(names.size());
}

int32_t CPubPackage::CountModelFiles(const SubModelInfo& entry, const std::string& folder) const {
    // One model file and one thumbnail. In slices, 7 slices and the thumbnail give 8.
    if (entry.m_nPubType == 0) return 2;
    std::vector<std::string> names;
    return ListSliceFiles(entry, folder, names) + 1;
}

int32_t CPubPackage::CountFiles() const {
    int32_t total = CountModelFiles(m_Main, m_strFolder);
    for (const auto& entry : m_SubModels) total += CountModelFiles(*entry, m_strFolder);
    return total;
}
