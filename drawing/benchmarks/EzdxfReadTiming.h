#pragma once

// ezdxf's reading time of DXF files, measured by the system Python in the
// benchmark's own run, for the benchmarks' ratios. Header-only: each
// benchmark program includes it once.

#include "platform/os/ChildProcess.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace drawing_bench {

// Free memory the heap keeps instead of returning it to the system: both
// readers run with glibc's heap trimming off (mallopt in the benchmark,
// MALLOC_TRIM_THRESHOLD_ for Python), so that repeated reads measure the
// readers and not the first touch of fresh pages.
constexpr int kTrimThreshold = 1 << 30;

// Reads every file with ezdxf repeatedly for about a second each and writes
// the mean time per read, one line per file. Exit code 77 when ezdxf is not
// installed.
inline constexpr char kEzdxfReadScript[] =
    "import sys, time\n"
    "try:\n"
    "    import ezdxf\n"
    "except ImportError:\n"
    "    sys.exit(77)\n"
    "out, seconds = sys.argv[1], float(sys.argv[2])\n"
    "with open(out, 'w') as f:\n"
    "    for path in sys.argv[3:]:\n"
    "        try:\n"
    "            ezdxf.readfile(path)\n"
    "            n, start = 0, time.perf_counter()\n"
    "            while True:\n"
    "                ezdxf.readfile(path)\n"
    "                n += 1\n"
    "                if time.perf_counter() - start >= seconds: break\n"
    "            f.write('%.9f\\n' % ((time.perf_counter() - start) / n))\n"
    "        except Exception:\n"
    "            f.write('0\\n')\n";

// ezdxf's seconds per read of each file (0 for a file it could not read);
// all zeros when ezdxf cannot run. `scratch` is a folder for the results.
inline std::vector<double> ezdxfReadSeconds(const std::vector<std::filesystem::path>& files,
                                            const std::filesystem::path& scratch) {
    std::vector<double> seconds(files.size(), 0.0);
    const std::filesystem::path result = scratch / "ezdxf-times.txt";
    // Debian's ezdxf goes with the system's interpreter.
    std::vector<std::string> arguments = {"MALLOC_TRIM_THRESHOLD_=" + std::to_string(kTrimThreshold),
                                          "/usr/bin/python3", "-c", kEzdxfReadScript, result.string(), "1.0"};
    for (const auto& file : files) arguments.push_back(file.string());
    auto child = platform::ChildProcess::start("/usr/bin/env", arguments);
    if (!child || !child->wait(600000) || child->exitCode().value_or(1) != 0) return seconds;
    std::ifstream in(result);
    for (double& s : seconds) {
        if (!(in >> s)) s = 0;
    }
    return seconds;
}

}  // namespace drawing_bench
