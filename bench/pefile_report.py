#!/usr/bin/env python3
"""A peer for the benchmark: the same fields read with the pefile module."""
import sys

import pefile


def main():
    pe = pefile.PE(sys.argv[1], fast_load=True)
    opt = pe.OPTIONAL_HEADER
    print("Subsystem", opt.Subsystem, "Machine", hex(pe.FILE_HEADER.Machine))
    print("Alignment", hex(opt.SectionAlignment), hex(opt.FileAlignment), hex(opt.BaseOfCode))
    for index, entry in enumerate(opt.DATA_DIRECTORY):
        if entry.Size > 0:
            print(index, entry.name, entry.Size)
    for section in pe.sections:
        print(section.Name, hex(section.VirtualAddress), hex(section.Misc_VirtualSize),
              hex(section.PointerToRawData), hex(section.SizeOfRawData))
    entry = opt.AddressOfEntryPoint
    print("Entry", hex(entry), pe.get_data(entry, 32).hex(" "))


if __name__ == "__main__":
    main()
