// A child for the process tests.
//   processProbe <file> <code> [words...]: writes the words, each ended by a zero byte, to <file>
//                                          (a FIFO works too) and exits with <code>.
//   processProbe --until-eof:              reads standard input to its end, then exits with 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--until-eof") == 0) {
        while (std::fgetc(stdin) != EOF) {
        }
        return 0;
    }
    if (argc < 3) return 100;
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) return 101;
    for (int i = 3; i < argc; ++i) std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, out);
    std::fclose(out);
    return std::atoi(argv[2]);
}
