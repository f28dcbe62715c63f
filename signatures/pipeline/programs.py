"""The sample programs that the toolchains build: the first of each list
belongs to set A, the second to set B, so that no line is derived from the
program it is measured on; a third C program of each kind, where there is
one, stands for the other products (the toolchains built here from
Debian's sources build it)."""
C_SOURCES = {
    "console": ['#include <stdio.h>\nint main(void) { puts("hello"); return 0; }\n',
                '#include <stdio.h>\n#include <stdlib.h>\n#include <string.h>\n'
                'int main(int argc, char **argv) { char b[64]; snprintf(b, sizeof b, "%d %s", argc, argv[0]);'
                ' printf("%zu\\n", strlen(b)); return atoi(b) > 3; }\n',
                '#include <stdio.h>\n#include <stdlib.h>\nstatic long fib(long n) { return n < 2 ? n : fib(n - 1)'
                ' + fib(n - 2); }\nint main(int argc, char **argv) { long n = argc > 1 ? atol(argv[1]) : 20;'
                ' printf("%ld\\n", fib(n)); return 0; }\n'],
    "GUI": ['#include <windows.h>\nint WINAPI WinMain(HINSTANCE a, HINSTANCE b, LPSTR c, int d)'
            ' { (void)a; (void)b; (void)c; return d; }\n',
            '#include <windows.h>\nint WINAPI WinMain(HINSTANCE a, HINSTANCE b, LPSTR c, int d)'
            ' { (void)b; MessageBoxA(NULL, c, "x", MB_OK); return (int)(INT_PTR)a + d; }\n',
            '#include <windows.h>\nstatic LRESULT CALLBACK proc(HWND w, UINT m, WPARAM a, LPARAM b)'
            ' { if (m == WM_DESTROY) PostQuitMessage(0); return DefWindowProcA(w, m, a, b); }\n'
            'int WINAPI WinMain(HINSTANCE h, HINSTANCE p, LPSTR c, int s) { WNDCLASSA k = {0}; MSG m;'
            ' (void)p; (void)c; k.lpfnWndProc = proc; k.hInstance = h; k.lpszClassName = "v"; RegisterClassA(&k);'
            ' ShowWindow(CreateWindowA("v", "w", WS_OVERLAPPEDWINDOW, 0, 0, 99, 99, 0, 0, h, 0), s);'
            ' while (GetMessageA(&m, 0, 0, 0) > 0) DispatchMessageA(&m); return (int)m.wParam; }\n'],
    "DLL": ['#include <windows.h>\nBOOL WINAPI DllMain(HINSTANCE h, DWORD r, LPVOID p)'
            ' { (void)h; (void)r; (void)p; return TRUE; }\n__declspec(dllexport) int f(int x) { return x + 1; }\n',
            '#include <windows.h>\n#include <string.h>\nBOOL WINAPI DllMain(HINSTANCE h, DWORD r, LPVOID p)'
            ' { (void)p; if (r == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(h); return TRUE; }\n'
            '__declspec(dllexport) size_t g(const char *s) { return strlen(s); }\n',
            '#include <string.h>\nstatic char kept[64];\n__declspec(dllexport) const char *keep(const char *s)'
            ' { strncpy(kept, s, sizeof kept - 1); return kept; }\n__declspec(dllexport) int twice(int a)'
            ' { return 2 * a; }\n'],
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
              '\tos.Stdout.WriteString(strings.Join(os.Args, " ") + "\\n")\n}\n',
              'package main\n\nimport (\n\t"fmt"\n\t"sort"\n\t"time"\n)\n\nfunc main() {\n'
              '\tw := []string{"b", "a"}\n\tsort.Strings(w)\n\tfmt.Println(w, time.Now().Year())\n}\n']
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
# Free Pascal: a console program, a GUI program and a library, three of each.
PASCAL_SOURCES = {
    "console": ["program hello;\nbegin\n  writeln('hello ', ParamCount);\nend.\n",
                "program calc;\n{$mode objfpc}\nuses sysutils;\nfunction fib(n: integer): integer;\nbegin\n"
                "  if n < 2 then result := n else result := fib(n - 1) + fib(n - 2);\nend;\nbegin\n"
                "  writeln(IntToStr(fib(StrToIntDef(ParamStr(1), 10))));\nend.\n",
                "program args;\nvar i: integer;\nbegin\n  for i := 0 to ParamCount do writeln(ParamStr(i));\nend.\n"],
    "GUI": ["program gui;\n{$apptype gui}\nuses windows;\nbegin\n  MessageBox(0, 'hi', 'gui', 0);\nend.\n",
            "program ticks;\n{$apptype gui}\n{$mode objfpc}{$H+}\nuses windows, sysutils;\nvar s: string;\nbegin\n"
            "  s := IntToStr(GetTickCount);\n  MessageBox(0, PChar(s), 'ticks', 0);\nend.\n",
            "program beep;\n{$apptype gui}\nuses windows;\nbegin\n  MessageBeep(0);\n  Sleep(10);\nend.\n"],
    "DLL": ["library add;\n{$mode objfpc}\nfunction add(a, b: longint): longint; stdcall;\nbegin\n"
            "  result := a + b;\nend;\nexports add;\nbegin\nend.\n",
            "library twice;\n{$mode objfpc}\nuses sysutils;\nfunction twice(a: longint): longint; cdecl;\nbegin\n"
            "  result := 2 * a;\nend;\nfunction name(n: longint): PChar; cdecl;\nbegin\n"
            "  result := PChar(IntToStr(n));\nend;\nexports twice, name;\nbegin\nend.\n",
            "library keep;\nvar kept: longint;\nprocedure put(a: longint); stdcall;\nbegin\n  kept := a;\nend;\n"
            "function get: longint; stdcall;\nbegin\n  get := kept;\nend;\nexports put, get;\nbegin\nend.\n"],
}
