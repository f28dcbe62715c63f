#Vexa default signatures: entry-point bytes of real toolchains, made by signatures/regenerate
#Each line: a name, a comma, the bytes at the entry point; ?? where builds of one group differ
#from i686-w64-mingw32-gcc and -g++, console: two C and two C++ samples at -O0 and -O2
MinGW-w64 GCC 12-win32 C/C++ 32-bit console program, C7 05 ?? ?? 40 00 00 00 00 00 E9 A1 FC FF FF 90 83 EC 1C 8B 44 24 20 89 04 24 E8 ?? ?? 00 00 83
#from i686-w64-mingw32-gcc and -g++, GUI: two C and two C++ samples at -O0 and -O2
MinGW-w64 GCC 12-win32 C/C++ 32-bit GUI program, C7 05 6C ?? 40 00 01 00 00 00 E9 B1 FC FF FF 90 C7 05 6C ?? 40 00 00 00 00 00 E9 A1 FC FF FF 90
#from i686-w64-mingw32-gcc and -g++, DLL: two C and two C++ samples at -O0 and -O2
MinGW-w64 GCC 12-win32 C/C++ 32-bit DLL, 83 EC 0C C7 05 48 ?? ?? ?? 00 00 00 00 8B 4C 24 18 8B 54 24 14 8B 44 24 10 E8 52 FE FF FF 83 C4
#from x86_64-w64-mingw32-gcc and -g++, console: two C and two C++ samples at -O0 and -O2
MinGW-w64 GCC 12-win32 C/C++ 64-bit console program, 48 83 EC 28 48 8B 05 ?? ?? 00 00 C7 00 00 00 00 00 E8 9A FC FF FF 90 90 48 83 C4 28 C3 0F 1F 00
#from x86_64-w64-mingw32-gcc and -g++, GUI: two C and two C++ samples at -O0 and -O2
MinGW-w64 GCC 12-win32 C/C++ 64-bit GUI program, 48 83 EC 28 48 8B 05 ?? ?? 00 00 C7 00 01 00 00 00 E8 BA FC FF FF 90 90 48 83 C4 28 C3 0F 1F 00
#from x86_64-w64-mingw32-gcc and -g++, DLL: two C and two C++ samples at -O0 and -O2
MinGW-w64 GCC 12-win32 C/C++ 64-bit DLL, 48 8B 05 ?? ?? 00 00 C7 00 00 00 00 00 E9 9E FE FF FF 66 66 2E 0F 1F 84 00 00 00 00 00 0F 1F 00
#from i686-w64-mingw32-gnatmake, two sample programs at -O0 and -O2
GNAT Ada (MinGW-w64) 32-bit console program, C7 05 ?? C6 45 00 00 00 00 00 E9 A1 FC FF FF 90 83 EC 1C 8B 44 24 20 89 04 24 E8 ?? ?? 03 00 83
#from x86_64-w64-mingw32-gnatmake, two sample programs at -O0 and -O2
GNAT Ada (MinGW-w64) 64-bit console program, 48 83 EC 28 48 8B 05 ?? 26 04 00 C7 00 00 00 00 00 E8 9A FC FF FF 90 90 48 83 C4 28 C3 0F 1F 00
#from mcs -target:exe, two sample programs
.NET assembly (Mono C# compiler) console, FF 25 00 20 40 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
#.NET assembly (Mono C# compiler) GUI: same bytes as .NET assembly (Mono C# compiler) console
#from makensis with the zlib, bzip2 and lzma compressors, plain and solid
NSIS installer (Unicode), 55 89 E5 57 56 8D B5 18 FC FF FF 53 81 EC 2C 04 00 00 C7 04 24 01 80 00 00 FF 15 78 ?? ?? 00 8B
#from makensis with the zlib, bzip2 and lzma compressors, plain and solid
NSIS installer (ANSI), 55 89 E5 57 56 8D B5 EC FD FF FF 53 81 EC 4C 02 00 00 C7 04 24 01 80 00 00 FF 15 60 ?? ?? 00 8B
#from Debian systemd-boot-efi: systemd-bootx64.efi and linuxx64.efi.stub
systemd-boot EFI application for x86-64, 48 83 EC 08 51 52 48 8D 3D F3 ?? FF FF 48 8D 35 EC ?? 01 00 59 5A 51 52 E8 ?? ?? ?? 00 5F 5E E8
#from Debian ipxe: ipxe.efi and snponly.efi
iPXE EFI application for x86-64, 41 55 49 89 CD 41 54 57 48 89 CF 56 48 89 D6 48 83 EC 28 E8 ?? ?? FF FF 49 89 C4 48 85 C0 75 67
#from Debian wine: 171 of the dll modules in /usr/lib/x86_64-linux-gnu/wine/x86_64-windows
Wine built-in 64-bit DLL, 48 83 EC 28 E8 B7 ?? ?? ?? 48 83 C4 28 C3 90 90
#from Debian wine: 86 of the dll modules in /usr/lib/x86_64-linux-gnu/wine/x86_64-windows
Wine built-in 64-bit DLL (variant 2), 48 83 EC 28 E8 07 ?? ?? ?? 48 83 C4 28 C3 90 90
#from Debian wine: 82 of the dll modules in /usr/lib/x86_64-linux-gnu/wine/x86_64-windows
Wine built-in 64-bit DLL (variant 3), 48 83 EC 28 E8 C7 ?? ?? ?? 48 83 C4 28 C3 90 90 53 48 83 EC 20 FF 15 ?? ?? ?? 00 BA 01 00 00 00
#from Debian wine: 102 of the exe modules in /usr/lib/x86_64-linux-gnu/wine/x86_64-windows
Wine built-in 64-bit program, 57 56 53 48 83 EC 20 B9 01 00 00 00 E8 ?? ?? 00 00 E8 ?? ?? 00 00 E8 ?? ?? 00 00 8B 30 E8
#from Debian wine: 531 of the dll modules in /usr/lib/i386-linux-gnu/wine/i386-windows
Wine built-in 32-bit DLL, 8D 4C 24 04 83 E4 F0 FF 71 FC 55 89 E5 ?? ?? ?? ?? ?? ?? ?? ?? ?? 8B
#from Debian wine: 103 of the exe modules in /usr/lib/i386-linux-gnu/wine/i386-windows
Wine built-in 32-bit program, 55 89 E5 57 56 53 83 E4 F0 83 EC 10 C7 04 24 01 00 00 00 E8 ?? ?? 00 00 E8 ?? ?? 00 00 E8
#Not covered: Free Pascal (no Windows units in the archive)
