// korvascript, the script interpreter. Until scripts run the program answers --version and
// otherwise says that it cannot run them.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("korvascript %s\n", KORVA_VERSION);
        return 0;
    }
    std::fprintf(stderr, "korvascript: scripts are not available yet\n");
    return 2;
}
