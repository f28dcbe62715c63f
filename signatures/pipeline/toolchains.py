"""Samples that Debian's toolchains build from the sample programs, here
or in the chroot of another release: one function per toolchain of
SOURCES, each giving the builds to make."""
import glob
import os
import pathlib
import shutil
from typing import TYPE_CHECKING, List, Optional, Tuple

from . import cache, debsrc, programs
from .build import Build, Place, go_root, has
from .cache import Cache
from .common import run
from .sets import OTHER, SETS

if TYPE_CHECKING:  # sources.py names these functions in its rows
    from .sources import Source

MINGW = ("*mingw-w64*", "clang", "clang-[0-9]*", "lld", "lld-[0-9]*")
ARCHES = (("i686", "32-bit"), ("x86_64", "64-bit"))
KINDS = ("console", "GUI", "DLL")
NSIS_TARGETS = (("x86-ansi", "32-bit"), ("x86-unicode", "32-bit"), ("amd64-unicode", "64-bit"))
# The compilers built here from Debian's sources, and Go, also build the third sample program of each kind, for the
# other products.
THREE_SETS = tuple(zip(SETS + (OTHER,), (0, 1, 2)))


def mingw(source: "Source", place: Place, store: Cache) -> List[Build]:
    """MinGW-w64 GCC, C and C++, both thread models, and Clang with lld
    over mingw-w64's start-up objects, in every build of the row."""
    builds = []
    for arch, bits in ARCHES:
        for kind in KINDS:
            for half, n in zip(SETS, (0, 1)):
                for lang, sources, ext in (("c", programs.C_SOURCES, "c"), ("c++", programs.CPP_SOURCES, "cpp")):
                    for model in ("win32", "posix", "clang"):
                        compiler = "%s-w64-mingw32-%s-%s" % (arch, "gcc" if lang == "c" else "g++", model)
                        target: List[str] = []
                        libs: List[str] = []
                        if model == "clang":
                            # Clang with lld links mingw-w64's own start-up
                            # objects and GCC's run-time libraries (those of
                            # the posix thread model, for std::thread).
                            compiler = "clang" if lang == "c" else "clang++"
                            gcc = glob.glob("/usr/lib/gcc/%s-w64-mingw32/*-posix" % arch)
                            if place.root is not None or not gcc or not has(place, "ld.lld"):
                                continue
                            target = ["--target=%s-w64-mingw32" % arch, "-fuse-ld=lld", "-L" + gcc[0]]
                            if lang == "c++":
                                target += ["-isystem", gcc[0] + "/include/c++",
                                           "-isystem", "%s/include/c++/%s-w64-mingw32" % (gcc[0], arch)]
                                libs = ["-lpthread"]
                        if not has(place, compiler):
                            continue
                        for options in source.options:
                            tag = "mingw-%s-%s-%s-%s-%s-%d" % (arch, ext, model, kind, options.replace(" ", ""), n)
                            out = tag + (".dll" if kind == "DLL" else ".exe")
                            flags = {"GUI": ["-mwindows"], "DLL": ["-shared"], "console": []}[kind]
                            step = (compiler, *target, *options.split(), *flags, "-o", out, tag + "." + ext, *libs)
                            builds.append(Build(("mingw", bits, kind, half), out, (step,),
                                                ((tag + "." + ext, sources[kind][n]),), packages=MINGW))
    return builds


def mingw_wide(source: "Source", place: Place, store: Cache) -> List[Build]:
    """Console programs with the wide-character entry (-municode)."""
    builds = []
    for arch, bits in ARCHES:
        compiler = "%s-w64-mingw32-gcc-win32" % arch
        if not has(place, compiler):
            continue
        for half, n in zip(SETS, (0, 1)):
            for options in source.options:
                out = "mingw-%s-wide%s-%d.exe" % (arch, options.replace(" ", ""), n)
                step = (compiler, "-municode", *options.split(), "-o", out, "wide.c")
                builds.append(Build(("mingw", bits, "console", half), out, (step,),
                                    (("wide.c", programs.WIDE_SOURCES[n]),), packages=MINGW))
    return builds


def gnat(source: "Source", place: Place, store: Cache) -> List[Build]:
    """GNAT's programs, which start in mingw-w64's console start-up code."""
    builds = []
    for arch, bits in ARCHES:
        gnatmake = "%s-w64-mingw32-gnatmake" % arch
        if not has(place, gnatmake):
            continue
        for half, n in zip(SETS, (0, 1)):
            for options in source.options:
                builds.append(Build(("mingw", bits, "console", half), "hello.exe",
                                    ((gnatmake, options, "-q", "hello.adb", "-o", "hello.exe"),),
                                    (("hello.adb", programs.ADA_SOURCES[n]),), packages=MINGW))
    return builds


def mono(source: "Source", place: Place, store: Cache) -> List[Build]:
    """Mono's C# compiler: the x86 entry stub of every platform and target
    that has one (an x64 or Itanium assembly has no entry code)."""
    if not has(place, "mcs"):
        return []
    builds = []
    for half, n in zip(SETS, (0, 1)):
        for platform in ("anycpu", "anycpu32bitpreferred", "x86", "x64", "arm", "itanium"):
            for target in ("exe", "winexe", "library"):
                out = "mono-%s-%s-%d.%s" % (platform, target, n, "dll" if target == "library" else "exe")
                step = ("mcs", "-platform:" + platform, "-target:" + target, "-out:" + out, "mono.cs")
                builds.append(Build(("mono", platform, "", half), out, (step,), (("mono.cs", programs.CS_SOURCES[n]),),
                                    packages=("mono-mcs", "mono-runtime")))
    return builds


def nsis(source: "Source", place: Place, store: Cache) -> List[Build]:
    """NSIS installers: x86 ANSI and Unicode and amd64 stubs, every
    compressor, plain and solid; set B's installers carry a file."""
    if not has(place, "makensis"):
        return []
    builds = []
    for target, bits in NSIS_TARGETS:
        for half, n in zip(SETS, (0, 1)):
            for compressor in ("zlib", "bzip2", "lzma"):
                for solid in ("", "/SOLID "):
                    out = "nsis-%s-%s%s-%d.exe" % (target, compressor, "-solid" if solid else "", n)
                    script = out[:-4] + ".nsi"
                    extra = '  SetOutPath "$TEMP"\n  File "%s"\n' % script if n else ""
                    text = programs.NSIS_SCRIPT.format(target="Target %s" % target, solid=solid,
                                                       compressor=compressor, out=out, n=n, extra=extra)
                    builds.append(Build(("nsis", bits, target, half), out, (("makensis", "-V1", script),),
                                        ((script, text),), packages=("nsis", "nsis-common")))
    return builds


def go(source: "Source", place: Place, store: Cache) -> List[Build]:
    """Go for windows/386, amd64 and arm64, in every build of the row."""
    if not has(place, "go"):
        return []
    # Go's own build cache: keyed by what goes in, so shared by every run.
    folder = (place.root / "build") if place.root is not None else store.path("go", place.release)
    scratch = [("GOCACHE", str(folder / "go-cache")), ("GOPATH", str(folder / "go-path"))]
    root = go_root(place)
    if root is not None:
        scratch.append(("GOROOT", root))
    builds = []
    for half, n in THREE_SETS:
        for arch, bits in (("386", "32-bit"), ("amd64", "64-bit"), ("arm64", "ARM64")):
            for flags in source.options:
                out = "go-%s%s.exe" % (arch, flags.replace(" ", "").replace("=", ""))
                env = (("GOOS", "windows"), ("CGO_ENABLED", "0"), ("GOARCH", arch))
                builds.append(Build(("go", bits, "", half), out,
                                    (("go", "build", "-ldflags=" + flags, "-o", out, "main.go"),),
                                    (("main.go", programs.GO_SOURCES[n]),), env,
                                    ("golang-go", "golang-[0-9]*-go", "golang-[0-9]*-src"),
                                    scratch_env=tuple(scratch)))
    return builds


def gnu_efi(source: "Source", place: Place, store: Cache) -> List[Build]:
    """gnu-efi applications for x86-64 and ia32: compiled, linked as a
    shared object and converted with objcopy."""
    copy = ("-j", ".text", "-j", ".sdata", "-j", ".data", "-j", ".rodata", "-j", ".dynamic", "-j", ".dynsym",
            "-j", ".rel", "-j", ".rela", "-j", ".rel.*", "-j", ".rela.*", "-j", ".reloc")
    arches = (("x86_64", "x86-64", [], "/usr/lib", "elf_x86_64", "efi-app-x86_64"),
              ("ia32", "ia32", ["-m32"], "/usr/lib32", "elf_i386", "efi-app-ia32"))
    builds = []
    for half, n in zip(SETS, (0, 1)):
        for arch, name, cflags, lib, emulation, target in arches:
            if not os.path.exists("%s/crt0-efi-%s.o" % (lib, arch)):
                continue
            for opt in source.options:
                base_name = "gnuefi-%s%s-%d" % (arch, opt, n)
                extra = (["-mno-red-zone", "-maccumulate-outgoing-args", "-DEFI_FUNCTION_WRAPPER"]
                         if arch == "x86_64" else [])
                steps = (("gcc", *cflags, "-I/usr/include/efi", "-I/usr/include/efi/%s" % arch, "-fpic",
                          "-ffreestanding", "-fno-stack-protector", "-fno-stack-check", "-fshort-wchar", *extra, opt,
                          "-c", base_name + ".c", "-o", base_name + ".o"),
                         ("ld", "-m", emulation, "-shared", "-Bsymbolic", "-L" + lib,
                          "-T%s/elf_%s_efi.lds" % (lib, arch), "%s/crt0-efi-%s.o" % (lib, arch), base_name + ".o",
                          "-o", base_name + ".so", "-lgnuefi", "-lefi"),
                         ("objcopy", *copy, "--target", target, "--subsystem=10", base_name + ".so",
                          base_name + ".efi"))
                builds.append(Build(("gnu-efi", name, "", half), base_name + ".efi", steps,
                                    ((base_name + ".c", programs.EFI_SOURCES[n]),),
                                    packages=("gnu-efi", "gcc", "gcc-[0-9]*", "binutils", "binutils-*-linux-gnu")))
    return builds


def grub_images(modules: pathlib.Path, name: str, stands_for: str,
                packages: Tuple[str, ...] = ("grub-common",)) -> List[Build]:
    """GRUB EFI images that grub-mkimage makes from a folder of modules,
    two per set, with different modules; `stands_for` says in the key what
    the folder holds."""
    if not modules.is_dir() or not shutil.which("grub-mkimage"):
        return []
    builds = []
    for half in SETS:
        for n, chosen in enumerate(programs.GRUB_MODULES[half]):
            out = "grub-%s-%s%d.efi" % (modules.name, half, n)
            step = ("grub-mkimage", "-d", str(modules), "-O", modules.name, "-p", "/boot/grub", "-o", out, *chosen)
            builds.append(Build(("grub", name, "", half), out, (step,), packages=tuple(packages),
                                aliases=((str(modules), stands_for),)))
    return builds


def grub(source: "Source", place: Place, store: Cache) -> List[Build]:
    """GRUB EFI images of this system's modules, for x86-64 and ia32."""
    builds = []
    for platform, name in (("x86_64-efi", "x86-64"), ("i386-efi", "ia32")):
        builds += grub_images(pathlib.Path("/usr/lib/grub", platform), name, "modules of " + platform,
                              ("grub-common", "grub-efi-amd64-bin", "grub-efi-ia32-bin"))
    return builds


def tcc_compilers(store: Cache, tree: pathlib.Path) -> Optional[pathlib.Path]:
    """The Tiny C Compiler's win32 and win64 cross compilers, built from
    Debian's source tree (a copy of it, in the cache) with this system's
    GCC."""
    def make(folder: pathlib.Path) -> bool:
        copy = folder / "tcc"
        shutil.copytree(tree, copy, symlinks=True)
        for step in (["./configure"], ["make", "cross-i386-win32", "cross-x86_64-win32"]):
            result = run(step, cwd=copy)
            if result.returncode != 0:
                (folder / cache.FAILED).write_text(result.stderr.decode(errors="replace")[-2000:])
                return False
        return (copy / "i386-win32-tcc").exists() and (copy / "x86_64-win32-tcc").exists()

    made = store.entry("tools", cache.key("tcc cross compilers", tree.name), make)
    return made / "tcc" if made is not None else None


def tcc(source: "Source", place: Place, store: Cache) -> List[Build]:
    """Programs and DLLs of the Tiny C Compiler's cross compilers for win32
    and win64, built from Debian's tcc source."""
    tree = debsrc.source_tree(store, debsrc.this_release() or "", "tcc") if has(place, "gcc") else None
    compilers = tcc_compilers(store, tree) if tree is not None else None
    return tcc_builds(compilers, tree.name, source.options) if compilers is not None else []


def tcc_builds(compilers: pathlib.Path, stands_for: str, options_of_row: Tuple[str, ...]) -> List[Build]:
    """The builds of the sample programs with the cross compilers in
    `compilers` (built from the source tree `stands_for`, which the key
    names instead of the cache's path)."""
    builds = []
    for cpu, bits in (("i386", "32-bit"), ("x86_64", "64-bit")):
        compiler = compilers / ("%s-win32-tcc" % cpu)
        for half, n in THREE_SETS:
            for kind in KINDS:
                for options in options_of_row:
                    tag = "tcc-%s-%s%s-%d" % (cpu, kind, options.replace(" ", ""), n)
                    out = tag + (".dll" if kind == "DLL" else ".exe")
                    flags = {"GUI": ["-Wl,-subsystem=windows"], "DLL": ["-shared"], "console": []}[kind]
                    step = (str(compiler), "-B" + str(compilers / "win32"), "-I" + str(compilers / "win32" / "include"),
                            "-I" + str(compilers / "include"), "-L" + str(compilers), *options.split(), *flags,
                            "-o", out, tag + ".c")
                    builds.append(Build(("tcc", bits, kind, half), out, (step,),
                                        ((tag + ".c", programs.C_SOURCES[kind][n]),), packages=("gcc", "libc6-dev"),
                                        aliases=((str(compilers), "tcc cross compilers of " + stands_for),)))
    return builds


# The flags mingw-w64's CRT is compiled with (its Makefile.am's).
CRT_FLAGS = ("-O2", "-D_CRTBLD", "-D_WIN32_WINNT=0x0f00", "-D__MSVCRT_VERSION__=0x700", "-D__USE_MINGW_ANSI_STDIO=0",
             "-D_SYSCRT=1", "-DCRTDLL=1")


def clang_crt(source: "Source", place: Place, store: Cache) -> List[Build]:
    """mingw-w64's start-up objects compiled by Clang from Debian's
    mingw-w64 source, as a toolchain built on Clang has them, and the
    sample programs linked over them with lld (and GCC's run-time
    libraries, for what the programs call)."""
    if place.root is not None or not has(place, "clang") or not has(place, "ld.lld"):
        return []
    tree = debsrc.source_tree(store, debsrc.this_release() or "", "mingw-w64")
    return clang_crt_builds(tree, source.options) if tree is not None else []


def clang_crt_builds(tree: pathlib.Path, options_of_row: Tuple[str, ...]) -> List[Build]:
    crt = tree / "mingw-w64-crt"
    builds = []
    for arch, bits in ARCHES:
        gcc = sorted(glob.glob("/usr/lib/gcc/%s-w64-mingw32/*-posix" % arch))
        if not gcc:
            continue
        target = "--target=%s-w64-mingw32" % arch
        for half, n in THREE_SETS:
            for kind in KINDS:
                for options in options_of_row:
                    tag = "clang-crt-%s-%s%s-%d" % (arch, kind, options.replace(" ", ""), n)
                    out = tag + (".dll" if kind == "DLL" else ".exe")
                    start = crt / "crt" / ("crtdll.c" if kind == "DLL" else "crtexe.c")
                    flags = {"GUI": ["-mwindows"], "DLL": ["-shared"], "console": []}[kind]
                    steps = (("clang", target, *CRT_FLAGS, "-I", str(crt / "include"), "-c", str(start), "-o", "crt.o"),
                             ("clang", target, "-fuse-ld=lld", "-nostartfiles", "-L" + gcc[-1], *options.split(),
                              *flags, "crt.o", tag + ".c", "-o", out))
                    builds.append(Build(("clang-crt", bits, kind, half), out, steps,
                                        ((tag + ".c", programs.C_SOURCES[kind][n]),), packages=MINGW,
                                        aliases=((str(tree), "Debian's source " + tree.name),)))
    return builds


def small_crt(source: "Source", place: Place, store: Cache) -> List[Build]:
    """mingw-w64's start-up objects for x86-64 compiled by GCC for size
    (-Os) from Debian's mingw-w64 source, as toolchains that build their
    run-time so have them (the console entry clears with `31 D2 89 10`
    where Debian's -O2 build stores an immediate 0), and the sample
    programs linked over them with GCC's own libraries."""
    if place.root is not None or not has(place, "x86_64-w64-mingw32-gcc"):
        return []
    tree = debsrc.source_tree(store, debsrc.this_release() or "", "mingw-w64")
    return small_crt_builds(tree, source.options) if tree is not None else []


def small_crt_builds(tree: pathlib.Path, options_of_row: Tuple[str, ...]) -> List[Build]:
    crt = tree / "mingw-w64-crt"
    compiler = "x86_64-w64-mingw32-gcc"
    flags_of_crt = ("-Os",) + CRT_FLAGS[1:]
    builds = []
    for half, n in THREE_SETS:
        for kind in KINDS:
            for options in options_of_row:
                tag = "small-crt-x86_64-%s%s-%d" % (kind, options.replace(" ", ""), n)
                out = tag + (".dll" if kind == "DLL" else ".exe")
                start = crt / "crt" / ("crtdll.c" if kind == "DLL" else "crtexe.c")
                flags = {"GUI": ["-mwindows"], "DLL": ["-shared"], "console": []}[kind]
                steps = ((compiler, *flags_of_crt, "-I", str(crt / "include"), "-c", str(start), "-o", "crt.o"),
                         (compiler, "-nostartfiles", *options.split(), *flags, "crt.o", tag + ".c", "-o", out))
                builds.append(Build(("mingw", "64-bit", kind, half), out, steps,
                                    ((tag + ".c", programs.C_SOURCES[kind][n]),), packages=MINGW,
                                    aliases=((str(tree), "Debian's source " + tree.name),)))
    return builds


# A newer release whose mingw-w64 start-up code starts a DLL otherwise (mingw-w64 14: the x64 entry saves
# registers first, the x86 one aligns the stack first), and its packages of start-up objects and libraries.
NEWER_CRT_RELEASE = "forky"
NEWER_CRT_PACKAGES = ("mingw-w64-i686-dev", "mingw-w64-x86-64-dev")


def newer_crt(source: "Source", place: Place, store: Cache) -> List[Build]:
    """This release's mingw-w64 GCC over a newer release's start-up
    objects and libraries (its -dev packages downloaded and unpacked,
    nothing installed): the entry is that release's own code, whatever
    links it. C sample programs of each kind, for both machines."""
    # debian.py reads the sources' rows, which name this module's functions: imported here, when rows exist.
    from . import debian

    if place.root is not None or not has(place, "x86_64-w64-mingw32-gcc"):
        return []
    got = debian.unpacked(store, NEWER_CRT_RELEASE, NEWER_CRT_PACKAGES)
    return newer_crt_builds(got[0], got[1], source.options) if got is not None else []


def newer_crt_builds(root: pathlib.Path, names: List[str], options_of_row: Tuple[str, ...]) -> List[Build]:
    builds = []
    for arch, bits in ARCHES:
        lib = root / "usr" / ("%s-w64-mingw32" % arch) / "lib"
        if not (lib / "dllcrt2.o").exists():
            continue
        for half, n in zip(SETS, (0, 1)):
            for kind in KINDS:
                for options in options_of_row:
                    tag = "newer-crt-%s-%s%s-%d" % (arch, kind, options.replace(" ", ""), n)
                    out = tag + (".dll" if kind == "DLL" else ".exe")
                    flags = {"GUI": ["-mwindows"], "DLL": ["-shared"], "console": []}[kind]
                    # -B puts the newer start-up objects first, -L its libraries before this release's.
                    step = ("%s-w64-mingw32-gcc" % arch, "-B", "%s/" % lib, "-L", str(lib), *options.split(), *flags,
                            "-o", out, tag + ".c")
                    builds.append(Build(("mingw", bits, kind, half), out, (step,),
                                        ((tag + ".c", programs.C_SOURCES[kind][n]),), packages=MINGW,
                                        aliases=((str(root), "%s: %s" % (NEWER_CRT_RELEASE, " ".join(names))),)))
    return builds


FPC_RTL = pathlib.Path("/usr/share/fpcsrc/3.2.2/rtl")
# The win64 units the sample programs need, in the order they depend on each other.
FPC_UNITS = ("win64/system.pp", "win64/sysinit.pp", "inc/fpintres.pp", "objpas/objpas.pp", "win64/windows.pp",
             "inc/ctypes.pp", "inc/strings.pp", "objpas/sysconst.pp", "win/sysutils.pp")
FPC_INCLUDES = ("inc", "x86_64", "win", "win64", "objpas", "objpas/sysutils", "win/wininc")
# The same for win32, whose start-up unit is sysinitpas (the one the linker names unless told otherwise).
FPC_WIN32_UNITS = ("win32/system.pp", "win32/sysinitpas.pp", "inc/fpintres.pp", "objpas/objpas.pp",
                   "win32/windows.pp", "inc/ctypes.pp", "inc/strings.pp", "objpas/sysconst.pp", "win/sysutils.pp")
FPC_WIN32_INCLUDES = ("inc", "i386", "win", "win32", "objpas", "objpas/sysutils", "win/wininc")
FPC_PACKAGES = ("fp-compiler-3.2.2", "fpc-source-3.2.2")
# What builds the i386 compiler: Debian's ppcx64, its fpcmake and make.
FPC_CROSS_PACKAGES = ("fp-compiler-3.2.2", "fp-utils-3.2.2", "make")


def compile_units(compiler: str, target: str, rtl: pathlib.Path, units: Tuple[str, ...], includes: Tuple[str, ...],
                  folder: pathlib.Path) -> bool:
    """Free Pascal's run-time units for a target, compiled one by one (in
    the order of `units`) into `folder`/units; on a failure the unit and
    the compiler's last words go into the FAILED file."""
    out = folder / "units"
    out.mkdir()
    common = [compiler, "-T" + target, "-Sg", *("-Fi%s" % (rtl / d) for d in includes), "-Fu%s" % out, "-FU%s" % out]
    for unit in units:
        result = run([*common, *(["-Us"] if unit.endswith("system.pp") else []), str(rtl / unit)],
                     cwd=rtl / target)
        if result.returncode != 0:
            (folder / cache.FAILED).write_text(unit + "\n" + result.stdout.decode(errors="replace")[-2000:])
            return False
    return True


def fpc_units(store: Cache) -> Optional[pathlib.Path]:
    """Free Pascal's win64 run-time units, compiled one by one with Debian's
    ppcx64 from fpc-source (which has no Makefiles for them)."""
    version = run(["ppcx64", "-iW"]).stdout.decode().strip()

    def make(folder: pathlib.Path) -> bool:
        return compile_units("ppcx64", "win64", FPC_RTL, FPC_UNITS, FPC_INCLUDES, folder)

    made = store.entry("tools", cache.key("fpc win64 units", version, FPC_UNITS), make)
    return made / "units" if made is not None else None


def fpc(source: "Source", place: Place, store: Cache) -> List[Build]:
    """Free Pascal's programs and libraries for win64, over the units that
    Debian's ppcx64 compiles from Debian's fpc-source."""
    if place.root is not None or not has(place, "ppcx64") or not (FPC_RTL / "win64" / "system.pp").exists():
        return []
    units = fpc_units(store)
    return fpc_builds(units, source.options) if units is not None else []


def debian_version(tree: pathlib.Path) -> str:
    """The version at the head of a source tree's debian/changelog, as
    `fpc (3.2.2+dfsg-20) unstable; ...` gives it; "" where there is none."""
    try:
        head = (tree / "debian" / "changelog").read_text(errors="replace").partition("\n")[0]
    except OSError:
        return ""
    return head.partition("(")[2].partition(")")[0]


# The commands, in a copy of the source's fpcsrc/, that build the i386 compiler with Debian's ppcx64 as
# debian/rules prepares the tree: fpcmake writes the compiler's Makefile for every target.
FPC_CROSS_STEPS = (("fpcmake", "-Tall", "-q", "compiler/Makefile.fpc"),
                   ("make", "-C", "compiler", "PPC_TARGET=i386", "FPC=/usr/bin/ppcx64", "compiler"))


def fpc_win32_compiler(store: Cache, tree: pathlib.Path) -> Optional[pathlib.Path]:
    """The folder of Free Pascal's i386 compiler (`ppc386`), cross-built
    with Debian's ppcx64 from Debian's fpc source (a copy of its compiler
    and run-time sources), and of the win32 units compiled with it: one
    cache entry. The copy goes once they are made, so the entry is the
    compiler and its units (15 MB); None when a step fails."""
    version = debian_version(tree)
    host = run(["ppcx64", "-iW"]).stdout.decode().strip()

    def make(folder: pathlib.Path) -> bool:
        copy = folder / "fpcsrc"
        copy.mkdir()
        for part in ("compiler", "rtl"):
            shutil.copytree(tree / "fpcsrc" / part, copy / part, symlinks=True)
        shutil.copy(tree / "fpcsrc" / "Makefile.fpc", copy)
        # version.inc, which the tree does not ship, holds the package's version (as debian/rules writes it).
        (copy / "compiler" / "version.inc").write_text("'%s'\n" % version)
        for step in FPC_CROSS_STEPS:
            result = run(step, cwd=copy)
            if result.returncode != 0:
                (folder / cache.FAILED).write_text("%s\n%s" % (" ".join(step), (result.stdout + result.stderr).decode(
                    errors="replace")[-2000:]))
                return False
        os.rename(copy / "compiler" / "ppc386", folder / "ppc386")
        made = compile_units(str(folder / "ppc386"), "win32", copy / "rtl", FPC_WIN32_UNITS, FPC_WIN32_INCLUDES, folder)
        shutil.rmtree(copy)
        return made

    return store.entry("tools", cache.key("fpc i386 compiler and win32 units", tree.name, version, host,
                                          FPC_CROSS_STEPS, FPC_WIN32_UNITS), make)


def fpc_win32(source: "Source", place: Place, store: Cache) -> List[Build]:
    """Free Pascal's programs and libraries for win32, with the i386
    compiler built here from Debian's fpc source."""
    if place.root is not None or not has(place, "ppcx64") or not has(place, "fpcmake") or not has(place, "make"):
        return []
    tree = debsrc.source_tree(store, debsrc.this_release() or "", "fpc")
    made = fpc_win32_compiler(store, tree) if tree is not None else None
    return fpc_builds(made / "units", source.options, made / "ppc386", tree.name) if made is not None else []


def fpc_builds(units: pathlib.Path, options_of_row: Tuple[str, ...], compiler: Optional[pathlib.Path] = None,
               stands_for: str = "") -> List[Build]:
    """The sample programs built with Debian's ppcx64 for win64 over the
    units in `units`, or (given `compiler`, built from the source tree
    `stands_for`) with that i386 compiler for win32 over its own units."""
    bits, target = ("32-bit", "win32") if compiler is not None else ("64-bit", "win64")
    program = str(compiler) if compiler is not None else "ppcx64"
    aliases = (((str(compiler.parent), "fpc i386 compiler and win32 units of " + stands_for),)
               if compiler is not None else ((str(units), "fpc win64 units"),))
    packages = FPC_CROSS_PACKAGES if compiler is not None else FPC_PACKAGES
    builds = []
    for half, n in THREE_SETS:
        for kind in KINDS:
            for options in options_of_row:
                tag = "fpc-%s-%s%s-%d" % (target, kind, options.replace(" ", ""), n)
                out = tag + (".dll" if kind == "DLL" else ".exe")
                step = (program, "-T" + target, "-Fu" + str(units), *options.split(), "-FU.", "-o" + out, tag + ".pas")
                builds.append(Build(("fpc", bits, kind, half), out, (step,),
                                    ((tag + ".pas", programs.PASCAL_SOURCES[kind][n]),),
                                    packages=packages, aliases=aliases))
    return builds

