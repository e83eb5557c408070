/*
 * Connects the publish to the cloud library, which is loaded at run time and whose functions are
 * found by names composed from table names. One shared CloudPublishBinding holds the library and a
 * CloudTableWriter per table slot; callers collect rows in a writer as raw bytes, and WriteAll
 * then deletes the model's old rows and inserts the new ones in batches. CreateTableWriters must
 * run before Writer() gives anything but null. The writers borrow the binding's module handle and
 * so must not be used once it is gone.
 */
#include "viewer/publish/CloudPublishBinding.h"

#include "cloud/tables/RkSnWideRecords.h"
#include "platform/os/DynamicLibrary.h"
#include "platform/os/Folders.h"
#include "platform/os/Guid.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"

#include <cerrno>
#include <cstring>
#include <string_view>

namespace {

using InsertManyFn = int32_t (*)(const void* rows, int32_t count);
using DeleteByConditionFn = int32_t (*)(const char16_t* condition);

// UTF-16 units of the ItemID and ModelID fields, terminator included.
constexpr std::size_t kIdFieldUnits = 51;

// The path is kept in a static so that SetLibraryFile can replace it. Unless it is replaced, the
// library is looked for in the program's folder.
std::filesystem::path& bindingLibraryFile() {
    static std::filesystem::path file = platform::programFolder() / (std::string("Sitevault") + platform::kModuleSuffix);
    return file;
}

std::unique_ptr<CloudPublishBinding>& bindingInstance() {
    static std::unique_ptr<CloudPublishBinding> binding;
    return binding;
}

// Loads the library; a failure shows the load message with the system's
// error code and answers null.
void* loadCloudLibrary(const std::filesystem::path& library) {
    // Cleared first so that the message can't show an error left by some earlier call; a loader
    // that sets no errno is reported as 0.
    errno = 0;
    void* module = platform::openLibraryHandle(library);
    if (module) return module;
    const int code = errno;
    const std::wstring fileName = library.filename().wstring();
    platform::messageBox(L"加载" + fileName + L" 失败!\r\nErrorCode: " + std::to_wstring(code), L"",
                         platform::MB_OK | platform::MB_ICONERROR);
    return nullptr;
}

// Byte offset of ModelID in a row of `rowSize` bytes: the type row keeps
// its type code between the two ids.
std::size_t modelIdOffset(std::size_t rowSize) {
    // The row size is the only sign of the layout, so a record of another table with exactly the
    // size of RkSn_Model_EntTypeRecW would be taken for a type row. Keep this in mind when adding
    // a record.
    return rowSize == sizeof(RkSn_Model_EntTypeRecW) ? offsetof(RkSn_Model_EntTypeRecW, ModelID)
                                                      : offsetof(RkSn_Model_GouJianRecW, ModelID);
}

}  // namespace

// Fills a fixed field of `units` UTF-16 units, cutting text that is too long and always leaving
// room for a terminator. With 51 units a text of 60 is cut to 50, followed by one zero; a text of
// 10 is followed by 41 zeros, so no old bytes remain in the field.
void PutRecordText(void* field, std::size_t units, std::u16string_view text) {
    if (units == 0) return;
    std::size_t length = std::min(text.size(), units - 1);
    // When the cut falls between the halves of a surrogate pair, the first half is dropped too: if
    // unit 49 of that 60-unit text is a high surrogate, 49 units are kept. Text that fits whole is
    // not changed.
    if (length > 0 && length < text.size() && text[length - 1] >= 0xD800 && text[length - 1] < 0xDC00) --length;
    auto* bytes = static_cast<std::byte*>(field);
    std::memcpy(bytes, text.data(), length * sizeof(char16_t));
    std::memset(bytes + length * sizeof(char16_t), 0, (units - length) * sizeof(char16_t));
}

std::wstring NewBracedGuidText() {
    const std::string text = platform::newGuidText();
    return std::wstring(text.begin(), text.end());
}

CQSN_API_U::CQSN_API_U(const std::filesystem::path& library) : m_hModule(loadCloudLibrary(library)) {}

CQSN_API_U::~CQSN_API_U() {
    if (m_hModule) platform::closeLibraryHandle(m_hModule);
}

void CloudLinkRecord::Release() {
    loader.reset();
    // The slots are emptied together with their counts, so no count outlives the rows it
    // describes. A second call finds nothing left to do.
    for (TableSlot& slot : tableSlots) {
        slot.rows.reset();
        slot.count = 0;
    }
}

CloudTableWriter::CloudTableWriter(void* module, std::string prefix, std::string middle, std::string name,
                                   std::u16string modelId)
    : m_hModule(module),
      m_prefix(std::move(prefix)),
      m_middle(std::move(middle)),
      m_name(std::move(name)),
      m_modelId(std::move(modelId)) {}

void CloudTableWriter::ClearRows() { m_rows.clear(); }

void CloudTableWriter::AddRow(const void* row, std::size_t rowSize) {
    // One table, one layout: the rows go to the library as one array.
    if (!m_rows.empty() && rowSize != m_rowSize) return;
    m_rowSize = rowSize;
    const auto* bytes = static_cast<const std::byte*>(row);
    m_rows.emplace_back(bytes, bytes + rowSize);
}

std::string CloudTableWriter::FunctionName(std::string_view operation, std::string_view suffix) const {
    // For RkSn, Model_ and GouJian this gives _InsertMultRkSn_Model_GouJian for inserting and
    // _DelRkSn_Model_GouJianByCnd for deleting. The middle part brings its own underscore, so an
    // empty one gives _InsertMultRkSn_Prop.
    return "_" + std::string(operation) + m_prefix + "_" + m_middle + m_name + std::string(suffix);
}

std::string CloudTableWriter::InsertFunctionName() const { return FunctionName("InsertMult", ""); }

std::string CloudTableWriter::DeleteFunctionName() const { return FunctionName("Del", "ByCnd"); }

std::u16string CloudTableWriter::ModelCondition() const {
    std::u16string condition = u"ModelID = '";
    for (char16_t c : m_modelId) {
        condition.push_back(c);
        // A quote inside the id is doubled so that it does not end the SQL literal: the id a'b
        // becomes ModelID = 'a''b'.
        if (c == u'\'') condition.push_back(u'\'');
    }
    return condition + u"'";
}

bool CloudTableWriter::WriteAll(const std::u16string& condition) {
    // Deleting comes first and also runs when there are no rows, so a table that has become empty
    // loses the model's earlier rows and repeated publishes don't pile up.
    DeleteByCondition(condition.empty() ? ModelCondition() : condition);
    if (m_rows.empty()) return true;

    // One contiguous array in list order: the library takes a batch as an
    // array of records.
    std::vector<std::byte> array(m_rows.size() * m_rowSize);
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        std::memcpy(array.data() + i * m_rowSize, m_rows[i].data(), m_rowSize);

    const auto total = static_cast<int32_t>(m_rows.size());
    for (int32_t first = 0; first < total; first += kBatchRows) {
        // The last batch takes what is left: with a batch size of B and 2B + 5 rows, the batches
        // hold B, B and 5.
        const int32_t count = std::min(kBatchRows, total - first);
        // Zero means failure, which includes a missing library or insert function. The batches
        // before it stay written and those after it are not tried.
        if (InsertBatch(array.data() + static_cast<std::size_t>(first) * m_rowSize, count) != 0) continue;
        const std::wstring table(m_middle.begin(), m_middle.end());
        const std::wstring name(m_name.begin(), m_name.end());
        platform::messageBox(L"写出“" + table + L"_" + name + L" 数据[" + std::to_wstring(first) + L"](共" +
                                 std::to_wstring(count) + L"条)”时发生错误。",
                             L"", platform::MB_OK);
        return false;
    }
    return true;
}

int CloudTableWriter::InsertBatch(std::byte* rows, int32_t count) {
    if (!m_hModule) return 0;
    const auto insert = reinterpret_cast<InsertManyFn>(platform::librarySymbol(m_hModule, InsertFunctionName().c_str()));
    if (!insert) return 0;
    const std::size_t modelOffset = modelIdOffset(m_rowSize);
    for (int32_t i = 0; i < count; ++i) {
        std::byte* row = rows + static_cast<std::size_t>(i) * m_rowSize;
        // The ids are set in the batch array and not in m_rows, so the collected rows stay as they
        // were and another WriteAll gives them new ItemIDs. ItemID sits at the start of the row;
        // both ids overwrite whatever the caller put there.
        PutRecordText(row, kIdFieldUnits, platform::wideToUtf16(NewBracedGuidText()));
        PutRecordText(row + modelOffset, kIdFieldUnits, m_modelId);
    }
    return insert(rows, count);
}

int CloudTableWriter::DeleteByCondition(const std::u16string& condition) {
    if (!m_hModule) return 0;
    const auto remove =
        reinterpret_cast<DeleteByConditionFn>(platform::librarySymbol(m_hModule, DeleteFunctionName().c_str()));
    if (!remove) return 0;
    return remove(condition.c_str());
}

CloudPublishBinding& CloudPublishBinding::Instance() {
    std::unique_ptr<CloudPublishBinding>& binding = bindingInstance();
    // A binding whose library did not load is kept as well, so the failure is not shown at each
    // call. Loading is tried again only after ResetInstance.
    if (!binding) binding = std::make_unique<CloudPublishBinding>(bindingLibraryFile());
    return *binding;
}

// Takes effect for the next binding that Instance creates; one that already exists keeps its
// library until ResetInstance.
void CloudPublishBinding::SetLibraryFile(const std::filesystem::path& library) { bindingLibraryFile() = library; }

void CloudPublishBinding::ResetInstance() { bindingInstance().reset(); }

CloudPublishBinding::CloudPublishBinding(const std::filesystem::path& library)
    : m_hModule(loadCloudLibrary(library)) {
    // The library is opened a second time for the loader, which owns and closes that handle
    // itself. LoaderFunction works through this one and the table writers through m_hModule, so a
    // library that can't be loaded shows its message twice.
    m_link.loader = std::make_unique<CQSN_API_U>(library);
}

CloudPublishBinding::~CloudPublishBinding() {
    if (m_hModule) platform::closeLibraryHandle(m_hModule);
    DeleteTableWriters();
    m_link.Release();
}

void CloudPublishBinding::CreateTableWriters() {
    struct TableName {
        const char* prefix;
        const char* middle;
        const char* name;
    };
    // The property rows go to the table the upload reads them from, RkSn_Prop,
    // whose record has their layout.
    static constexpr TableName kTables[kWriterCount] = {
        {"RkSn", "Model_", "EntType"},      {"RkSn", "Model_", "GouJianClass"},  {"RkSn", "Model_", "GouJian"},
        {"RkSn", "PorpEx_", "Define"},      {"RkSn", "PropEx_", "Value"},        {"RkSn", "Monitor", ""},
        {"RkSn", "Monitor_", "Time"},       {"RkSn", "Monitor_", "Result"},      {"RkSn", "Monitor_", "Camera"},
        {"RkSn", "SG_", "WorkPak"},         {"RkSn", "SG_", "WorkPakGouJian"},   {"RkSn", "SG_", "Team"},
        {"RkSn", "SG_", "Task"},            {"RkSn", "SG_", "TaskDoc"},          {"RkSn", "SG_", "TaskWorkInfo"},
        {"RkSn", "SG_", "TaskWorkAttach"},  {"View_RkSn", "SG_", "TaskWorkInfo"}, {"RkSn", "", "Prop"},
    };
    for (int slot = 0; slot < kWriterCount; ++slot) {
        const TableName& table = kTables[slot];
        // Existing writers are replaced together with their uncollected rows. Each gets its own
        // copy of the model id, so a later change of m_modelId does not reach writers already
        // made.
        m_writers[static_cast<std::size_t>(slot)] =
            std::make_unique<CloudTableWriter>(m_hModule, table.prefix, table.middle, table.name, m_modelId);
    }
}

void CloudPublishBinding::DeleteTableWriters() {
    for (auto& writer : m_writers) writer.reset();
}

CloudTableWriter* CloudPublishBinding::Writer(int slot) const {
    // A slot out of range answers null, and so does a valid one before CreateTableWriters or after
    // DeleteTableWriters.
    if (slot < 0 || slot >= kWriterCount) return nullptr;
    return m_writers[static_cast<std::size_t>(slot)].get();
}

void* CloudPublishBinding::loaderModule() const { return m_link.loader ? m_link.loader->module() : nullptr; }

void* CloudPublishBinding::LoaderFunction(const char* name) const {
    void* module = loaderModule();
    // Null stands for both a library that did not load and a name it does not export, so callers
    // need just one check before casting the result to their function type.
    return module ? platform::librarySymbol(module, name) : nullptr;
}
