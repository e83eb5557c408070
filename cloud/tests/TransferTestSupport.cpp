/*
 * Sets up the world that the transfer tests run in and takes it down again. SetUp redirects
 * folders, prompts and library globals, then starts a peer backed by a database and a file store
 * and points the client side at it; TearDown undoes this, ending with the user folders. In
 * between, the Server helpers look at or change the peer's database, converting texts between GBK
 * and UTF-8 on the way. WritePackage works on the disk and through the exported table functions,
 * apart from the peer.
 */
#include "TransferTestSupport.h"

#include "CloudDbTestSupport.h"

#include "cloud/clouddb/CloudDbTables.h"
#include "cloud/schema/RkSnFields.h"
#include "cloud/session/Session.h"
#include "cloud/tables/RkSnWideRecords.h"
#include "cloud/tables/TableApi.h"
#include "net/call/tests/support/NetCallPeerService.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/UiApplication.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

ScopedUserFolders::ScopedUserFolders(const std::filesystem::path& folder) {
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        const char* old = std::getenv(name);
        // The old value is copied into a string because setenv may invalidate the pointer from
        // getenv. An unset variable is kept as nullopt, apart from one set to "", so that the
        // destructor can unset it again.
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, (folder / name).c_str(), 1);
    }
}

ScopedUserFolders::~ScopedUserFolders() {
    for (const auto& [name, old] : m_saved) {
        if (old) {
            setenv(name, old->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
}

void TransferPeerFixture::SetUp() {
    ASSERT_TRUE(platform::ui::ensureApplication());
    m_userFolders = std::make_unique<ScopedUserFolders>(m_folder.path());
    m_prompts = std::make_shared<platform::ScriptedPromptResponder>();
    m_sink = std::make_unique<platform::ScopedPromptSink>(m_prompts);
    m_savedModuleFolder = g_strModuleFolder;
    std::filesystem::create_directories(m_folder / "lib");
    // Appending an empty path component leaves a separator at the end, as in "lib/".
    g_strModuleFolder = (m_folder / "lib" / "").string();
    g_strUserName = "张工";

    m_engine = MakeCloudServerEngine(m_folder / "server.db3");
    m_store = std::make_unique<netcalltest::PeerFileStore>(m_folder / "store");
    m_peer = std::make_unique<collabtest::CollabTestPeer>();
    netcalltest::PrepareNetCallLayer(m_folder / "client", "TCP_IP");
    ASSERT_TRUE(netcalltest::StartLoggedInPeer(*m_peer, *m_engine, m_store.get()));
    _SetConinfo("127.0.0.1", m_peer->Port());
}

// GoogleTest runs this even after an assertion in SetUp failed, so m_peer may still be null. The
// peer is stopped and destroyed before the store and the engine, because it was started with
// pointers to both.
void TransferPeerFixture::TearDown() {
    if (m_peer) m_peer->Stop();
    _SetConinfo("", 0);
    netcalltest::ResetNetCallLayer();
    m_peer.reset();
    m_store.reset();
    m_engine.reset();
    g_strUserName.clear();
    g_bLoggedIn = 0;
    g_strWorkPath.clear();
    g_strModuleFolder = m_savedModuleFolder;
    m_sink.reset();
    m_userFolders.reset();
}

std::vector<std::string> TransferPeerFixture::ServerColumn(const std::string& sql) {
    netcalltest::QueryTable table;
    EXPECT_TRUE(m_engine->Query(platform::gbkToUtf8(sql), table)) << sql;
    std::vector<std::string> values;
    // An empty row or a NULL still adds "", so the result has one entry for each row and positions
    // match the query's order.
    for (const auto& row : table.rows) values.push_back(row.empty() || !row[0] ? "" : platform::utf8ToGbk(*row[0]));
    return values;
}

std::string TransferPeerFixture::ServerValue(const std::string& sql) {
    const std::vector<std::string> values = ServerColumn(sql);
    return values.empty() ? std::string() : values.front();
}

void TransferPeerFixture::ServerExecute(const std::string& sql) {
    // A failed assertion leaves only this helper: the test is marked as failed, but its calling
    // code runs on.
    ASSERT_GE(m_engine->Execute(platform::gbkToUtf8(sql)), 0) << sql;
}

void TransferPeerFixture::AddServerModel(const std::string& modelId) {
    // The ItemID is derived from the model id, "M1" giving "I-M1", so models with different ids
    // also get different row ids.
    ServerExecute("insert into RkSn_Model(ItemID, ProjectId, ModelID, ModelName, PubType, HvpFileID, SnapFileID, "
                  "Version, ModUserName) values('I-" + modelId + "', 'P1', '" + modelId + "', '隧道模型', 0, '', '', 0, '')");
}

RkSn_ModelRec TransferPeerFixture::ServerModel(const std::string& modelId) {
    // The record starts zeroed, so a lookup that writes nothing fails the expectation and hands
    // back an empty record.
    RkSn_ModelRec model{};
    EXPECT_EQ(CloudDb::GetTopRkSn_ModelByCnd("ModelID=" + rkSnSqlText(modelId), &model), 1) << modelId;
    return model;
}

std::vector<std::string> TransferPeerFixture::TakeMessages() {
    std::vector<std::string> texts;
    for (const auto& box : m_prompts->messageBoxes()) texts.push_back(platform::wideToGbk(box.text));
    // Clearing the recorded boxes makes the next call return only later ones.
    m_prompts->clear();
    return texts;
}

namespace {

// Writes the package's component rows, all with an empty ModelID, through
// the exported table functions as publishing does.
void writePackageRows(const std::filesystem::path& db) {
    const std::u16string path = platform::wideToUtf16(platform::utf8ToWide(db.string()));
    _SetCurDbType(1);
    ASSERT_EQ(_OpenLocalDB(path.c_str()), 1);
    // Zeroed records matter twice here: std::copy writes no terminator after a name, and the
    // untouched ModelID stays empty.
    RkSn_Model_EntTypeRecW types[2] = {};
    types[0].EntTypeCode = 1;
    types[1].EntTypeCode = 2;
    std::u16string names[] = {u"管片", u"锚杆"};
    for (int i = 0; i < 2; ++i) {
        std::copy(names[i].begin(), names[i].end(), types[i].EntTypeName);
        types[i].ItemID[0] = static_cast<char16_t>(u'T' + i);
    }
    // Rows with an empty ModelID that the copied template may hold are removed first, so they
    // don't mix with the two entity types inserted next.
    EXPECT_EQ(_DelRkSn_Model_EntTypeByCnd(u"ModelID = ''"), 1);
    EXPECT_EQ(_InsertMultRkSn_Model_EntType(types, 2), 1);
    RkSn_Model_GouJianClassRecW classes[1] = {};
    std::u16string classId = u"C1";
    std::copy(classId.begin(), classId.end(), classes[0].ClassID);
    std::copy(classId.begin(), classId.end(), classes[0].ItemID);
    EXPECT_EQ(_InsertMultRkSn_Model_GouJianClass(classes, 1), 1);
    RkSn_Model_GouJianRecW parts[3] = {};
    // Gives the ids "G1", "G2" and "G3" with the colours 255, 256 and 257, so each component can
    // be told apart.
    for (int i = 0; i < 3; ++i) {
        const std::u16string id = u"G" + std::u16string(1, static_cast<char16_t>(u'1' + i));
        std::copy(id.begin(), id.end(), parts[i].GouJianID);
        std::copy(id.begin(), id.end(), parts[i].ItemID);
        parts[i].GjColor = 255 + i;
    }
    EXPECT_EQ(_InsertMultRkSn_Model_GouJian(parts, 3), 1);
    RkSn_PropRecW props[2] = {};
    for (int i = 0; i < 2; ++i) {
        const std::u16string name = i == 0 ? u"长度" : u"材料";
        std::copy(name.begin(), name.end(), props[i].PropName);
        props[i].ItemID[0] = static_cast<char16_t>(u'P' + i);
    }
    EXPECT_EQ(_InsertMultRkSn_Prop(props, 2), 1);
    EXPECT_EQ(_CloseLocalDB(path.c_str()), 1);
    _SetCurDbType(0);
}

}  // namespace

std::filesystem::path WritePackage(const std::filesystem::path& folder, const PackageFiles& package,
                                   int32_t fileTime) {
    std::filesystem::create_directories(folder);
    writeTestFile(folder / "pubinfo.ini", "[Ctrl]\nMainPubType=" + std::to_string(package.mainPubType) +
                                              "\nNumSubModel=" + std::to_string(package.subModelCount) + "\n" +
                                              package.subModels);
    for (const auto& [name, bytes] : package.files) {
        const std::filesystem::path file = folder / name;
        std::filesystem::create_directories(file.parent_path());
        writeTestFile(file, bytes);
        // The time is set after the bytes are written, since writing would change it again. It
        // goes through from_sys because the file clock may count from another epoch than the
        // system clock.
        const std::filesystem::file_time_type time = std::filesystem::file_time_type::clock::from_sys(
            std::chrono::system_clock::from_time_t(static_cast<std::time_t>(fileTime)));
        std::filesystem::last_write_time(file, time);
    }
    const std::filesystem::path db = folder / "main.db";
    // A "main.db" that came with package.files, or was already in the folder, is kept as it is and
    // gets no component rows.
    if (!std::filesystem::exists(db)) {
        std::filesystem::copy_file(platform::programFolder() / "Template" / "RkStratahub.db", db);
        writePackageRows(db);
    }
    return folder / "pubinfo.ini";
}

std::string Crc32Text(const std::string& bytes) {
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()),
                            static_cast<uInt>(bytes.size()));
    // Eight digits and the terminating zero. The padding keeps leading zeros, so empty input gives
    // "00000000", and "123456789" gives "cbf43926".
    char text[9];
    std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(crc));
    return text;
}
