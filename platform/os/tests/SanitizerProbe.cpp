// Reads one element past a heap buffer when asked to; under AddressSanitizer
// that read ends the program with a report and a failing exit code.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    int count = argc > 1 ? std::atoi(argv[1]) : 4;
    int* values = new int[4];
    std::memset(values, 0, sizeof(int) * 4);
    int sum = 0;
    for (int i = 0; i < count; ++i) sum += values[i];
    delete[] values;
    std::printf("%d\n", sum);
    return 0;
}
