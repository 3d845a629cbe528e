/* Runs one command and reports its wall time and peak memory:
 *
 *   peak RESULT COMMAND [ARG...]
 *
 * writes "EXIT WALL_SECONDS PEAK_KIB USER_SECONDS SYSTEM_SECONDS" to the file
 * RESULT and exits 0 (or 2 when the command could not be started). The CPU
 * times are the child's own (and those of any children it waited for).
 *
 * The peak is wait4's ru_maxrss: the highest resident set (VmHWM) the child
 * process reached, of every program image it ran. Under Wine the Windows
 * program runs in the very process that `wine` becomes, so this is the
 * installing process's peak. A child starts as a copy of its parent, and the
 * copy's resident set counts too; hence this small launcher, whose own
 * resident set (well under the smallest Wine process) cannot mask the
 * figure, rather than a script interpreter. */
#define _GNU_SOURCE
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: peak RESULT COMMAND [ARG...]\n");
        return 2;
    }
    struct timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[2], NULL, NULL, argv + 2, environ);
    if (rc != 0) {
        fprintf(stderr, "peak: %s: %s\n", argv[2], strerror(rc));
        return 2;
    }
    int status = 0;
    struct rusage usage;
    memset(&usage, 0, sizeof usage);
    if (wait4(pid, &status, 0, &usage) != pid) {
        perror("peak: wait4");
        return 2;
    }
    clock_gettime(CLOCK_MONOTONIC, &t1);
    double wall = (double)(t1.tv_sec - t0.tv_sec) + (double)(t1.tv_nsec - t0.tv_nsec) / 1e9;
    int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    FILE* out = fopen(argv[1], "w");
    if (!out) {
        perror(argv[1]);
        return 2;
    }
    fprintf(out, "%d %.6f %ld %.6f %.6f\n", exitCode, wall, usage.ru_maxrss,
            (double)usage.ru_utime.tv_sec + (double)usage.ru_utime.tv_usec / 1e6,
            (double)usage.ru_stime.tv_sec + (double)usage.ru_stime.tv_usec / 1e6);
    return fclose(out) == 0 ? 0 : 2;
}
