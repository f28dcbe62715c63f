/* The tree floor: what examining every file of a tree costs at the least.
 * THREADS threads take the files of a list made beforehand (one path a
 * line) in turn and open each, read its first 4 KiB and close it; no
 * folder is listed and nothing is written. The files are taken in groups
 * of up to 32 of one folder, as the scanner hands them on.
 * Usage: tree_floor [WAY] THREADS LIST, where WAY is how a file is opened:
 *   open     open(path), read, close (the default);
 *   stat     open(path), fstat, read, close: what the scanner's portable
 *            open pays (it needs the length and the kind of the file);
 *   openat   the group's folder opened once (O_PATH), then
 *            openat(folder, name), read, close for each of its files;
 *   uring    io_uring with direct descriptors, when built with
 *            -DTREE_FLOOR_URING -luring: one ring a thread, and for each
 *            file of a group an open into a registered slot, a read from
 *            it and its close, linked, the group in one submission; no
 *            entry of the process's descriptor table is made. */
#define _GNU_SOURCE /* O_PATH */
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef TREE_FLOOR_URING
#include <liburing.h>
#endif

enum { kGroup = 32, kBlock = 4096 };
enum Way { kOpen, kStat, kOpenAt, kUring };

static char** paths;
static size_t count;
static size_t* group_start; /* group g is paths[group_start[g]..group_start[g + 1]) */
static size_t groups;
static size_t next_group; /* taken with __atomic_fetch_add */
static size_t files_read;
static enum Way way;

/* The length of the folder part of a path, its last slash included. */
static size_t FolderLength(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash ? (size_t)(slash - path + 1) : 0;
}

static size_t ReadGroupPlain(size_t first, size_t end, char* block) {
    size_t done = 0;
    for (size_t i = first; i < end; ++i) {
        const int fd = open(paths[i], O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        if (way == kStat) {
            struct stat info;
            if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
                close(fd);
                continue;
            }
        }
        if (read(fd, block, kBlock) >= 0) ++done;
        close(fd);
    }
    return done;
}

static size_t ReadGroupAt(size_t first, size_t end, char* block) {
    const size_t folder_length = FolderLength(paths[first]);
    char folder[4096];
    if (folder_length == 0 || folder_length >= sizeof folder) return ReadGroupPlain(first, end, block);
    memcpy(folder, paths[first], folder_length);
    folder[folder_length] = '\0';
    const int dir = open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return 0;
    size_t done = 0;
    for (size_t i = first; i < end; ++i) {
        const int fd = openat(dir, paths[i] + folder_length, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        if (read(fd, block, kBlock) >= 0) ++done;
        close(fd);
    }
    close(dir);
    return done;
}

#ifdef TREE_FLOOR_URING
static size_t ReadGroupUring(struct io_uring* ring, size_t first, size_t end, char (*blocks)[kBlock]) {
    const size_t n = end - first;
    for (size_t k = 0; k < n; ++k) {
        struct io_uring_sqe* sqe = io_uring_get_sqe(ring);
        io_uring_prep_openat_direct(sqe, AT_FDCWD, paths[first + k], O_RDONLY | O_NONBLOCK | O_NOCTTY, 0,
                                    (unsigned)k);
        sqe->flags |= IOSQE_IO_LINK;
        sqe->user_data = 0;
        sqe = io_uring_get_sqe(ring);
        io_uring_prep_read(sqe, (int)k, blocks[k], kBlock, 0);
        sqe->flags |= IOSQE_FIXED_FILE | IOSQE_IO_LINK;
        sqe->user_data = 1;
        sqe = io_uring_get_sqe(ring);
        io_uring_prep_close_direct(sqe, (unsigned)k);
        sqe->user_data = 2;
    }
    io_uring_submit_and_wait(ring, (unsigned)(3 * n));
    size_t done = 0;
    for (size_t seen = 0; seen < 3 * n; ++seen) {
        struct io_uring_cqe* cqe;
        if (io_uring_wait_cqe(ring, &cqe) != 0) break;
        if (cqe->user_data == 1 && cqe->res >= 0) ++done;
        io_uring_cqe_seen(ring, cqe);
    }
    return done;
}
#endif

static void* run(void* unused) {
    (void)unused;
    char(*blocks)[kBlock] = malloc(kGroup * sizeof *blocks);
    if (blocks == NULL) exit(3);
    size_t read_here = 0;
#ifdef TREE_FLOOR_URING
    struct io_uring ring;
    if (way == kUring) {
        if (io_uring_queue_init(4 * kGroup, &ring, 0) != 0 ||
            io_uring_register_files_sparse(&ring, kGroup) != 0) {
            fprintf(stderr, "tree_floor: io_uring is not available\n");
            exit(4);
        }
    }
#endif
    for (;;) {
        const size_t g = __atomic_fetch_add(&next_group, 1, __ATOMIC_RELAXED);
        if (g >= groups) break;
        const size_t first = group_start[g], end = group_start[g + 1];
        if (way == kOpenAt) {
            read_here += ReadGroupAt(first, end, blocks[0]);
#ifdef TREE_FLOOR_URING
        } else if (way == kUring) {
            read_here += ReadGroupUring(&ring, first, end, blocks);
#endif
        } else {
            read_here += ReadGroupPlain(first, end, blocks[0]);
        }
    }
#ifdef TREE_FLOOR_URING
    if (way == kUring) io_uring_queue_exit(&ring);
#endif
    free(blocks);
    __atomic_fetch_add(&files_read, read_here, __ATOMIC_RELAXED);
    return NULL;
}

int main(int argc, char** argv) {
    int arg = 1;
    way = kOpen;
    if (argc == 4) {
        const char* name = argv[arg++];
        if (strcmp(name, "open") == 0) {
            way = kOpen;
        } else if (strcmp(name, "stat") == 0) {
            way = kStat;
        } else if (strcmp(name, "openat") == 0) {
            way = kOpenAt;
#ifdef TREE_FLOOR_URING
        } else if (strcmp(name, "uring") == 0) {
            way = kUring;
#endif
        } else {
            fprintf(stderr, "tree_floor: no way %s in this build\n", name);
            return 2;
        }
    } else if (argc != 3) {
        fprintf(stderr, "usage: tree_floor [open|stat|openat|uring] THREADS LIST\n");
        return 2;
    }
    const int threads = atoi(argv[arg]);
    FILE* list = fopen(argv[arg + 1], "r");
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
    /* Groups of up to kGroup consecutive paths of one folder. */
    group_start = malloc((count + 1) * sizeof *group_start);
    if (group_start == NULL) return 3;
    for (size_t i = 0; i < count; ++i) {
        const size_t open_group = groups ? group_start[groups - 1] : 0;
        const size_t length = FolderLength(paths[i]);
        if (groups == 0 || i - open_group >= kGroup || length != FolderLength(paths[open_group]) ||
            memcmp(paths[i], paths[open_group], length) != 0) {
            group_start[groups++] = i;
        }
    }
    group_start[groups] = count;
    pthread_t ids[1024];
    for (int t = 0; t < threads; ++t) pthread_create(&ids[t], NULL, run, NULL);
    for (int t = 0; t < threads; ++t) pthread_join(ids[t], NULL);
    /* The count is the output, so that the reads cannot be left out. */
    printf("%zu\n", files_read);
    return 0;
}
