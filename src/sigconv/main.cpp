// vexa-sigconv: converts a userdb signature database into signature file
// lines on standard output, with a summary on standard error.
// Usage: vexa-sigconv [FILE]   (standard input when FILE is absent or "-")
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "sigconv/sigconv.h"

int main(int argc, char** argv) {
    if (argc > 2) {
        std::cerr << "usage: vexa-sigconv [userdb.txt]\n";
        return 2;
    }
    std::string text;
    if (argc == 1 || std::string(argv[1]) == "-") {
        std::ostringstream all;
        all << std::cin.rdbuf();
        if (std::cin.bad()) {
            std::cerr << "vexa-sigconv: cannot read standard input\n";
            return 1;
        }
        text = all.str();
    } else {
        std::ifstream file(argv[1], std::ios::binary);
        if (!file) {
            std::cerr << "vexa-sigconv: cannot read " << argv[1] << "\n";
            return 1;
        }
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (file.bad()) {
            std::cerr << "vexa-sigconv: cannot read " << argv[1] << "\n";
            return 1;
        }
    }
    const vexa::Conversion result = vexa::ConvertUserDb(text);
    std::fwrite(result.lines.data(), 1, result.lines.size(), stdout);
    std::fflush(stdout);
    std::cerr << "vexa-sigconv: converted " << result.converted << ", loosened " << result.loosened
              << ", skipped " << (result.not_entry_point + result.malformed) << " (ep_only false "
              << result.not_entry_point << ", malformed " << result.malformed << ")\n";
    return 0;
}
