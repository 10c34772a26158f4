// Runs one fuzz target over its seed corpus once, without libFuzzer, in every build with tests:
// each file of the folder goes to the target as libFuzzer hands it an input. The run fails when
// the folder holds no seed, when the target fails on a seed (it traps or aborts), and when the
// target leaves anything behind in the temporary folder ($TMPDIR, and /tmp where a mount
// namespace of its own may be had) after it ended as libFuzzer ends a run, with exit().
//   usage: fuzz_replay_NAME CORPUS_FOLDER
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    std::vector<fs::path> seeds;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(argv[1], ec))
        if (entry.is_regular_file()) seeds.push_back(entry.path());
    std::sort(seeds.begin(), seeds.end());
    if (seeds.empty()) {
        std::fprintf(stderr, "no seed corpus in %s: the target would start from nothing\n", argv[1]);
        return 1;
    }
    std::string temp = (fs::temp_directory_path() / "orv-fuzz-replay-XXXXXX").string();
    if (mkdtemp(temp.data()) == nullptr) {
        std::perror("mkdtemp");
        return 2;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // The target's temporary folder, and /tmp itself where this process may have a mount
        // namespace of its own: a target that writes to a fixed place in /tmp is seen too.
        if (unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            mount(temp.c_str(), "/tmp", nullptr, MS_BIND, nullptr) == 0)
            setenv("TMPDIR", "/tmp", 1);
        else
            setenv("TMPDIR", temp.c_str(), 1);
        if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
        for (const fs::path& seed : seeds) {
            std::ifstream in(seed, std::ios::binary);
            const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            std::fprintf(stderr, "seed %s (%zu bytes)\n", seed.filename().c_str(), bytes.size());
            // libFuzzer hands every input in memory of its own size: one past it is outside.
            std::vector<uint8_t> input(bytes.begin(), bytes.end());
            LLVMFuzzerTestOneInput(input.empty() ? nullptr : input.data(), input.size());
        }
        std::exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    int result = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the target failed on its seeds (status %d)\n", status);
        result = 1;
    }
    for (const auto& left : fs::directory_iterator(temp, ec)) {
        std::fprintf(stderr, "left in the temporary folder: %s\n", left.path().filename().c_str());
        result = 1;
    }
    fs::remove_all(temp, ec);
    if (result == 0) std::printf("%zu seeds run\n", seeds.size());
    return result;
}
