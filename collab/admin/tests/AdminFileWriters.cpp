/*
 * Builds settings and catalogue files in memory as byte strings, which the caller stores. Both
 * formats rest on Int32Bytes for numbers and on a length followed by bytes for texts; the settings
 * form passes each such piece through IniField, which scrambles it or leaves it plain.
 */
#include "AdminFileWriters.h"

#include "collab/common/LoginParamRecord.h"

namespace admintest {

namespace {

// One field of a settings file, scrambled in the encoded form.
std::string IniField(std::string bytes, bool encoded) {
    if (encoded && !bytes.empty()) WriteScrambled(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
    return bytes;
}

std::string IniText(const std::string& text, bool encoded) {
    // Length and text are scrambled as two separate pieces, so a reader can recover the length
    // before it knows how many bytes follow.
    return IniField(Int32Bytes(static_cast<int32_t>(text.size())), encoded) + IniField(text, encoded);
}

}  // namespace

std::string Int32Bytes(int32_t value) {
    // Unsigned, so that the shifts are defined for negative values too; 258 becomes the bytes 02
    // 01 00 00.
    const auto v = static_cast<uint32_t>(value);
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
            static_cast<char>(v >> 24)};
}

std::string TextBytes(const std::string& text) { return Int32Bytes(static_cast<int32_t>(text.size())) + text; }

std::string BinaryIniFile(const std::vector<IniSectionData>& sections, bool encoded) {
    std::string file = encoded ? "RKINIENC10" : "RKINIBIN10";
    // The 10-byte tag is padded to a 32-byte header that stays plain in both forms.
    file.resize(32, 'x');
    file += IniField(Int32Bytes(static_cast<int32_t>(sections.size())), encoded);
    for (const IniSectionData& section : sections) {
        file += IniText(section.name, encoded);
        file += IniField(Int32Bytes(static_cast<int32_t>(section.items.size())), encoded);
        for (const auto& [key, value] : section.items) file += IniText(key, encoded) + IniText(value, encoded);
    }
    return file;
}

std::string FuncRecordBytes(const FuncData& func) {
    std::string record = TextBytes("t1") + TextBytes(func.name) + TextBytes("t3") + TextBytes(func.name + "说明");
    record += Int32Bytes(func.subsystemId) + Int32Bytes(func.funcNo) + Int32Bytes(7);
    record += Int32Bytes(static_cast<int32_t>(func.subItems.size()));
    for (const auto& [number, name] : func.subItems) record += Int32Bytes(number) + TextBytes(name) + TextBytes("");
    return record;
}

std::string CatalogFile(const std::vector<FuncData>& funcs) {
    std::string file = "RkFuncReg11";
    // The 11-byte tag is padded with zeros to 16, so the count lies at offset 16 and the records
    // start at 20.
    file.resize(16, '\0');
    file += Int32Bytes(static_cast<int32_t>(funcs.size()));
    for (const FuncData& func : funcs) file += FuncRecordBytes(func);
    return file;
}

}  // namespace admintest
