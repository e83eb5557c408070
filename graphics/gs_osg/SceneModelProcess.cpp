// Model bytes from outside read in a process of their own: the model reader
// program (StrataModelReader, beside the graphics library) reads them with
// the same gated options and hands back the scene as an .osgb stream with
// its pictures inside, and the notes it made on files it could not read. A
// reader that crashes or loops then ends only that process: the program
// waits a bounded time, kills it when it is over, and takes the model as
// unread. The answers of recent reads are kept, so that a model drawn
// again is not read again.
#include "graphics/gs_osg/SceneFileGate.h"

#include "database/KtLogger.h"
#include "database/RkGsUnreadFiles.h"
#include "platform/os/ChildProcess.h"
#include "platform/os/Folders.h"
#include "platform/os/Guid.h"
#include "platform/os/IniFile.h"
#include "platform/os/PrivateTempFolder.h"
#include "platform/os/TextCodec.h"

#include <osgDB/ReaderWriter>
#include <osgDB/Registry>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <mutex>
#include <optional>
#include <sstream>
#include <system_error>

namespace scenefiles {

namespace {

constexpr char kReaderProgramName[] = "StrataModelReader";
// What the reader's answer file starts with.
constexpr char kAnswerMagic[] = "STRATA-MODEL-1\n";
// The reader's exit code when its arguments or files are wrong.
constexpr int kUsageExit = 2;

std::mutex g_readerMutex;
OutsideModelReader g_reader;

// The answers of the last reads, by what was read and the pictures it could
// name: a model drawn again (the same entity redrawn, or the same model placed
// many times) is taken from its answer instead of a new process. At most kMaxKeptAnswerBytes are kept;
// the oldest go first.
constexpr std::size_t kMaxKeptAnswerBytes = std::size_t{64} << 20;
struct KeptAnswer {
    std::string request;  // extension, folder, name and bytes, as read
    std::string answer;
};
std::list<KeptAnswer> g_keptAnswers;
std::size_t g_keptAnswerBytes = 0;

// The pictures in `folder` that a model could name, by name, size and time
// of change; nothing when there are too many to list each time.
std::optional<std::string> picturesIn(const std::filesystem::path& folder) {
    constexpr int kMostEntries = 4096;
    std::string list;
    if (folder.empty()) return list;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    int seen = 0;
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        if (++seen > kMostEntries) return std::nullopt;
        const std::string file = entries->path().filename().string();
        if (!isAllowed(FileKind::kImage, file)) continue;
        std::error_code ignored;
        const std::uintmax_t size = entries->file_size(ignored);
        const auto changed = entries->last_write_time(ignored).time_since_epoch().count();
        list += file + '\0' + std::to_string(size) + '\0' + std::to_string(changed) + '\0';
    }
    return list;
}

// What a read is kept by: what it reads and the pictures it may find; nothing
// when it is not to be kept.
std::optional<std::string> requestKey(const std::string& bytes, std::string_view extension,
                                      const std::filesystem::path& folder, std::string_view name) {
    const std::optional<std::string> pictures = picturesIn(folder);
    if (!pictures) return std::nullopt;
    std::string key;
    key.reserve(bytes.size() + extension.size() + name.size() + pictures->size() + 64);
    key.append(extension).push_back('\0');
    key.append(folder.string()).push_back('\0');
    key.append(name).push_back('\0');
    key.append(*pictures).push_back('\0');
    key.append(bytes);
    return key;
}

std::optional<std::string> keptAnswer(const std::string& request) {
    std::lock_guard<std::mutex> lock(g_readerMutex);
    for (auto kept = g_keptAnswers.begin(); kept != g_keptAnswers.end(); ++kept) {
        if (kept->request != request) continue;
        g_keptAnswers.splice(g_keptAnswers.begin(), g_keptAnswers, kept);
        return g_keptAnswers.front().answer;
    }
    return std::nullopt;
}

void keepAnswer(std::string request, std::string answer) {
    const std::size_t size = request.size() + answer.size();
    if (size > kMaxKeptAnswerBytes / 4) return;
    std::lock_guard<std::mutex> lock(g_readerMutex);
    g_keptAnswers.push_front({std::move(request), std::move(answer)});
    g_keptAnswerBytes += size;
    while (g_keptAnswerBytes > kMaxKeptAnswerBytes && !g_keptAnswers.empty()) {
        g_keptAnswerBytes -= g_keptAnswers.back().request.size() + g_keptAnswers.back().answer.size();
        g_keptAnswers.pop_back();
    }
}

OutsideModelReader currentReader() {
    std::lock_guard<std::mutex> lock(g_readerMutex);
    return g_reader;
}

std::filesystem::path readerProgram(const OutsideModelReader& reader) {
    if (!reader.program.empty()) return reader.program;
    static const int anchor = 0;
    return platform::moduleFolderOf(&anchor) / kReaderProgramName;
}

void putNumber(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

bool takeNumber(std::string_view& in, uint32_t& value) {
    if (in.size() < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) value |= uint32_t{static_cast<unsigned char>(in[i])} << (8 * i);
    in.remove_prefix(4);
    return true;
}

void putText(std::string& out, std::string_view text) {
    putNumber(out, static_cast<uint32_t>(text.size()));
    out.append(text);
}

bool takeText(std::string_view& in, std::string& text) {
    uint32_t length = 0;
    if (!takeNumber(in, length) || length > in.size()) return false;
    text.assign(in.substr(0, length));
    in.remove_prefix(length);
    return true;
}

osgDB::ReaderWriter* sceneStreamReaderWriter() {
    return osgDB::Registry::instance()->getReaderWriterForExtension("osgb");
}

void logReader(KtLog::Level level, const std::string& text) {
    KtLogger::getSysLogger()->log(level, __FILE__, __LINE__, __func__, "%s", text.c_str());
}

// Where the reader program puts the copy of the model's bytes that a reader
// of files by name reads: beside its input, named with the model's extension.
std::filesystem::path copyFileOf(const std::filesystem::path& input, std::string_view extension) {
    std::filesystem::path copy = input;
    copy += ".";
    copy += std::string(extension);
    return copy;
}

// Removes the files of one read, whatever way it ends (a reader that
// crashed leaves its copy of the bytes behind).
struct ReadFiles {
    std::filesystem::path input;
    std::filesystem::path answer;
    std::filesystem::path copy;
    ~ReadFiles() {
        std::error_code ignored;
        for (const std::filesystem::path* file : {&input, &answer, &copy}) {
            if (!file->empty()) std::filesystem::remove(*file, ignored);
        }
    }
};

// Takes the reader's answer: the notes it made (noted here in turn) and the
// scene, null when it read none or the answer is damaged.
osg::ref_ptr<osg::Node> takeAnswer(std::string_view answer, std::string_view name) {
    if (answer.substr(0, sizeof kAnswerMagic - 1) != kAnswerMagic) return nullptr;
    answer.remove_prefix(sizeof kAnswerMagic - 1);
    uint32_t notes = 0;
    if (!takeNumber(answer, notes) || notes > RkGsUnreadFiles::kMaxNotes) return nullptr;
    for (uint32_t i = 0; i < notes; ++i) {
        std::string path, reason;
        if (!takeText(answer, path) || !takeText(answer, reason)) return nullptr;
        RkGsUnreadFiles::note(platform::utf8ToWide(path), platform::utf8ToWide(reason));
    }
    if (answer.empty()) return nullptr;
    osgDB::ReaderWriter* reader = sceneStreamReaderWriter();
    if (!reader) return nullptr;
    std::istringstream stream(std::string(answer), std::ios::in | std::ios::binary);
    // The scene holds its pictures: the options let it open no file.
    const osg::ref_ptr<osgDB::Options> options = modelReadOptions({}, name);
    osgDB::ReaderWriter::ReadResult result =
        readOutside(name, false, osgDB::ReaderWriter::ReadResult(osgDB::ReaderWriter::ReadResult::ERROR_IN_READING_FILE),
                    [&] { return reader->readNode(stream, options); });
    return result.validNode() ? result.getNode() : nullptr;
}

}  // namespace

OutsideModelReader setOutsideModelReader(OutsideModelReader reader) {
    std::lock_guard<std::mutex> lock(g_readerMutex);
    std::swap(g_reader, reader);
    g_keptAnswers.clear();
    g_keptAnswerBytes = 0;
    return reader;
}

osg::ref_ptr<osg::Node> readModelSeparately(const std::string& bytes, std::string_view extension,
                                            const std::filesystem::path& folder, std::string_view name) {
    const OutsideModelReader reader = currentReader();
    const std::filesystem::path program = readerProgram(reader);
    const std::string shownName = name.empty() ? std::string("model.") + std::string(extension) : std::string(name);
    const auto unread = [&](const wchar_t* reason) -> osg::ref_ptr<osg::Node> {
        if (!name.empty()) noteUnreadModel(name, reason);
        return nullptr;
    };
    std::optional<std::string> request = requestKey(bytes, extension, folder, name);
    if (const std::optional<std::string> kept = request ? keptAnswer(*request) : std::nullopt) {
        osg::ref_ptr<osg::Node> node = takeAnswer(*kept, name);
        if (!node) return unread(L"文件已损坏或无法读取");
        return node;
    }
    const std::filesystem::path temp = platform::privateTempFolder();
    if (temp.empty()) {
        logReader(KtLog::kError, "no private temporary folder for the model reader: " + shownName);
        return unread(L"无法读取该文件");
    }
    ReadFiles files;
    const std::string stem = "model-" + platform::newGuidText();
    files.input = temp / (stem + ".in");
    files.answer = temp / (stem + ".out");
    files.copy = copyFileOf(files.input, extension);
    if (!platform::writeFileReplacing(files.input, bytes)) {
        logReader(KtLog::kError, "cannot hand the model to its reader: " + shownName);
        return unread(L"无法读取该文件");
    }
    std::string error;
    platform::ChildProcess::Options options;
    const std::unique_ptr<platform::ChildProcess> child = platform::ChildProcess::start(
        program.string(),
        {files.input.string(), std::string(extension), folder.string(), std::string(name), files.answer.string()},
        options, &error);
    if (!child) {
        logReader(KtLog::kError, "the model reader did not start (" + error + "): " + shownName);
        return unread(L"无法读取该文件：模型读取程序无法启动");
    }
    const uint64_t limit = reader.timeLimitMs + reader.msPerMegabyte * (bytes.size() >> 20);
    if (!child->wait(static_cast<uint32_t>(std::min<uint64_t>(limit, UINT32_MAX)))) {
        child->terminate();
        logReader(KtLog::kError, "the model reader took longer than " + std::to_string(limit) + " ms: " + shownName);
        return unread(L"文件已损坏：读取超时");
    }
    const int code = child->exitCode().value_or(-1);
    if (code != 0) {
        logReader(KtLog::kError, "the model reader ended with code " + std::to_string(code) + ": " + shownName);
        return unread(L"文件已损坏，读取时出错");
    }
    std::string answer;
    if (!platform::readFileBytes(files.answer, answer, kMaxModelFileBytes * 4)) {
        logReader(KtLog::kError, "the model reader gave no answer: " + shownName);
        return unread(L"文件已损坏或无法读取");
    }
    osg::ref_ptr<osg::Node> node = takeAnswer(answer, name);
    if (!node) return unread(L"文件已损坏或无法读取");
    if (request) keepAnswer(std::move(*request), std::move(answer));
    return node;
}

namespace {

// Bounds the address space of the reader process: a reader that believes
// the counts of a damaged file (an array of billions of points) asks for
// gigabytes, and past the bound its allocations fail instead of taking the
// machine's memory. The bound, 4 GiB and eight times the model's bytes, is
// far above what sound models take. Under the address sanitizer, whose
// shadow memory takes terabytes of address space, the program bounds its
// resident memory instead (see StrataModelReader).
void limitReaderMemory(const std::filesystem::path& input) {
#ifndef __SANITIZE_ADDRESS__
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(input, error);
    const rlim_t bound = (rlim_t{4} << 30) + 8 * static_cast<rlim_t>(error ? 0 : std::min(bytes, kMaxModelFileBytes));
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < bound)) return;
    limit.rlim_cur = bound;
    setrlimit(RLIMIT_AS, &limit);
#else
    (void)input;
#endif
}

}  // namespace

namespace {

// A run that cannot give an answer says why on its standard error (the
// caller logs its exit code; a user who runs the program by hand reads this).
int readerFailure(const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", kReaderProgramName, what.c_str());
    return kUsageExit;
}

}  // namespace

int modelReaderMain(int argc, char** argv) {
    if (argc != 6)
        return readerFailure(std::string("usage: ") + kReaderProgramName +
                             " <model bytes> <extension> <folder> <model name> <answer file>");
    const std::filesystem::path input = argv[1];
    limitReaderMemory(input);
    const std::string extension = argv[2];
    const std::filesystem::path folder = argv[3];
    const std::string name = argv[4];
    const std::filesystem::path answerPath = argv[5];
    std::string bytes;
    if (!platform::readFileBytes(input, bytes, kMaxModelFileBytes))
        return readerFailure("cannot read the model bytes " + input.string());
    const osg::ref_ptr<osg::Node> node =
        readModelBytesHere(std::move(bytes), extension, folder, name, copyFileOf(input, extension));
    std::string answer = kAnswerMagic;
    const std::vector<RkGsUnreadFiles::Note> notes = RkGsUnreadFiles::take();
    putNumber(answer, static_cast<uint32_t>(notes.size()));
    for (const RkGsUnreadFiles::Note& note : notes) {
        putText(answer, platform::wideToUtf8(note.path));
        putText(answer, platform::wideToUtf8(note.reason));
    }
    if (node.valid()) {
        osgDB::ReaderWriter* writer = sceneStreamReaderWriter();
        if (!writer) return readerFailure("no writer for the scene of the answer");
        std::ostringstream scene(std::ios::out | std::ios::binary);
        const osg::ref_ptr<osgDB::Options> options = new osgDB::Options("WriteImageHint=IncludeData");
        if (!writer->writeNode(*node, scene, options.get()).success())
            return readerFailure("cannot write the scene of the answer");
        answer += scene.str();
    }
    return platform::writeFileReplacing(answerPath, answer) ? 0
                                                            : readerFailure("cannot write the answer " +
                                                                            answerPath.string());
}

}  // namespace scenefiles
