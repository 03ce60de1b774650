// power-cut-disk: a disk whose write-back cache loses what was not flushed when the power is
// cut, for tools/power-cut-run.sh.
//
// A FUSE file system with two files:
//
//   disk     the disk, as big as the image file it is made from. Every write goes to a cache
//            in memory, block by block (4 KiB); only an fsync or a flush of the file writes the
//            cached blocks into the image. A loop device on it turns the cache flushes of a file
//            system (and its FUA writes) into such fsyncs.
//   control  writing "cut" cuts the power: the cached blocks are dropped (or, with
//            "cut keep=<fraction> seed=<number>", that fraction of them, chosen at random, is
//            written first, as a disk's own cache may have written some of them), and the image
//            is never written again. The disk still answers (its reads and writes go on in
//            memory only), so whatever runs on it keeps running until it is taken down.
//            "arm events=<n>" (with the same keep= and seed= if wanted) cuts the power when
//            the n-th write or flush from then on arrives, before the disk takes it: a cut at
//            an exact moment of the disk's work, however fast it goes.
//            Reading it gives the counters: writes, fsyncs, flushes, cached blocks, kept and
//            dropped blocks, whether the power is cut.
//
// The writes and the cut go through the daemon one at a time (-s is always given), so once the
// write of "cut" has returned, the image holds exactly what a disk would after the cut.
//
// Build: gcc -O2 -Wall -Wextra -Werror -o power-cut-disk power-cut-disk.c
//            $(pkg-config --cflags --libs fuse3)   (on one line; tools/power-cut-run.sh does)
// Run:   power-cut-disk <image file> <mount point> [fuse options, e.g. -f]
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE

#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kBlockSize = 4096 };

static const char* const kDiskPath = "/disk";
static const char* const kControlPath = "/control";

static struct {
    int image;              // the image file, the disk's platters
    uint64_t size;          // of the disk, a whole number of blocks
    unsigned char* mem;     // what the disk answers: the image with the cached blocks over it
    unsigned char* cached;  // one byte per block: written since the last flush
    uint64_t cachedBlocks;
    int cut;
    uint64_t armedEvents;  // the writes and flushes still to come before the cut; 0: not armed
    char armedCommand[256];
    uint64_t writes, fsyncs, flushes, keptBlocks, droppedBlocks;
} disk;

static int isDisk(const char* path) {
    return strcmp(path, kDiskPath) == 0;
}
static int isControl(const char* path) {
    return strcmp(path, kControlPath) == 0;
}

// Writes every cached block for which keep() says so into the image; forgets all of them.
static int writeBack(int (*keep)(void*), void* context) {
    for (uint64_t block = 0; block < disk.size / kBlockSize; ++block) {
        if (!disk.cached[block]) {
            continue;
        }
        disk.cached[block] = 0;
        if (!keep(context)) {
            ++disk.droppedBlocks;
            continue;
        }
        const off_t offset = (off_t)(block * kBlockSize);
        if (pwrite(disk.image, disk.mem + offset, kBlockSize, offset) != kBlockSize) {
            return -EIO;
        }
        if (disk.cut) {
            ++disk.keptBlocks;
        }
    }
    disk.cachedBlocks = 0;
    return 0;
}

static int always(void* context) {
    (void)context;
    return 1;
}

struct KeepChance {
    double fraction;
    unsigned short seed[3];
};

static int byChance(void* context) {
    struct KeepChance* chance = context;
    return erand48(chance->seed) < chance->fraction;
}

static int flushCache(void) {
    if (disk.cut) {
        return 0;
    }
    return writeBack(always, NULL);
}

// "cut" or "cut keep=<fraction> seed=<number>".
static int cutPower(const char* command) {
    if (disk.cut) {
        return 0;
    }
    struct KeepChance chance = {0.0, {0x330e, 0, 0}};
    const char* keep = strstr(command, "keep=");
    const char* seed = strstr(command, "seed=");
    if (keep != NULL) {
        chance.fraction = strtod(keep + 5, NULL);
    }
    if (seed != NULL) {
        const unsigned long long value = strtoull(seed + 5, NULL, 10);
        chance.seed[1] = (unsigned short)value;
        chance.seed[2] = (unsigned short)(value >> 16);
    }
    disk.cut = 1;
    disk.armedEvents = 0;
    const int status = writeBack(byChance, &chance);
    // The platters hold what they hold; nothing reaches them from here on.
    if (fsync(disk.image) != 0) {
        return -EIO;
    }
    return status;
}

// Called as each write or flush of the disk arrives: cuts the power if this is the armed one.
static int armedCutArrives(void) {
    if (disk.armedEvents == 0 || --disk.armedEvents != 0) {
        return 0;
    }
    return cutPower(disk.armedCommand);
}

static int counters(char* text, size_t room) {
    return snprintf(text, room,
                    "writes %" PRIu64 "\nfsyncs %" PRIu64 "\nflushes %" PRIu64 "\ncached %" PRIu64
                    "\nkept %" PRIu64 "\ndropped %" PRIu64 "\ncut %d\n",
                    disk.writes, disk.fsyncs, disk.flushes, disk.cachedBlocks, disk.keptBlocks,
                    disk.droppedBlocks, disk.cut);
}

static void* diskInit(struct fuse_conn_info* connection, struct fuse_config* config) {
    (void)connection;
    config->direct_io = 1;
    config->attr_timeout = 0;
    config->entry_timeout = 0;
    return NULL;
}

static int diskGetattr(const char* path, struct stat* status, struct fuse_file_info* file) {
    (void)file;
    memset(status, 0, sizeof *status);
    if (strcmp(path, "/") == 0) {
        status->st_mode = S_IFDIR | 0700;
        status->st_nlink = 2;
    } else if (isDisk(path)) {
        status->st_mode = S_IFREG | 0600;
        status->st_nlink = 1;
        status->st_size = (off_t)disk.size;
    } else if (isControl(path)) {
        status->st_mode = S_IFREG | 0600;
        status->st_nlink = 1;
        status->st_size = 4096;
    } else {
        return -ENOENT;
    }
    return 0;
}

static int diskReaddir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset,
                       struct fuse_file_info* file, enum fuse_readdir_flags flags) {
    (void)offset;
    (void)file;
    (void)flags;
    if (strcmp(path, "/") != 0) {
        return -ENOENT;
    }
    fill(buffer, ".", NULL, 0, 0);
    fill(buffer, "..", NULL, 0, 0);
    fill(buffer, kDiskPath + 1, NULL, 0, 0);
    fill(buffer, kControlPath + 1, NULL, 0, 0);
    return 0;
}

static int diskOpen(const char* path, struct fuse_file_info* file) {
    if (!isDisk(path) && !isControl(path)) {
        return -ENOENT;
    }
    file->direct_io = 1;
    return 0;
}

static int diskRead(const char* path, char* buffer, size_t size, off_t offset,
                    struct fuse_file_info* file) {
    (void)file;
    if (isControl(path)) {
        char text[512];
        const int length = counters(text, sizeof text);
        if (offset >= length) {
            return 0;
        }
        const size_t count = (size_t)(length - offset) < size ? (size_t)(length - offset) : size;
        memcpy(buffer, text + offset, count);
        return (int)count;
    }
    if (!isDisk(path)) {
        return -ENOENT;
    }
    if ((uint64_t)offset >= disk.size) {
        return 0;
    }
    if (size > disk.size - (uint64_t)offset) {
        size = (size_t)(disk.size - (uint64_t)offset);
    }
    memcpy(buffer, disk.mem + offset, size);
    return (int)size;
}

static int diskWrite(const char* path, const char* buffer, size_t size, off_t offset,
                     struct fuse_file_info* file) {
    (void)file;
    if (isControl(path)) {
        char command[256];
        const size_t length = size < sizeof command - 1 ? size : sizeof command - 1;
        memcpy(command, buffer, length);
        command[length] = '\0';
        if (strncmp(command, "arm", 3) == 0) {
            const char* events = strstr(command, "events=");
            disk.armedEvents = events != NULL ? strtoull(events + 7, NULL, 10) : 0;
            memcpy(disk.armedCommand, command, sizeof disk.armedCommand);
            return disk.armedEvents != 0 ? (int)size : -EINVAL;
        }
        if (strncmp(command, "cut", 3) != 0) {
            return -EINVAL;
        }
        const int status = cutPower(command);
        return status != 0 ? status : (int)size;
    }
    if (!isDisk(path)) {
        return -ENOENT;
    }
    if ((uint64_t)offset >= disk.size || size > disk.size - (uint64_t)offset) {
        return -ENOSPC;
    }
    const int cut = armedCutArrives();
    if (cut != 0) {
        return cut;
    }
    memcpy(disk.mem + offset, buffer, size);
    ++disk.writes;
    if (!disk.cut && size > 0) {
        for (uint64_t block = (uint64_t)offset / kBlockSize;
             block <= ((uint64_t)offset + size - 1) / kBlockSize; ++block) {
            if (!disk.cached[block]) {
                disk.cached[block] = 1;
                ++disk.cachedBlocks;
            }
        }
    }
    return (int)size;
}

static int diskFsync(const char* path, int dataOnly, struct fuse_file_info* file) {
    (void)dataOnly;
    (void)file;
    if (!isDisk(path)) {
        return 0;
    }
    ++disk.fsyncs;
    const int cut = armedCutArrives();
    return cut != 0 ? cut : flushCache();
}

static int diskFlush(const char* path, struct fuse_file_info* file) {
    (void)file;
    if (!isDisk(path)) {
        return 0;
    }
    ++disk.flushes;
    const int cut = armedCutArrives();
    return cut != 0 ? cut : flushCache();
}

static int diskTruncate(const char* path, off_t size, struct fuse_file_info* file) {
    (void)file;
    if (isControl(path)) {
        return 0;
    }
    return isDisk(path) && (uint64_t)size == disk.size ? 0 : -EPERM;
}

static int diskFallocate(const char* path, int mode, off_t offset, off_t length,
                         struct fuse_file_info* file) {
    (void)path;
    (void)mode;
    (void)offset;
    (void)length;
    (void)file;
    return -EOPNOTSUPP;
}

static const struct fuse_operations kOperations = {
    .init = diskInit,
    .getattr = diskGetattr,
    .readdir = diskReaddir,
    .open = diskOpen,
    .read = diskRead,
    .write = diskWrite,
    .fsync = diskFsync,
    .flush = diskFlush,
    .truncate = diskTruncate,
    .fallocate = diskFallocate,
};

int main(int argc, char* argv[]) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s <image file> <mount point> [fuse options]\n", argv[0]);
        return 2;
    }
    disk.image = open(argv[1], O_RDWR | O_CLOEXEC);
    struct stat status;
    if (disk.image < 0 || fstat(disk.image, &status) != 0) {
        perror(argv[1]);
        return 1;
    }
    if (status.st_size <= 0 || status.st_size % kBlockSize != 0) {
        fprintf(stderr, "%s: not a whole number of %d-byte blocks\n", argv[1], kBlockSize);
        return 1;
    }
    disk.size = (uint64_t)status.st_size;
    disk.mem = malloc(disk.size);
    disk.cached = calloc(disk.size / kBlockSize, 1);
    if (disk.mem == NULL || disk.cached == NULL) {
        fprintf(stderr, "%s: out of memory\n", argv[0]);
        return 1;
    }
    for (uint64_t done = 0; done < disk.size;) {
        const ssize_t count = pread(disk.image, disk.mem + done, disk.size - done, (off_t)done);
        if (count <= 0) {
            perror(argv[1]);
            return 1;
        }
        done += (uint64_t)count;
    }

    // fuse_main() takes the mount point and the options; one thread, so that every request
    // and the cut happen one after another.
    char** fuseArgs = calloc((size_t)argc + 1, sizeof *fuseArgs);
    if (fuseArgs == NULL) {
        return 1;
    }
    int count = 0;
    fuseArgs[count++] = argv[0];
    fuseArgs[count++] = "-s";
    for (int i = 2; i < argc; ++i) {
        fuseArgs[count++] = argv[i];
    }
    return fuse_main(count, fuseArgs, &kOperations, NULL);
}
