// Reading of DXF files into a drawing: the header value $LTSCALE, the four
// symbol tables, the blocks and the entities. Each record is read by its own
// class; this file finds the sections, counts and sizes the tables and
// copies what was read into the drawing.

#include "drawing/DlgPrompt.h"
#include "drawing/model/Dxf.h"
#include "drawing/model/DxfEntityRecords.h"
#include "drawing/model/DxfLineIo.h"
#include "drawing/view/CRkQuadTree.h"
#include "platform/os/TextCodec.h"

#include <algorithm>
#include <new>
#include <optional>

namespace drawing {

namespace {

// Largest number of records a table of a file may hold.
constexpr int32_t kMaxTableRecords = 1000;

// The sections a file is searched for, in the order of DXF::m_sectionHeads.
constexpr std::string_view kSectionNames[] = {"HEADER", "TABLES", "BLOCKS", "ENTITIES"};

// A text that is empty or holds only blanks.
bool isBlankText(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// The kinds a skip prompt names one by one; further kinds are summed up.
constexpr std::size_t kNamedSkippedKinds = 8;
// The longest record name a skip prompt shows, in bytes.
constexpr std::size_t kSkippedKindBytes = 32;

// The skip prompt: "跳过了 3 个 MTEXT 实体、2 个 ELLIPSE 实体 !", the kinds in
// the order of their names.
std::string skippedEntitiesText(const DxfSkippedEntities& skipped) {
    std::string text = "跳过了 ";
    std::size_t named = 0;
    int64_t otherCount = 0;
    for (const auto& [kind, count] : skipped) {
        if (named == kNamedSkippedKinds) {
            otherCount += count;
            continue;
        }
        std::string shown;
        SetDxfField(shown, kind, kSkippedKindBytes);
        if (named > 0) text += "、";
        text += std::to_string(count) + " 个 " + shown + " 实体";
        ++named;
    }
    if (skipped.size() > kNamedSkippedKinds)
        text += "、另外 " + std::to_string(skipped.size() - kNamedSkippedKinds) + " 种共 " +
                std::to_string(otherCount) + " 个实体";
    return text + " !";
}

void addSkipped(DxfSkippedEntities& into, const DxfSkippedEntities& from) {
    for (const auto& [kind, count] : from) into[kind] += count;
}

// A UTF-8 byte order mark some writers put before the first group code.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The version number of a file's $ACADVER ("AC1021" gives 1021); 0 when the
// file has none.
int dxfVersion(DxfReader& in) {
    const std::size_t name = in.FindLineAfterCode(9, "$ACADVER");
    if (name == DxfReader::kNotFound) return 0;
    const std::size_t mark = in.Tell();
    in.Seek(name);
    int32_t code = kDxfNoCode;
    std::string_view value;
    int version = 0;
    if (in.ReadPair(code, value) && code == 1) {
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        if (value.size() >= 6 && value.substr(0, 2) == "AC") version = DxfInt(value.substr(2, 4));
    }
    in.Seek(mark);
    return version;
}

// True when `text` is well-formed UTF-8: no stray continuation bytes, no
// sequence cut short, no overlong form, no surrogate, nothing past U+10FFFF.
bool isWellFormedUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;  // the range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (end - p < length || p[1] < low || p[1] > high) return false;
        for (int i = 2; i < length; ++i)
            if ((p[i] & 0xC0) != 0x80) return false;
        p += length;
    }
    return true;
}

// Files of version AC1021 (R2007) and later hold their texts in UTF-8; the
// drawing holds GBK. The GBK form of such a file's text (a character that
// GBK cannot hold becomes "?", a byte order mark is dropped); nothing for
// earlier versions, whose texts are the bytes of their code page and are
// read as they stand, for plain ASCII texts, and for texts that are no
// UTF-8 (some writers mark a later version and write GBK bytes).
std::optional<std::string> gbkTextOfUtf8Dxf(DxfReader& in) {
    constexpr int kFirstUtf8Version = 1021;
    if (dxfVersion(in) < kFirstUtf8Version) return std::nullopt;
    std::string_view text = in.Text();
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
    if (ascii || !isWellFormedUtf8(text)) return std::nullopt;
    return platform::utf8ToGbk(text);
}

// Checks the frame of a DXF text before anything of it is read: every
// "  0" "SECTION" is closed by its "  0" "ENDSEC" before the next section or
// the end, and the text ends with "  0" "EOF" (what follows that marker is
// not looked at). Lines are paired as the reader pairs them; a code line
// that holds no integer is passed over with its value, as the reader does.
// Empty when the frame is whole, else the 301 prompt that refuses the file.
// The reader's cursor is left at the top.
std::string dxfFrameProblem(DxfReader& in) {
    in.Seek(0);
    bool inSection = false;
    bool first = true;
    std::string_view codeText;
    std::string_view value;
    std::string problem = "DXF文件不完整：文件在结束标志 EOF 之前中断 !";
    while (in.ReadLine(codeText)) {
        if (first && codeText.starts_with(kByteOrderMark)) codeText.remove_prefix(kByteOrderMark.size());
        first = false;
        const int32_t code = DxfGroupCode(codeText);
        if (!in.ReadLine(value)) break;
        if (code != 0) continue;
        value = DxfNameOf(value);
        if (value == "SECTION") {
            if (inSection) {
                problem = "DXF文件已损坏：段没有结束标志 ENDSEC !";
                break;
            }
            inSection = true;
        } else if (value == "ENDSEC") {
            if (!inSection) {
                problem = "DXF文件已损坏：结束标志 ENDSEC 之前没有段 !";
                break;
            }
            inSection = false;
        } else if (value == "EOF") {
            problem = inSection ? "DXF文件已损坏：段没有结束标志 ENDSEC !" : "";
            break;
        }
    }
    in.Seek(0);
    return problem;
}

// What a read replaces in a drawing. It is set aside while a file is read,
// so that a refused file leaves the drawing as it was, and dropped after a
// whole read.
struct DrawingContent {
    int32_t state = -1;
    int32_t maxLType = 0, maxLayer = 0, maxStyle = 0, maxDimStyle = 0;
    int32_t numLType = 0, numLayer = 0, numStyle = 0, numDimStyle = 0;
    std::vector<ACAD_LTYPE> ltypes;
    std::vector<ACAD_LAYER> layers;
    std::vector<ACAD_STYLE> styles;
    std::vector<ACAD_DIMSTYLE> dimStyles;
    std::vector<std::unique_ptr<ACAD_BLOCK>> blocks;
    std::vector<std::unique_ptr<ACAD_ENTITY>> entities;
    std::unique_ptr<CRkQuadTree> quadTree;
    double ltScale = 1.0;
    DxfSkippedEntities skippedEntities;

    // Moves the content out of `drawing`; the capacities stay in it too, so
    // a new drawing gets tables of the same size. Records and entities keep
    // their addresses (and so their owner and the quad-tree's filing).
    static DrawingContent TakeFrom(DXF& drawing) {
        DrawingContent c;
        c.state = drawing.state;
        c.maxLType = drawing.Max_LType;
        c.maxLayer = drawing.Max_Layer;
        c.maxStyle = drawing.Max_Style;
        c.maxDimStyle = drawing.Max_DimStyle;
        c.numLType = drawing.Num_LType;
        c.numLayer = drawing.Num_Layer;
        c.numStyle = drawing.Num_Style;
        c.numDimStyle = drawing.Num_DimStyle;
        c.ltypes = std::move(drawing.ltypes);
        c.layers = std::move(drawing.layers);
        c.styles = std::move(drawing.styles);
        c.dimStyles = std::move(drawing.dimStyles);
        c.quadTree = std::move(drawing.quadTree);
        c.blocks = std::move(drawing.blocks);
        c.entities = std::move(drawing.entities);
        c.ltScale = drawing.ltScale;
        c.skippedEntities = std::move(drawing.skippedEntities);
        return c;
    }

    // Puts the content back into `drawing`, dropping what it holds now.
    void PutBack(DXF& drawing) {
        drawing.Clear();
        drawing.state = state;
        drawing.Max_LType = maxLType;
        drawing.Max_Layer = maxLayer;
        drawing.Max_Style = maxStyle;
        drawing.Max_DimStyle = maxDimStyle;
        drawing.Num_LType = numLType;
        drawing.Num_Layer = numLayer;
        drawing.Num_Style = numStyle;
        drawing.Num_DimStyle = numDimStyle;
        drawing.ltypes = std::move(ltypes);
        drawing.layers = std::move(layers);
        drawing.styles = std::move(styles);
        drawing.dimStyles = std::move(dimStyles);
        drawing.entities = std::move(entities);
        drawing.blocks = std::move(blocks);
        drawing.quadTree = std::move(quadTree);
        drawing.ltScale = ltScale;
        drawing.skippedEntities = std::move(skippedEntities);
    }
};

}  // namespace

ACAD_ENTITY* DXF::WorkingEntity(int typeCode) { return WorkingEntityOf(*this, typeCode); }

int DXF::ReadDxfFile(const char* path) {
    if (path == nullptr) return 0;
    std::unique_ptr<DxfReader> in = DxfReader::Open(path);
    if (!in) return 0;
    return ReadDxfStream(in.get());
}

int DXF::ReadDxfStream(DxfReader* in) {
    if (in == nullptr || inMemory == 0) return 0;
    // A file whose texts are UTF-8 is read from its GBK form.
    std::unique_ptr<DxfReader> gbkForm;
    if (std::optional<std::string> gbk = gbkTextOfUtf8Dxf(*in)) {
        gbkForm = std::make_unique<DxfReader>(std::move(*gbk));
        in = gbkForm.get();
    }
    // A text that breaks off or whose sections do not close is refused
    // before the drawing is touched.
    if (const std::string problem = dxfFrameProblem(*in); !problem.empty()) {
        ShowPrompt(301, problem.c_str());
        return 0;
    }
    // The drawing's content waits aside until the file has been read whole;
    // a failed read puts it back.
    DrawingContent previous = DrawingContent::TakeFrom(*this);
    if (ReadWholeDxf(in) == 1) return 1;
    previous.PutBack(*this);
    return 0;
}

int DXF::ReadWholeDxf(DxfReader* in) {
    ResetDxf();
    if (state != 0) return 0;  // the tables could not be allocated
    // Whatever the drawing held is discarded, $LTSCALE included.
    ltScale = 1.0;
    m_reader = in;
    m_sectionHeads.fill(kHeadUnknown);
    skippedEntities.clear();
    state = 1;

    ReadHeader();
    // Every section of a DXF file may be left out: a file without TABLES
    // section has empty tables. One whose TABLES section breaks off is not
    // read.
    if (SeekTables() == 0) {
        Num_LType = Num_Layer = Num_Style = Num_DimStyle = 0;
    } else if (ReadTables() == 0) {
        ShowPrompt(301, "读入表段时错误");
        EndReading();
        return 0;
    }
    m_blockUnreadable = false;
    if (SeekBlocks() == 1) {
        while (ReadNextBlock() == 1) {
            auto block = std::make_unique<ACAD_BLOCK>();
            block->CopyFrom(curBlock);
            blocks.push_back(std::move(block));
            addSkipped(skippedEntities, curBlock.skippedEntities);
        }
    }
    // A block with an entity that cannot be read would be drawn in part
    // wherever it is placed: the file is refused.
    if (m_blockUnreadable) {
        ShowPrompt(301, "DXF文件已损坏：读入实体时错误 !");
        EndReading();
        return 0;
    }
    if (SeekEntities() == 0) {
        ShowPrompt(301, "找不到实体段的开始标志 !");
        EndReading();
        return 0;
    }
    for (;;) {
        const int type = ReadNextEntity();
        if (type == ACAD_BLOCK::kReadEnd) break;
        // An entity that cannot be read would leave the rest of the drawing
        // out: the file is refused rather than shown in part.
        if (type == ACAD_BLOCK::kReadFailed) {
            ShowPrompt(301, "DXF文件已损坏：读入实体时错误 !");
            EndReading();
            return 0;
        }
        ACAD_ENTITY* working = WorkingEntity(type);
        if (working == nullptr) continue;
        if (type == kAcadText && isBlankText(curText.text)) continue;
        AppendReadEntity(entities, type, *working);
    }
    EndReading();
    // What was left out is said once, so that a drawing read in part is not
    // taken for the whole file.
    if (!skippedEntities.empty()) ShowPrompt(301, skippedEntitiesText(skippedEntities).c_str());
    return 1;
}

void DXF::EndReading() {
    m_reader = nullptr;
    valueLine = {};
}

int DXF::SeekSection(std::size_t section) {
    if (state != 1 || m_reader == nullptr || section >= m_sectionHeads.size()) return 0;
    // Each search answers the first head from the top of the text; it is
    // made once per read.
    std::size_t& head = m_sectionHeads[section];
    if (head == kHeadUnknown) head = m_reader->FindSectionHead(kSectionNames[section]);
    if (head == DxfReader::kNotFound) return 0;
    m_reader->Seek(head);
    return 1;
}

int DXF::SeekHeader() { return SeekSection(0); }
int DXF::SeekTables() { return SeekSection(1); }
int DXF::SeekBlocks() { return SeekSection(2); }
int DXF::SeekEntities() { return SeekSection(3); }

int DXF::ReadHeader() {
    if (SeekHeader() == 0) return 0;
    while (m_reader->ReadPair(codeLine, valueLine)) {
        if (codeLine == 0 && valueLine == "ENDSEC") break;
        if (codeLine == 9 && valueLine == "$LTSCALE") {
            if (m_reader->ReadPair(codeLine, valueLine) && codeLine == 40) ltScale = DxfReal(valueLine);
            break;
        }
    }
    return 1;
}

int DXF::ReadTables() {
    if (SeekTables() == 0) return 0;
    const std::size_t start = m_reader->Tell();

    // Counting pass.
    Num_LType = Num_Layer = Num_Style = Num_DimStyle = 0;
    while (m_reader->ReadPair(codeLine, valueLine)) {
        if (codeLine != 0) continue;
        if (valueLine == "ENDSEC") break;
        if (valueLine == "LTYPE")
            ++Num_LType;
        else if (valueLine == "LAYER")
            ++Num_Layer;
        else if (valueLine == "STYLE")
            ++Num_Style;
        else if (valueLine == "DIMSTYLE")
            ++Num_DimStyle;
    }

    m_reader->Seek(start);
    while (m_reader->ReadPair(codeLine, valueLine)) {
        if (codeLine != 0) continue;
        if (valueLine == "ENDSEC") return 1;
        if (valueLine == "TABLE" && ReadTable() < 0) return 0;
    }
    return 0;
}

template <class Record>
int DXF::ReadTableRecords(std::vector<Record>& records, int32_t& count, int32_t& capacity, const char* recordName,
                          const char* countError, bool countedLoop) {
    if (count < 1 || count > kMaxTableRecords) {
        ShowPrompt(301, countError);
        // The table is not read and holds no records.
        count = 0;
        return 0;
    }
    if (count > capacity) {
        try {
            records = std::vector<Record>(std::size_t(count));
        } catch (const std::bad_alloc&) {
            return -1;
        }
        capacity = count;
    }
    for (Record& record : records) record.owner = this;

    DxfReader& in = *m_reader;
    if (countedLoop) {
        for (int32_t i = 0; i < count; ++i) {
            for (;;) {
                const std::size_t mark = in.Tell();
                if (!in.ReadPair(codeLine, valueLine)) break;
                if (codeLine != 0) continue;
                if (valueLine == recordName) {
                    in.Seek(mark);
                    records[std::size_t(i)].ReadDxf(in);
                    break;
                }
                if (IsDxfKeyword(valueLine)) break;
            }
        }
        return 1;
    }
    int32_t k = 0;
    for (;;) {
        const std::size_t mark = in.Tell();
        if (!in.ReadPair(codeLine, valueLine)) return 1;
        if (codeLine != 0) continue;
        if (valueLine == "ENDTAB") return 1;
        if (valueLine == recordName && k < count) {
            in.Seek(mark);
            records[std::size_t(k)].ReadDxf(in);
            ++k;
        }
    }
}

int DXF::ReadTable() {
    if (state != 1 || m_reader == nullptr) return 0;
    int result = 0;
    while (m_reader->ReadPair(codeLine, valueLine)) {
        if (codeLine == 0 && valueLine == "ENDTAB") return 0;
        if (codeLine != 2) continue;
        if (valueLine == "LTYPE") {
            result = ReadTableRecords(ltypes, Num_LType, Max_LType, "LTYPE", "Num_LType Error !", true);
            if (result < 0) ShowPrompt(301, "Out of Memery When Read LType!");
        } else if (valueLine == "LAYER") {
            result = ReadTableRecords(layers, Num_Layer, Max_Layer, "LAYER", "Num_Layer Error !", true);
            if (result < 0) ShowPrompt(301, "Out of Memery When Read Layer!");
        } else if (valueLine == "STYLE") {
            result = ReadTableRecords(styles, Num_Style, Max_Style, "STYLE", "Num_Style Error !", false);
            if (result < 0) ShowPrompt(301, "Out of Memery When Read Style!");
        } else if (valueLine == "DIMSTYLE") {
            result = ReadTableRecords(dimStyles, Num_DimStyle, Max_DimStyle, "DIMSTYLE", "Num_DimStyle Error !",
                                      false);
            if (result < 0) ShowPrompt(301, "Out of Memery When Read DimStyle!");
        } else {
            continue;
        }
        // A table whose records were read ends the search; a table with a
        // bad count is passed over up to its ENDTAB.
        if (result != 0) return result;
    }
    return 0;
}

int DXF::ReadNextBlock() {
    if (state != 1 || m_reader == nullptr) return 0;
    DxfReader& in = *m_reader;
    for (;;) {
        const std::size_t mark = in.Tell();
        if (!in.ReadPair(codeLine, valueLine)) return 0;
        if (codeLine != 0) continue;
        if (valueLine == "ENDSEC" || valueLine == "EOF" || valueLine == "ENDBLK") return 0;
        if (valueLine == "BLOCK") {
            in.Seek(mark);
            m_blockUnreadable = curBlock.ReadDxf(in) != 1;
            return m_blockUnreadable ? 0 : 1;
        }
    }
}

int DXF::ReadNextEntity() {
    if (state != 1 || m_reader == nullptr) return ACAD_BLOCK::kReadFailed;
    const int type = ReadNextKnownEntity(*m_reader, codeLine, valueLine, false, &skippedEntities, [this](int kind) {
        if (kind == kAcadText) curText.widthFactorRead = 0;
        return WorkingEntity(kind);
    });
    // A text without its own width factor takes its style's.
    if (type == kAcadText && curText.widthFactorRead == 0) {
        int index = FindStyleIndex(curText.style.c_str());
        if (index >= 0) curText.widthFactor = styles[std::size_t(index)].widthFactor;
    }
    return type;
}

}  // namespace drawing
