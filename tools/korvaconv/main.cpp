// korvaconv: converts Korvane videos; --framemd5 lists per-frame digests.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/common/framemd5.h"

namespace {

constexpr const char* kUsage = "Usage: korvaconv --framemd5 FILE\n"
                               "\n"
                               "  --framemd5 FILE  decode one pass of FILE and print, per frame,\n"
                               "                   'frame <index> <picture md5> <palette md5>'\n"
                               "  --help           show this text\n"
                               "  --version        show the version\n";

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("korvaconv %s\n", KORVA_VERSION);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--framemd5") == 0) {
        std::vector<std::string> lines;
        std::string error;
        const bool ok = korva::tools::FrameDigests(argv[2], lines, error);
        for (const auto& line : lines) std::printf("%s\n", line.c_str());
        if (!ok) {
            std::fprintf(stderr, "korvaconv: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    std::fputs(kUsage, stderr);
    return 2;
}
