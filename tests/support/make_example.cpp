// Writes the example console image and its signature file into a folder,
// for trying the tool out.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "e2e_images.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_example <folder>\n";
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    const std::filesystem::path folder(argv[1]);
    std::ofstream(folder / "console.exe", std::ios::binary) << vexa_test::ConsoleImage();
    std::ofstream(folder / "VEXA.SIG", std::ios::binary) << vexa_test::ConsoleSignatures();
    return 0;
}
