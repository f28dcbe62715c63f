/* The tree floor: what examining every file of a tree costs at the least.
 * THREADS threads take the files of a list made beforehand (one path a
 * line) in turn and open each, read its first 4 KiB and close it; no
 * folder is listed and nothing is written. Usage: tree_floor THREADS LIST */
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char** paths;
static size_t count;
static size_t next_path; /* taken with __atomic_fetch_add */
static size_t files_read;

static void* run(void* unused) {
    (void)unused;
    char block[4096];
    size_t read_here = 0;
    for (;;) {
        const size_t i = __atomic_fetch_add(&next_path, 1, __ATOMIC_RELAXED);
        if (i >= count) break;
        const int fd = open(paths[i], O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        if (read(fd, block, sizeof block) >= 0) ++read_here;
        close(fd);
    }
    __atomic_fetch_add(&files_read, read_here, __ATOMIC_RELAXED);
    return NULL;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: tree_floor THREADS LIST\n");
        return 2;
    }
    const int threads = atoi(argv[1]);
    FILE* list = fopen(argv[2], "r");
    if (threads < 1 || threads > 1024 || list == NULL) return 2;
    size_t room = 0;
    char* line = NULL;
    size_t line_room = 0;
    ssize_t got;
    while ((got = getline(&line, &line_room, list)) > 0) {
        if (line[got - 1] == '\n') line[got - 1] = '\0';
        if (count == room) {
            room = room ? room * 2 : 4096;
            paths = realloc(paths, room * sizeof *paths);
            if (paths == NULL) return 3;
        }
        paths[count++] = strdup(line);
    }
    fclose(list);
    pthread_t ids[1024];
    for (int t = 0; t < threads; ++t) pthread_create(&ids[t], NULL, run, NULL);
    for (int t = 0; t < threads; ++t) pthread_join(ids[t], NULL);
    /* The count is the output, so that the reads cannot be left out. */
    printf("%zu\n", files_read);
    return 0;
}
