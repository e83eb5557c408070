// A tiny module that the dynamic-library tests open by file name.
extern "C" __attribute__((visibility("default"))) int platformTestModuleAnswer(int x) { return x * 2 + 1; }

extern "C" __attribute__((visibility("default"))) const void* platformTestModuleAddress() {
    return reinterpret_cast<const void*>(&platformTestModuleAnswer);
}
