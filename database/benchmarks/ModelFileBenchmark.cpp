// Model-file throughput: writing and reading 100 000 entities that file an
// int32 and a point after the entity fields. One model file counts at most
// 65 535 records, so the model is written as two files of 50 000 entities;
// the counters give MB/s (bytes_per_second) and entities/s (items_per_second)
// over both.

#include "database/HvDbDatabase.h"
#include "database/HvRxClient.h"
#include "database/RkDbEntity.h"
#include "database/filer/RkDbFiler.h"
#include "geometry/RkGeContext.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxSystemRegistry.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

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

constexpr int kEntities = 100000;
constexpr int kFiles = 2;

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

std::wstring filePath(int index) {
    std::filesystem::path file = std::filesystem::temp_directory_path() /
                                 ("murovantex-bench-" + std::to_string(::getpid()) + "-" + std::to_string(index) + ".hvb");
    return file.wstring();
}

// A database holding `count` entities in "*Model3D".
std::unique_ptr<HvDbDatabase> makeModel(int count, int first) {
    auto db = std::make_unique<HvDbDatabase>(true, false);
    for (int i = 0; i < count; ++i) {
        auto* entity = new BenchEntity();
        entity->mValue = first + i;
        entity->mAt = RkGePoint(i * 0.5, i * 0.25, (first + i) % 97);
        db->addKtDbEntity(entity);
    }
    return db;
}

int64_t sizeOf(const std::wstring& path) {
    std::error_code error;
    auto size = std::filesystem::file_size(std::filesystem::path(path), error);
    return error ? 0 : static_cast<int64_t>(size);
}

void BM_WriteModel(benchmark::State& state) {
    registerClasses();
    std::unique_ptr<HvDbDatabase> models[kFiles];
    for (int f = 0; f < kFiles; ++f) models[f] = makeModel(kEntities / kFiles, f * kEntities / kFiles);
    int64_t bytes = 0;
    for (auto _ : state) {
        for (int f = 0; f < kFiles; ++f) {
            if (models[f]->saveAs(filePath(f).c_str()) != Vand::eOk) state.SkipWithError("save failed");
            bytes += sizeOf(filePath(f));
        }
    }
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kEntities);
    for (int f = 0; f < kFiles; ++f) std::filesystem::remove(std::filesystem::path(filePath(f)));
}
BENCHMARK(BM_WriteModel)->Unit(benchmark::kMillisecond);

void BM_ReadModel(benchmark::State& state) {
    registerClasses();
    for (int f = 0; f < kFiles; ++f) makeModel(kEntities / kFiles, f * kEntities / kFiles)->saveAs(filePath(f).c_str());
    int64_t bytes = 0;
    for (auto _ : state) {
        for (int f = 0; f < kFiles; ++f) {
            HvDbDatabase db(false, false);
            if (db.readFile(filePath(f).c_str()) != Vand::eOk) state.SkipWithError("read failed");
            bytes += sizeOf(filePath(f));
            benchmark::DoNotOptimize(db.approxNumObjects());
        }
    }
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kEntities);
    for (int f = 0; f < kFiles; ++f) std::filesystem::remove(std::filesystem::path(filePath(f)));
}
BENCHMARK(BM_ReadModel)->Unit(benchmark::kMillisecond);

}  // namespace
