/* The floor: the system calls the job needs on a typical image and nothing
 * else. It opens the image, asks its length, reads the headers, the section
 * table and the 32 code bytes, opens and reads the signature file to its
 * end, and writes a report-sized block once. Usage: floor IMAGE */
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char block[65536];

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    int image = open(argv[1], O_RDONLY);
    struct stat info;
    fstat(image, &info);
    unsigned char dos[64], pe[248], table[40 * 6], code[32];
    pread(image, dos, sizeof dos, 0);
    const long lfanew = dos[60] | dos[61] << 8 | dos[62] << 16 | (long)dos[63] << 24;
    pread(image, pe, sizeof pe, lfanew);
    pread(image, table, sizeof table, lfanew + 24 + 224);
    pread(image, code, sizeof code, 0x640);
    close(image);
    int sig = open("VEXA.SIG", O_RDONLY);
    while (read(sig, block, sizeof block) > 0) {
    }
    close(sig);
    memset(block, ' ', 1200);
    write(1, block, 1200);
    return code[0] == 0x55 ? 0 : 1;
}
