#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Writers of the administration library's binary files for the tests: the
// settings form of the subsystem registry and the function catalogue.
namespace admintest {

// A 32-bit little-endian integer.
std::string Int32Bytes(int32_t value);
// A text as its length and bytes.
std::string TextBytes(const std::string& text);

// One section of a settings file.
struct IniSectionData {
    std::string name;
    std::vector<std::pair<std::string, std::string>> items;
};

// A binary settings file with the tag "RKINIBIN10", or "RKINIENC10" with
// every field after the header scrambled as one piece.
std::string BinaryIniFile(const std::vector<IniSectionData>& sections, bool encoded);

// One function of a catalogue.
struct FuncData {
    std::string name;
    int32_t subsystemId = 0;
    int32_t funcNo = 0;
    std::vector<std::pair<int32_t, std::string>> subItems;  // number, name
};

// The records of a catalogue file (without header and count).
std::string FuncRecordBytes(const FuncData& func);
// A catalogue file with the tag "RkFuncReg11".
std::string CatalogFile(const std::vector<FuncData>& funcs);

}  // namespace admintest
