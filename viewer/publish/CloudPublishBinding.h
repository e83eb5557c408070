#pragma once

// The viewer's binding to the cloud-data library: the library is loaded by
// file name the first time a model is published and its per-table functions
// are bound by name. Rows gathered for a table are written through that
// table's delete-by-condition and insert-many functions, in batches of 100.
// User-interface thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A new GUID in registry form with braces, 38 characters
// ("{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}").
std::wstring NewBracedGuidText();

// Copies `text` into the zero-terminated UTF-16 field of `units` units at
// `field` (any alignment), cut to leave room for the terminator without
// splitting a surrogate pair, and zero-fills the rest of the field.
void PutRecordText(void* field, std::size_t units, std::u16string_view text);

// The library's own load: the module the database-selection functions are
// looked up in. The object exists whether or not the load succeeded.
class CQSN_API_U {
public:
    // Loads `library`; on failure shows "加载<file> 失败!\r\nErrorCode: %d"
    // with the error icon and keeps a null module.
    explicit CQSN_API_U(const std::filesystem::path& library);
    virtual ~CQSN_API_U();
    CQSN_API_U(const CQSN_API_U&) = delete;
    CQSN_API_U& operator=(const CQSN_API_U&) = delete;

    // The loaded module, or null.
    void* module() const { return m_hModule; }

private:
    void* m_hModule = nullptr;
};

// The link record that holds the loader; its table slots stay empty in the
// viewer and are released with it.
struct CloudLinkRecord {
    struct TableSlot {
        int32_t count = 0;
        std::unique_ptr<std::byte[]> rows;
    };
    std::unique_ptr<CQSN_API_U> loader;
    std::array<TableSlot, 27> tableSlots{};  // not "slots": Qt defines that word as a macro

    // Deletes the loader and frees every slot's rows.
    void Release();
};

// The rows gathered for one table and their writing. Rows are records of one
// of the cloud-data tables' fixed layouts (type, class, component or
// property rows); ItemID and ModelID are filled when a batch is inserted.
class CloudTableWriter {
public:
    // Rows per insert call.
    static constexpr int kBatchRows = 100;

    // A writer of table prefix + middle + name through `module` (borrowed,
    // may be null) with the model id `modelId` (UTF-16 units).
    CloudTableWriter(void* module, std::string prefix, std::string middle, std::string name,
                     std::u16string modelId);

    // Deletes every gathered row.
    void ClearRows();
    // Appends a row; the writer keeps a copy. `rowSize` is the layout's size;
    // a row of another size than the rows already gathered is not added.
    void AddRow(const void* row, std::size_t rowSize);
    template <typename Record>
    void AddRow(const Record& row) {
        AddRow(&row, sizeof(Record));
    }
    // Number of rows gathered.
    std::size_t RowCount() const { return m_rows.size(); }

    // Deletes the model's rows of this table (or those `condition` selects
    // when it is not empty), then inserts the gathered rows in batches of 100.
    // A failing batch is reported ("写出“<middle>_<name> 数据[first](共count条)”时发生错误。"),
    // later batches are not written and the answer is false; earlier batches
    // stay written. True when every batch was written (or there was none).
    bool WriteAll(const std::u16string& condition = {});
    // Gives each of `count` rows a new braced GUID as ItemID and the model id
    // as ModelID, then calls the insert function; its result, 0 without the
    // module or the function.
    int InsertBatch(std::byte* rows, int32_t count);
    // Calls the delete function with `condition`; its result, 0 without the
    // module or the function.
    int DeleteByCondition(const std::u16string& condition);

    // "_InsertMult<prefix>_<middle><name>" and "_Del<prefix>_<middle><name>ByCnd".
    std::string InsertFunctionName() const;
    std::string DeleteFunctionName() const;
    // "ModelID = '<model id>'" with every quote in the id doubled.
    std::u16string ModelCondition() const;

private:
    std::string FunctionName(std::string_view operation, std::string_view suffix) const;

    std::vector<std::vector<std::byte>> m_rows;
    std::size_t m_rowSize = 0;
    void* m_hModule = nullptr;
    std::string m_prefix;
    std::string m_middle;
    std::string m_name;
    std::u16string m_modelId;
};

// The process-wide publish binding: its own load of the library, the link
// record with the loader's load, and the 18 table writers.
class CloudPublishBinding {
public:
    // Writer slots (0-based) of the tables the publish fills.
    enum WriterSlot : int { kEntTypeWriter = 0, kClassWriter = 1, kComponentWriter = 2, kPropertyWriter = 17 };
    static constexpr int kWriterCount = 18;

    // The binding of the process, created at the first call by loading the
    // library file set by SetLibraryFile (by default Sitevault beside the
    // program). A failed load is not retried.
    static CloudPublishBinding& Instance();
    // The library file the first Instance() loads; for tests, which point the
    // binding at a library of their own. Takes effect for the next binding
    // made by Instance().
    static void SetLibraryFile(const std::filesystem::path& library);
    // Destroys the process binding so that the next Instance() loads again;
    // for tests.
    static void ResetInstance();

    // Loads `library` for the binding and once more for the loader; each
    // failure is reported on its own.
    explicit CloudPublishBinding(const std::filesystem::path& library);
    ~CloudPublishBinding();
    CloudPublishBinding(const CloudPublishBinding&) = delete;
    CloudPublishBinding& operator=(const CloudPublishBinding&) = delete;

    // Creates the 18 writers with the binding's module and model id.
    void CreateTableWriters();
    // Deletes the writers and clears their slots.
    void DeleteTableWriters();
    // The writer of `slot`, null outside CreateTableWriters/DeleteTableWriters.
    CloudTableWriter* Writer(int slot) const;

    // The binding's module, or null when the library did not load.
    void* module() const { return m_hModule; }
    // The loader's module (database-selection functions), or null.
    void* loaderModule() const;
    // Looks up an exported function of the loader's module; null when absent.
    void* LoaderFunction(const char* name) const;

    // The model id given to written rows; nothing in the viewer sets it.
    const std::u16string& modelId() const { return m_modelId; }

private:
    std::u16string m_modelId;
    CloudLinkRecord m_link;
    void* m_hModule = nullptr;
    std::array<std::unique_ptr<CloudTableWriter>, kWriterCount> m_writers;
};
