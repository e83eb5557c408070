// A cloud-storage component module for tests: its log-in answers the option
// it was given and its success query 1, so a test sees that calls reach it.
#include "net/call/CloudStorageComponent.h"

#include <new>

namespace {

// Holds no state, so calls may come in any order and uploads, downloads or copies that were added
// leave no trace in later results.
class StandInCloudStorage final : public ICloudStorage {
public:
    // Echoing the option shows that this argument arrives intact through the long parameter list.
    int32_t Login(const char*, uint16_t, const char*, const char*, int32_t option, int32_t* result) override {
        *result = option;
        return 0;
    }
    int32_t Logout(int32_t* result) override { return Done(result); }
    int32_t AddUpload(const char*, const char*) override { return 0; }
    int32_t RunUploads(int32_t, int32_t, int32_t* done) override { return Done(done); }
    int32_t AddDownload(const char*, const char*) override { return 0; }
    int32_t RunDownloads(int32_t, int32_t, int32_t, int32_t* done) override { return Done(done); }
    int32_t Rename(const char*, const char*, int32_t* result) override { return Done(result); }
    int32_t DeleteFile(const char*, int32_t* result) override { return Done(result); }
    int32_t DeleteFolder(const char*, int32_t* result) override { return Done(result); }
    int32_t SuccessQuery(const char*, int32_t* result) override {
        *result = 1;
        return 0;
    }
    int32_t AddCopy(const char*, const char*) override { return 0; }
    int32_t RunCopies(int32_t, int32_t* done) override { return Done(done); }
    int32_t BatchResult(int32_t* result) override { return Done(result); }

private:
    // Reports 0 both as the return value and through the pointer, which must refer to a writable
    // integer.
    static int32_t Done(int32_t* out) {
        *out = 0;
        return 0;
    }
};

}  // namespace

// C linkage and default visibility keep the plain name findable when the module is loaded at run
// time. Each call makes a new object, and a failed allocation gives null instead of an exception
// crossing the module boundary.
extern "C" __attribute__((visibility("default"))) ICloudStorage* CreateCloudStorageComponent() {
    return new (std::nothrow) StandInCloudStorage();
}
