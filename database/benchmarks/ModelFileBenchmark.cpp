// Model-file speed against zlib, the floor of the format: a model cannot be
// read faster than its records inflate, nor written faster than they deflate
// at level 9.
//
// For models of 10 000, 100 000 and 500 000 entities (an int32 and a point
// after the entity fields), each iteration runs, on the same files, the
// operation and its reference in turn (the read first in even iterations,
// the reference first in odd ones) and times each side the same way:
//   BM_Write: saving the model, and deflating every record's bytes at level 9
//             (the record bytes are filed out beforehand; one z_stream reset
//             per record, no allocation). Both run on the benchmark's thread
//             alone and are timed in its CPU time (user and system, page
//             faults and file writes included): "write_s", "deflate_s",
//             "write_over_deflate" (goal: at most 2).
//   BM_Read:  opening the saved model into a new database, and inflating every
//             record of the files on one thread as the reader inflates them
//             (the compressed records are in memory beforehand, one z_stream
//             reset per record, the reader's output room, the same checks).
//             The read inflates records ahead on a second thread where the
//             process may run on more than one processor, so both sides are
//             timed in wall time, and in CPU time beside it:
//               "read_s"     the read's wall time (open, read, bind, close of
//                            the files; the database made before and checked
//                            after it are not counted);
//               "inflate_s"  the reference's wall time;
//               "read_over_inflate"  read_s over inflate_s (goal: at most 1.5
//                            on two processors);
//               "read_cpu_s" the read's CPU time over all the process's
//                            threads (both threads' user and system time);
//               "inflate_cpu_s"  the reference's CPU time (its one thread);
//               "read_cpu_over_inflate"  read_cpu_s over inflate_cpu_s.
//             Wall time counts what other processes on a shared machine take
//             from either side while it runs; CPU time does not.
// A model file counts at most 65 535 records, so the models of 100 000 and
// 500 000 entities are written and read as sliced models (slices of 7 MiB, as
// the publisher writes them). "peak_MB" is the process's peak resident size
// during the timed operation, "peak_extra_MB" what it grew by over the size
// before it. Each figure is the mean over four iterations (two with either
// side first); run with
// --benchmark_repetitions=N for medians on a busy machine, and pin the run to
// the cores it may use (taskset): CI machines may have two.
//
// BM_ReadLayers reads, as BM_Read does, a model of 100 000 entities spread
// over 256 layers in turn: a geological model keeps a layer per stratum and
// more, and each entity read looks its layer up in the layer table.

#include "database/HvDbBlockTable.h"
#include "database/HvDbBlockTableRecord.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbDatahttp.h"
#include "database/HvDbLayerTable.h"
#include "database/HvDbLayerTableRecord.h"
#include "database/HvRxClient.h"
#include "database/RkDbEntity.h"
#include "database/filer/RecordInflater.h"
#include "database/filer/RkDbFileMemFiler.h"
#include "database/filer/RkDbFiler.h"
#include "database/filer/RkDbHvbFiler.h"
#include "geometry/RkGeContext.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxSystemRegistry.h"

#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class BenchEntity : public RkDbEntity {
    HVRX_DECLARE_MEMBERS(BenchEntity)

public:
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override {
        Vand::ErrorStatus status = RkDbEntity::fileOutFields(filer);
        if (status != Vand::eOk) return status;
        filer->writeInt16(1);
        filer->writeInt32(mValue);
        filer->writePoint3d(mAt);
        return filer->filerStatus();
    }
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override {
        Vand::ErrorStatus status = RkDbEntity::fileInFields(filer);
        if (status != Vand::eOk) return status;
        int16_t version = 0;
        filer->readInt16(&version);
        filer->readInt32(&mValue);
        filer->readPoint3d(&mAt);
        return filer->filerStatus();
    }
    int32_t mValue = 0;
    RkGePoint mAt;
};

}  // namespace

HVRX_DEFINE_CONCRETE_CLASS(BenchEntity, RkDbEntity, 1)

namespace {

// The most records one model file counts.
constexpr int kMaxFileRecords = 65535;
// The slice size that the publisher writes.
constexpr long kSliceMaximum = 7340032;

// The clocks: the benchmark thread's CPU time (user and system, page faults
// and file writes included), wall time, and the CPU time of every thread of
// the process (the read may inflate ahead on a second thread).
double clockSeconds(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double threadSeconds() { return clockSeconds(CLOCK_THREAD_CPUTIME_ID); }
double wallSeconds() { return clockSeconds(CLOCK_MONOTONIC); }
double processSeconds() { return clockSeconds(CLOCK_PROCESS_CPUTIME_ID); }

// Registers the library's classes, the database and the entity class.
void registerClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    RkGeContext::gMatrixForm = kRowForm;
    hvRxClassInitialize();
    hvRegisterLibraryClasses();
    HvDbDatabase::rxInit();
    BenchEntity::rxInit();
}

// A kilobyte figure of /proc/self/status ("VmHWM", "VmRSS"); 0 when absent.
double statusMegabytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, field.size() + 1, field + ":") == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
    }
    return 0.0;
}

// Peak resident size during one operation, and what it grew by.
class PeakMemory {
public:
    PeakMemory() {
        // Writing 5 resets the peak to the current resident size.
        std::ofstream("/proc/self/clear_refs") << "5";
        mBefore = statusMegabytes("VmRSS");
    }
    double peak() const { return statusMegabytes("VmHWM"); }
    double extra() const { return peak() - mBefore; }

private:
    double mBefore = 0.0;
};

// One model of `count` entities in "*Model3D", with the files it is saved as.
struct BenchModel {
    int count = 0;
    // Layers besides "0" that the entities are spread over in turn; none puts them all on "0".
    int layers = 0;
    std::unique_ptr<HvDbDatabase> db;
    fs::path folder;
    // The file that readFile opens: the model file, or the sliced model's index.
    fs::path openPath;
    // Every record's bytes as the entity files them out, and compressed.
    std::vector<std::vector<uint8_t>> raw;
    std::vector<std::vector<uint8_t>> packed;
    bool sliced() const { return count > kMaxFileRecords; }
    ~BenchModel() {
        std::error_code error;
        if (!folder.empty()) fs::remove_all(folder, error);
    }
};

std::unique_ptr<HvDbDatabase> makeModel(int count, int layers) {
    auto db = std::make_unique<HvDbDatabase>(true, false);
    std::vector<DbObjectId> layerIds;
    HvDbLayerTable* layerTable = nullptr;
    if (layers > 0 && db->getLayerTable(layerTable, KtDb::kForWrite) == Vand::eOk) {
        for (int i = 0; i < layers; ++i) {
            auto* layer = new HvDbLayerTableRecord();
            layer->setName((L"stratum-" + std::to_wstring(i)).c_str());
            DbObjectId id;
            if (layerTable->add(id, layer) == Vand::eOk) {
                layerIds.push_back(id);
            } else {
                delete layer;
            }
        }
        layerTable->close();
    }
    for (int i = 0; i < count; ++i) {
        auto* entity = new BenchEntity();
        entity->mValue = i;
        entity->mAt = RkGePoint(i * 0.5, i * 0.25, i % 97);
        db->addKtDbEntity(entity);
        if (!layerIds.empty()) entity->setLayer(layerIds[static_cast<size_t>(i) % layerIds.size()]);
    }
    return db;
}

// Saves the model: one model file, or slices, a main file and an index.
bool saveModel(BenchModel& model) {
    if (!model.sliced()) return model.db->saveAs(model.openPath.wstring().c_str()) == Vand::eOk;
    HvDbDatahttp::IdArray ids;
    HvDbBlockTableRecordIterator* iterator = nullptr;
    model.db->newEntityIterator(iterator);
    for (; iterator && !iterator->done(); iterator->step()) {
        DbObjectId id;
        if (iterator->getEntityId(id) == Vand::eOk) ids.append(id);
    }
    delete iterator;
    HvDbDatahttp writer;
    writer.SetOperDatabase(model.db.get());
    writer.SetSavePath((model.folder.wstring() + L"/").c_str());
    writer.initIndexFile(nullptr);
    writer.SetCliceFileMax(kSliceMaximum);
    const bool saved = writer.SaveEntity(ids) == Vand::eOk;
    writer.SaveConFigFile(nullptr);
    writer.releaseIndexFile();
    return saved;
}

// One z_stream for every record, as a tuned reader and writer would hold it.
class Deflater {
public:
    Deflater() { mValid = deflateInit(&mStream, 9) == Z_OK; }
    ~Deflater() { deflateEnd(&mStream); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    // The compressed size of `data`, written into `out`; 0 on failure.
    size_t deflate(const std::vector<uint8_t>& data, std::vector<uint8_t>& out) {
        if (!mValid || deflateReset(&mStream) != Z_OK) return 0;
        const uLong bound = deflateBound(&mStream, static_cast<uLong>(data.size()));
        if (out.size() < bound) out.resize(bound);
        mStream.next_in = const_cast<Bytef*>(data.data());
        mStream.avail_in = static_cast<uInt>(data.size());
        mStream.next_out = out.data();
        mStream.avail_out = static_cast<uInt>(out.size());
        if (::deflate(&mStream, Z_FINISH) != Z_STREAM_END) return 0;
        return mStream.total_out;
    }

private:
    z_stream mStream{};
    bool mValid = false;
};

// The bytes of every record, filed out as the writer files them, and their
// level-9 zlib streams: the same bytes that the files hold.
void collectRecords(BenchModel& model) {
    RkDbHvbFiler filer;
    HvDbBlockTableRecordIterator* iterator = nullptr;
    model.db->newEntityIterator(iterator);
    Deflater deflater;
    std::vector<uint8_t> out;
    for (; iterator && !iterator->done(); iterator->step()) {
        RkDbEntity* entity = nullptr;
        if (iterator->getEntity(entity) != Vand::eOk || !entity) continue;
        const int32_t length = filer.GetObjectDataLength(entity);
        const uint8_t* bytes = filer.memFiler()->MemFile()->data();
        model.raw.emplace_back(bytes, bytes + length);
        const size_t packed = deflater.deflate(model.raw.back(), out);
        model.packed.emplace_back(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(packed));
    }
    delete iterator;
}

// The model of `count` entities over `layers` layers, made, saved and collected once per run.
BenchModel& benchModel(int count, int layers = 0) {
    static std::map<std::pair<int, int>, BenchModel> models;
    BenchModel& model = models[{count, layers}];
    if (model.db) return model;
    registerClasses();
    model.count = count;
    model.layers = layers;
    model.db = makeModel(count, layers);
    model.folder = fs::temp_directory_path() / ("murovantex-bench-" + std::to_string(::getpid()) + "-" +
                                                std::to_string(count) + "-" + std::to_string(layers));
    fs::remove_all(model.folder);
    fs::create_directories(model.folder);
    model.openPath = model.folder / (model.sliced() ? "RkHc_Index_.hvb" : "model.hvb");
    saveModel(model);
    collectRecords(model);
    return model;
}

int64_t folderBytes(const fs::path& folder) {
    int64_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file()) bytes += static_cast<int64_t>(entry.file_size());
    }
    return bytes;
}

// The figures of one benchmark: the operation's and the reference's times
// over all iterations, each taken on the same clocks, and the operation's
// peak memory.
class Figures {
public:
    // Runs and times the operation, watching its memory.
    template <typename Operation>
    void timeOperation(Operation operation) {
        PeakMemory memory;
        mOperation.time(operation);
        mPeak = std::max(mPeak, memory.peak());
        mExtra = std::max(mExtra, memory.extra());
    }
    // Runs and times the reference.
    template <typename Reference>
    void timeReference(Reference reference) {
        mReference.time(reference);
    }
    // Sets the counters of an operation that runs on the benchmark's thread
    // alone: both sides' CPU time of that thread per iteration under the two
    // names, their ratio, the peaks, and entities per second.
    void report(benchmark::State& state, const char* operation, const char* reference, const char* ratio,
                int entities) const {
        const double n = static_cast<double>(state.iterations());
        state.counters[operation] = mOperation.thread / n;
        state.counters[reference] = mReference.thread / n;
        state.counters[ratio] = mReference.thread > 0.0 ? mOperation.thread / mReference.thread : 0.0;
        state.SetLabel(std::string(operation) + ", " + reference + ": CPU time of the benchmark thread");
        reportCommon(state, entities);
    }
    // As report, for an operation that may run on several threads against a
    // reference on one: both sides' wall time under `operation` and
    // `reference` and its ratio under `ratio`; the operation's CPU time over
    // all the process's threads under `cpu`, the reference's (its one thread)
    // under `referenceCpu` and their ratio under `cpuRatio`.
    void reportThreaded(benchmark::State& state, const char* operation, const char* cpu, const char* reference,
                        const char* referenceCpu, const char* ratio, const char* cpuRatio, int entities) const {
        const double n = static_cast<double>(state.iterations());
        state.counters[operation] = mOperation.wall / n;
        state.counters[reference] = mReference.wall / n;
        state.counters[ratio] = mReference.wall > 0.0 ? mOperation.wall / mReference.wall : 0.0;
        state.counters[cpu] = mOperation.process / n;
        state.counters[referenceCpu] = mReference.thread / n;
        state.counters[cpuRatio] = mReference.thread > 0.0 ? mOperation.process / mReference.thread : 0.0;
        state.SetLabel(std::string(operation) + ", " + reference + ": wall time; " + cpu +
                       ": CPU time of every thread; " + referenceCpu + ": CPU time of its one thread");
        reportCommon(state, entities);
    }

private:
    // One side's seconds on every clock, summed over the iterations.
    struct Times {
        double thread = 0.0;
        double wall = 0.0;
        double process = 0.0;
        template <typename Run>
        void time(Run run) {
            const double threadStart = threadSeconds();
            const double wallStart = wallSeconds();
            const double processStart = processSeconds();
            run();
            // Stopped in the reverse order of starting: each clock's span holds the readings inside it.
            process += processSeconds() - processStart;
            wall += wallSeconds() - wallStart;
            thread += threadSeconds() - threadStart;
        }
    };

    void reportCommon(benchmark::State& state, int entities) const {
        state.counters["peak_MB"] = mPeak;
        state.counters["peak_extra_MB"] = mExtra;
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * entities);
    }

    Times mOperation;
    Times mReference;
    double mPeak = 0.0;
    double mExtra = 0.0;
};

// Runs the operation and the reference of one iteration in turn: the
// operation first in even iterations, the reference first in odd ones, so
// that neither side always runs on what the other left (caches, freed memory).
template <typename Operation, typename Reference>
void inTurn(int64_t iteration, Operation operation, Reference reference) {
    if (iteration % 2 == 0) {
        operation();
        reference();
    } else {
        reference();
        operation();
    }
}

void BM_Write(benchmark::State& state) {
    BenchModel& model = benchModel(static_cast<int>(state.range(0)));
    Deflater deflater;
    std::vector<uint8_t> out;
    Figures figures;
    int64_t iteration = 0;
    for (auto _ : state) {
        inTurn(
            iteration++,
            [&] {
                figures.timeOperation([&] {
                    if (!saveModel(model)) state.SkipWithError("save failed");
                });
            },
            [&] {
                figures.timeReference([&] {
                    for (const auto& record : model.raw) benchmark::DoNotOptimize(deflater.deflate(record, out));
                });
            });
    }
    figures.report(state, "write_s", "deflate_s", "write_over_deflate", model.count);
    state.counters["file_MB"] = static_cast<double>(folderBytes(model.folder)) / 1048576.0;
}

void readModel(benchmark::State& state, BenchModel& model) {
    // The reference inflates as the reader does (one stream reset per record,
    // the reader's room past the record, the same header and checksum check),
    // so that it is the floor of the read's own inflating.
    RecordInflater inflater;
    size_t longest = 0;
    for (const auto& record : model.raw) longest = std::max(longest, record.size());
    std::vector<uint8_t> out(longest + RecordInflater::kOutputRoom);
    Figures figures;
    int64_t iteration = 0;
    for (auto _ : state) {
        inTurn(
            iteration++,
            [&] {
                auto db = std::make_unique<HvDbDatabase>(false, false);
                figures.timeOperation([&] {
                    if (db->readFile(model.openPath.wstring().c_str()) != Vand::eOk) state.SkipWithError("read failed");
                });
                HvDbBlockTable* blocks = nullptr;
                HvDbBlockTableRecord* space = nullptr;
                if (db->getBlockTable(blocks, KtDb::kForRead) == Vand::eOk)
                    blocks->getAt(L"*Model3D", space, KtDb::kForRead);
                if (!space || space->entities().length() != model.count) state.SkipWithError("entities missing");
            },
            [&] {
                figures.timeReference([&] {
                    for (size_t i = 0; i < model.packed.size(); ++i) {
                        const std::vector<uint8_t>& packed = model.packed[i];
                        if (inflater.inflateExactly(packed.data(), packed.size(), out.data(), model.raw[i].size()) !=
                            1)
                            state.SkipWithError("inflate failed");
                    }
                });
            });
    }
    figures.reportThreaded(state, "read_s", "read_cpu_s", "inflate_s", "inflate_cpu_s", "read_over_inflate",
                           "read_cpu_over_inflate", model.count);
}

void BM_Read(benchmark::State& state) { readModel(state, benchModel(static_cast<int>(state.range(0)))); }

void BM_ReadLayers(benchmark::State& state) {
    readModel(state, benchModel(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
}

BENCHMARK(BM_Write)->Arg(10000)->Arg(100000)->Arg(500000)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_Read)->Arg(10000)->Arg(100000)->Arg(500000)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_ReadLayers)->Args({100000, 256})->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace
