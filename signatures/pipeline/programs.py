"""The sample programs that the toolchains build: the first of each list
belongs to set A, the second to set B, so that no line is derived from the
program it is measured on."""
C_SOURCES = {
    "console": ['#include <stdio.h>\nint main(void) { puts("hello"); return 0; }\n',
                '#include <stdio.h>\n#include <stdlib.h>\n#include <string.h>\n'
                'int main(int argc, char **argv) { char b[64]; snprintf(b, sizeof b, "%d %s", argc, argv[0]);'
                ' printf("%zu\\n", strlen(b)); return atoi(b) > 3; }\n'],
    "GUI": ['#include <windows.h>\nint WINAPI WinMain(HINSTANCE a, HINSTANCE b, LPSTR c, int d)'
            ' { (void)a; (void)b; (void)c; return d; }\n',
            '#include <windows.h>\nint WINAPI WinMain(HINSTANCE a, HINSTANCE b, LPSTR c, int d)'
            ' { (void)b; MessageBoxA(NULL, c, "x", MB_OK); return (int)(INT_PTR)a + d; }\n'],
    "DLL": ['#include <windows.h>\nBOOL WINAPI DllMain(HINSTANCE h, DWORD r, LPVOID p)'
            ' { (void)h; (void)r; (void)p; return TRUE; }\n__declspec(dllexport) int f(int x) { return x + 1; }\n',
            '#include <windows.h>\n#include <string.h>\nBOOL WINAPI DllMain(HINSTANCE h, DWORD r, LPVOID p)'
            ' { (void)p; if (r == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(h); return TRUE; }\n'
            '__declspec(dllexport) size_t g(const char *s) { return strlen(s); }\n'],
}
CPP_SOURCES = {
    "console": ['#include <iostream>\n#include <thread>\nint main() { std::thread t([] { std::cout << "hi\\n"; });'
                ' t.join(); }\n',
                '#include <string>\n#include <vector>\n#include <cstdio>\n#include <stdexcept>\n'
                'thread_local int n = 1;\nint main(int c, char** v) { try { std::vector<std::string> a(v, v + c);'
                ' if (a.size() > 9) throw std::runtime_error("x"); std::printf("%zu %d\\n", a.size(), n); }'
                ' catch (const std::exception& e) { return 1; } }\n'],
    "GUI": ['#include <windows.h>\n#include <string>\nint WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR c, int)'
            ' { std::string s(c); return (int)s.size(); }\n',
            '#include <windows.h>\n#include <vector>\nint WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int d)'
            ' { std::vector<int> v(d); MessageBoxA(nullptr, "x", "y", MB_OK); return (int)v.size(); }\n'],
    "DLL": ['#include <windows.h>\n#include <string>\nextern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)'
            ' { return TRUE; }\nextern "C" __declspec(dllexport) int f(const char* s) { return (int)std::string(s).size(); }\n',
            '#include <windows.h>\n#include <vector>\nextern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)'
            ' { return TRUE; }\nextern "C" __declspec(dllexport) int g(int n) { return (int)std::vector<int>(n).size(); }\n'],
}
WIDE_SOURCES = ['#include <wchar.h>\nint wmain(int c, wchar_t **v) { return c + (v[0][0] == L"x"[0]); }\n',
                '#include <stdio.h>\n#include <wchar.h>\nint wmain(int c, wchar_t **v)'
                ' { wprintf(L"%ls %d\\n", v[0], c); return 0; }\n']
ADA_SOURCES = ['with Ada.Text_IO; procedure Hello is begin Ada.Text_IO.Put_Line ("hello"); end Hello;\n',
               'with Ada.Command_Line; with Ada.Text_IO; procedure Hello is begin\n'
               '  Ada.Text_IO.Put_Line (Integer\'Image (Ada.Command_Line.Argument_Count)); end Hello;\n']
CS_SOURCES = ['class P { static void Main() { System.Console.WriteLine("hello"); } }\n',
              'using System; public class Q { public static int Main(string[] a) { Console.WriteLine(a.Length);'
              ' return a.Length; } }\n']
GO_SOURCES = ['package main\n\nimport "fmt"\n\nfunc main() { fmt.Println("hello") }\n',
              'package main\n\nimport (\n\t"os"\n\t"strings"\n)\n\nfunc main() {\n'
              '\tos.Stdout.WriteString(strings.Join(os.Args, " ") + "\\n")\n}\n']
EFI_SOURCES = ['#include <efi.h>\n#include <efilib.h>\nEFI_STATUS EFIAPI efi_main(EFI_HANDLE i, EFI_SYSTEM_TABLE *t)'
               ' { InitializeLib(i, t); Print(L"hello\\n"); return EFI_SUCCESS; }\n',
               '#include <efi.h>\n#include <efilib.h>\nEFI_STATUS EFIAPI efi_main(EFI_HANDLE i, EFI_SYSTEM_TABLE *t)'
               ' { InitializeLib(i, t); UINTN n = 0; uefi_call_wrapper(t->BootServices->Stall, 1, 1000);'
               ' Print(L"%d\\n", (int)n); return EFI_SUCCESS; }\n']
NSIS_SCRIPT = '''{target}
SetCompressor {solid}{compressor}
OutFile "{out}"
Name "Sample {n}"
Section
  DetailPrint "sample {n}"
{extra}SectionEnd
'''
GRUB_MODULES = {"A": (["normal"], ["normal", "part_msdos", "ext2"]),
                "B": (["normal", "part_gpt", "fat", "search"], ["normal", "lvm", "xfs"])}
