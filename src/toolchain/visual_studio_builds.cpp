// The build numbers that Visual Studio's linker writes into the Rich
// header, by release, with the linker version that the same linker writes
// into the optional header (a build number alone recurs: 50727 is both
// Visual Studio 2005's and 2012's). Each row names where its numbers come
// from: the full version of the tools (14.xx.BUILD) that Microsoft lists for
// the release in its release notes and in the table of compiler versions of
// its C++ documentation. Only the builds so listed are here; any other is
// shown as its number.
#include <cstddef>

#include "toolchain/toolchain.h"

namespace vexa {
namespace {

struct BuildRange {
    std::uint8_t linker_major;  // the linker's version, as its optional header states it
    std::uint8_t linker_minor;
    std::uint32_t first;  // the linker's build numbers in that release
    std::uint32_t last;
    const char* release;
    const char* source;
};

constexpr BuildRange kBuilds[] = {
    {8, 0, 50727, 50727, "Visual Studio 2005", "link 8.00.50727, Visual Studio 2005 (MSVC 8.0)"},
    {9, 0, 21022, 21022, "Visual Studio 2008", "link 9.00.21022, Visual Studio 2008 (MSVC 9.0)"},
    {9, 0, 30729, 30729, "Visual Studio 2008 SP1", "link 9.00.30729, Visual Studio 2008 Service Pack 1"},
    {10, 0, 30319, 30319, "Visual Studio 2010", "link 10.00.30319, Visual Studio 2010 (MSVC 10.0)"},
    {10, 0, 40219, 40219, "Visual Studio 2010 SP1", "link 10.00.40219, Visual Studio 2010 Service Pack 1"},
    {11, 0, 50727, 50727, "Visual Studio 2012", "link 11.00.50727, Visual Studio 2012 (MSVC 11.0)"},
    {11, 0, 61030, 61030, "Visual Studio 2012 Update 4", "link 11.00.61030, Visual Studio 2012 Update 4"},
    {12, 0, 21005, 21005, "Visual Studio 2013", "link 12.00.21005, Visual Studio 2013 (MSVC 12.0)"},
    {12, 0, 40629, 40629, "Visual Studio 2013 Update 5", "link 12.00.40629, Visual Studio 2013 Update 5"},
    {14, 0, 23026, 23026, "Visual Studio 2015", "link 14.00.23026, Visual Studio 2015 release notes"},
    {14, 0, 23506, 23506, "Visual Studio 2015 Update 1",
     "link 14.00.23506, Visual Studio 2015 Update 1 release notes"},
    {14, 0, 23918, 23918, "Visual Studio 2015 Update 2",
     "link 14.00.23918, Visual Studio 2015 Update 2 release notes"},
    {14, 0, 24210, 24215, "Visual Studio 2015 Update 3",
     "link 14.00.24210 to 24215, Visual Studio 2015 Update 3 notes"},
    {14, 10, 25017, 25019, "Visual Studio 2017 15.0",
     "MSVC 14.10.25017, Visual Studio 2017 15.0 release notes"},
    {14, 11, 25506, 25508, "Visual Studio 2017 15.3",
     "MSVC 14.11.25506, Visual Studio 2017 15.3 release notes"},
    {14, 12, 25830, 25835, "Visual Studio 2017 15.5",
     "MSVC 14.12.25830, Visual Studio 2017 15.5 release notes"},
    {14, 13, 26128, 26132, "Visual Studio 2017 15.6",
     "MSVC 14.13.26128, Visual Studio 2017 15.6 release notes"},
    {14, 14, 26428, 26433, "Visual Studio 2017 15.7",
     "MSVC 14.14.26428, Visual Studio 2017 15.7 release notes"},
    {14, 15, 26726, 26732, "Visual Studio 2017 15.8",
     "MSVC 14.15.26726, Visual Studio 2017 15.8 release notes"},
    {14, 16, 27023, 27051, "Visual Studio 2017 15.9",
     "MSVC 14.16.27023 to 27051, Visual Studio 2017 15.9 notes"},
    {14, 20, 27508, 27508, "Visual Studio 2019 16.0",
     "MSVC 14.20.27508, Visual Studio 2019 16.0 release notes"},
    {14, 21, 27702, 27702, "Visual Studio 2019 16.1",
     "MSVC 14.21.27702, Visual Studio 2019 16.1 release notes"},
    {14, 22, 27905, 27905, "Visual Studio 2019 16.2",
     "MSVC 14.22.27905, Visual Studio 2019 16.2 release notes"},
    {14, 23, 28105, 28107, "Visual Studio 2019 16.3",
     "MSVC 14.23.28105, Visual Studio 2019 16.3 release notes"},
    {14, 24, 28314, 28319, "Visual Studio 2019 16.4",
     "MSVC 14.24.28314 to 28319, Visual Studio 2019 16.4 notes"},
    {14, 25, 28610, 28614, "Visual Studio 2019 16.5",
     "MSVC 14.25.28610, Visual Studio 2019 16.5 release notes"},
    {14, 26, 28805, 28806, "Visual Studio 2019 16.6",
     "MSVC 14.26.28805, Visual Studio 2019 16.6 release notes"},
    {14, 27, 29110, 29112, "Visual Studio 2019 16.7",
     "MSVC 14.27.29110, Visual Studio 2019 16.7 release notes"},
    {14, 28, 29333, 29337, "Visual Studio 2019 16.8",
     "MSVC 14.28.29333, Visual Studio 2019 16.8 release notes"},
    {14, 28, 29910, 29915, "Visual Studio 2019 16.9",
     "MSVC 14.28.29910, Visual Studio 2019 16.9 release notes"},
    {14, 29, 30037, 30040, "Visual Studio 2019 16.10",
     "MSVC 14.29.30037, Visual Studio 2019 16.10 release notes"},
    {14, 29, 30133, 30159, "Visual Studio 2019 16.11",
     "MSVC 14.29.30133 to 30159, Visual Studio 2019 16.11 notes"},
    {14, 30, 30705, 30709, "Visual Studio 2022 17.0",
     "MSVC 14.30.30705, Visual Studio 2022 17.0 release notes"},
    {14, 31, 31104, 31114, "Visual Studio 2022 17.1",
     "MSVC 14.31.31104, Visual Studio 2022 17.1 release notes"},
    {14, 32, 31328, 31332, "Visual Studio 2022 17.2",
     "MSVC 14.32.31328, Visual Studio 2022 17.2 release notes"},
    {14, 33, 31629, 31630, "Visual Studio 2022 17.3",
     "MSVC 14.33.31629, Visual Studio 2022 17.3 release notes"},
    {14, 34, 31933, 31938, "Visual Studio 2022 17.4",
     "MSVC 14.34.31933, Visual Studio 2022 17.4 release notes"},
    {14, 35, 32215, 32217, "Visual Studio 2022 17.5",
     "MSVC 14.35.32215, Visual Studio 2022 17.5 release notes"},
    {14, 36, 32532, 32537, "Visual Studio 2022 17.6",
     "MSVC 14.36.32532, Visual Studio 2022 17.6 release notes"},
    {14, 37, 32822, 32825, "Visual Studio 2022 17.7",
     "MSVC 14.37.32822, Visual Studio 2022 17.7 release notes"},
    {14, 38, 33130, 33145, "Visual Studio 2022 17.8",
     "MSVC 14.38.33130 to 33145, Visual Studio 2022 17.8 notes"},
    {14, 39, 33519, 33523, "Visual Studio 2022 17.9",
     "MSVC 14.39.33519, Visual Studio 2022 17.9 release notes"},
    {14, 40, 33808, 33813, "Visual Studio 2022 17.10",
     "MSVC 14.40.33808, Visual Studio 2022 17.10 release notes"},
    {14, 41, 34120, 34123, "Visual Studio 2022 17.11",
     "MSVC 14.41.34120, Visual Studio 2022 17.11 release notes"},
    {14, 42, 34433, 34438, "Visual Studio 2022 17.12",
     "MSVC 14.42.34433, Visual Studio 2022 17.12 release notes"},
    {14, 43, 34808, 34810, "Visual Studio 2022 17.13",
     "MSVC 14.43.34808, Visual Studio 2022 17.13 release notes"},
    {14, 44, 35207, 35222, "Visual Studio 2022 17.14",
     "MSVC 14.44.35207 to 35222, Visual Studio 2022 17.14 notes"},
};

}  // namespace

const char* VisualStudioRelease(std::uint8_t linker_major, std::uint8_t linker_minor, std::uint32_t build) {
    for (const BuildRange& row : kBuilds) {
        if (linker_major == row.linker_major && linker_minor == row.linker_minor && build >= row.first &&
            build <= row.last) {
            return row.release;
        }
    }
    return nullptr;
}

}  // namespace vexa
