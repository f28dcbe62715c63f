/* Runs a command repeatedly and prints the median wall time of one run in
 * microseconds and the peak resident memory of the runs in KiB. The command
 * is spawned from this small process, so the memory is the command's own.
 * Usage: runtimes RUNS WARMUP DIR OUTPUT -- COMMAND [ARG...]
 * Standard output of the command goes to OUTPUT (a file, or /dev/null). */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static int compare(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}

static double now_us(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

int main(int argc, char** argv) {
    if (argc < 7 || strcmp(argv[5], "--") != 0) {
        fprintf(stderr, "usage: runtimes RUNS WARMUP DIR OUTPUT -- COMMAND [ARG...]\n");
        return 2;
    }
    const int runs = atoi(argv[1]), warmup = atoi(argv[2]);
    if (chdir(argv[3]) != 0) return 2;
    double* times = calloc((size_t)runs, sizeof *times);
    long peak = 0;
    for (int i = -warmup; i < runs; ++i) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, argv[4], O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        pid_t pid;
        const double start = now_us();
        if (posix_spawnp(&pid, argv[6], &actions, NULL, argv + 6, environ) != 0) return 3;
        int status;
        struct rusage usage;
        wait4(pid, &status, 0, &usage);
        const double took = now_us() - start;
        posix_spawn_file_actions_destroy(&actions);
        if (i >= 0) {
            times[i] = took;
            if (usage.ru_maxrss > peak) peak = usage.ru_maxrss;
        }
    }
    qsort(times, (size_t)runs, sizeof *times, compare);
    const double median = runs % 2 ? times[runs / 2] : (times[runs / 2 - 1] + times[runs / 2]) / 2;
    printf("%.1f %ld\n", median, peak);
    return 0;
}
