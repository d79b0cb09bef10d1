#include "tools/common/open_problem.h"

#include <cstring>
#include <fstream>

#include "platform/files.h"

namespace korva::tools {

// The platform's reason comes first; only a file the platform finds nothing wrong with has its
// header read to tell what kind of damage it has.
std::string CannotOpen(const std::string& path) {
    std::string why = platform::FileProblem(path.c_str());
    if (why.empty()) {
        constexpr size_t kHeaderBytes = 104;
        char header[kHeaderBytes] = {};
        std::ifstream in(path, std::ios::binary);
        in.read(header, sizeof header);
        const size_t got = size_t(in.gcount());
        // Fewer than 4 bytes or another signature means it is not a video; a whole header puts the
        // decoder's refusal down to the file's tables or trees.
        if (got < 4 || std::memcmp(header, "KRV2", 4) != 0)
            why = "is not a Korvane video";
        else if (got < kHeaderBytes)
            why = "ends at byte " + std::to_string(got) + ", inside its header";
        else
            why = "not a playable Korvane video: its tables or trees are damaged or cut short";
    }
    return "cannot open " + path + ": " + why;
}

} // namespace korva::tools
