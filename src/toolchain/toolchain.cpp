// The facts weighed into one name: a family of start-up code, the language
// compiler on top of it, and a packer or installer around it. Where the
// facts name two families that never go together, the name is left out.
#include "toolchain/toolchain.h"

#include "toolchain/build_facts.h"

namespace vexa {
namespace {

// GCC's identification texts come in link order: the run-time's start-up
// object first, then GCC's own crtbegin.o, then the program's first object.
// When GCC compiled that object, the second and third texts are the same
// and not the run-time's; when Clang did, it left none, and the next text
// is that of a library member, the run-time's. Gives GCC's version text,
// or empty when the program's code is not GCC's by this rule.
std::string GccOfProgram(const std::vector<std::string>& first) {
    if (first.size() < 3 || first[1] != first[2] || first[1] == first[0]) return {};
    const std::size_t close = first[1].find(") ");
    return close == std::string::npos ? std::string() : first[1].substr(close + 2);
}

// "go1.21.5" gives 1.21.5; any other text is kept as it is.
std::string GoVersion(const std::string& text) {
    if (text.size() > 2 && text.compare(0, 2, "go") == 0 && text[2] >= '0' && text[2] <= '9') {
        return text.substr(2);
    }
    return text;
}

struct Named {
    std::string name;
    std::string version;
};

// The family of the start-up code and its compiler.
Named BaseName(const BuildFacts& facts, std::vector<std::string>& evidence) {
    // The families that the facts claim, each at most once.
    std::vector<const char*> claims;
    const auto claim = [&](bool holds, const char* family) {
        if (holds) claims.push_back(family);
    };
    // Go's and .NET's own marks settle the family whatever run-time is
    // linked in besides (cgo links MinGW-w64's; C++/CLI links Visual C++'s).
    if (facts.dotnet) return {".NET", facts.dotnet_version};
    if (facts.go) return {"Go", GoVersion(facts.go_version)};
    // Wine's modules are built by MinGW-w64 and carry Wine's mark.
    if (facts.wine) return {"Wine built-in", ""};
    claim(facts.rich.valid || facts.msvc_runtime, "Microsoft Visual C++");
    claim(facts.mingw_w64, "MinGW-w64");
    claim(facts.mingw_org || facts.mingw_org_runtime, "mingw.org");
    claim(facts.cygwin, "Cygwin");
    claim(facts.msys2, "MSYS2");
    claim(facts.fpc, "Free Pascal");
    claim(facts.gnu_efi, "GNU-EFI");
    claim(facts.grub, "GNU GRUB");
    claim(facts.delphi, "Delphi");
    if (claims.size() > 1) {
        std::string text = "evidence disagrees:";
        for (std::size_t i = 0; i < claims.size(); ++i) {
            text += (i == 0 ? " " : i + 1 == claims.size() ? " and " : ", ");
            text += claims[i];
        }
        evidence.push_back(text + "; no name given");
        return {};
    }
    if (claims.empty()) return {};
    const std::string family = claims[0];
    if (family == "Microsoft Visual C++") {
        if (!facts.rich.valid) return {family, ""};
        const std::uint32_t build = facts.rich.linker_build;
        const char* release = VisualStudioRelease(facts.linker_major, facts.linker_minor, build);
        if (release != nullptr) return {family, release};
        return {family, build == 0 ? "" : "build " + std::to_string(build)};
    }
    if (family == "MinGW-w64") {
        const std::string gcc = GccOfProgram(facts.gcc_first);
        if (!gcc.empty()) return {"MinGW-w64 GCC", gcc};
        // LLVM's lld writes 14.0 as the linker's version, as Microsoft's
        // linker does, which also writes a Rich header; GNU ld writes its
        // own (2.x), under GCC and Clang alike.
        if (facts.linker_major == 14 && !facts.rich.found) return {"Clang with mingw-w64", ""};
        return {"MinGW-w64", ""};
    }
    if (family == "mingw.org") {
        // Its own GCC names itself; another GCC's text is the program's by
        // the rule of MinGW-w64's.
        if (!facts.mingw_org_version.empty()) return {"mingw.org GCC", facts.mingw_org_version};
        return {"mingw.org GCC", GccOfProgram(facts.gcc_first)};
    }
    if (family == "Free Pascal") return {family, facts.fpc_version};
    return {family, ""};
}

}  // namespace

Toolchain IdentifyToolchain(InputFile& image, const Examination& found) {
    ImageBytes bytes;
    bytes.image = &image;
    bytes.length = found.length < 0 ? 0 : found.length;
    bytes.found = &found;
    BuildFacts facts = ReadBuildFacts(bytes);
    Toolchain result;
    result.evidence = std::move(facts.evidence);
    Named base = BaseName(facts, result.evidence);
    // A language whose compiler builds on another family's run-time, named
    // only on top of that family.
    if (facts.rust && !base.name.empty()) {
        base.name += " (Rust)";
        base.version.clear();
    } else if (facts.gnat && base.name == "MinGW-w64 GCC") {
        base.name += " (GNAT)";
    }
    // An installer's stub is the installer's own; a packer wraps what it
    // packs.
    Named outer = base;
    if (!facts.installer.empty()) outer = {facts.installer, facts.installer_version};
    const std::string packer = facts.upx ? std::string("UPX") : facts.packer;
    if (!packer.empty()) {
        const std::string version = facts.upx ? facts.upx_version : std::string();
        std::string name = packer + (version.empty() ? "" : " " + version);
        if (!outer.name.empty()) name += ", packing " + outer.name;
        outer = {name, version};
    }
    result.name = std::move(outer.name);
    result.version = result.name.empty() ? std::string() : std::move(outer.version);
    return result;
}

}  // namespace vexa
