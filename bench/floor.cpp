// The native floor of an installation: the very zlib streams of a package,
// inflated on the host straight into files, with nothing else done.
//
//   floor LISTING PACKAGE OUTDIR [--like-stub]
//
// LISTING is the output of `zapack list PACKAGE`: its compressed-body lines
// give each stream's offset, length and target. Targets begin with
// %MAINDIR%, which becomes OUTDIR.
//
// By default the streams are inflated with large buffers and written with
// write(2): the least work the job can take. --like-stub runs the stub's own
// loop instead (engine/BodyInflater.cpp: 512-byte input and output buffers,
// Z_FULL_FLUSH, stdio streams, here with the stub's 64 KiB stream buffers),
// natively, so that the cost of the loop itself can be told apart from the
// cost of running under Wine.
//
// Prints "inflated BYTES compressed BYTES files N" and exits 0 when every
// stream ended exactly with its body.
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "engine/BodyInflater.h"
// kStreamBufferSize: the stub's stream buffers, which --like-stub uses too.
#include "framework/Limits.h"
#include "package/PackageLayout.h"
#include "platform/DosTime.h"

namespace {

struct Body
{
    long offset;            // of the body header (length, date, time)
    uint32_t length;        // of the zlib stream
    uint16_t date, time;
    std::string target;
};

// Undoes the lister's quoting: \" and \xNN.
std::string Unquote(const char* p, const char** end)
{
    std::string out;
    while (*p && *p != '"') {
        if (p[0] == '\\' && p[1] == '"') {
            out.push_back('"');
            p += 2;
        } else if (p[0] == '\\' && p[1] == 'x' && p[2] && p[3]) {
            char hex[3] = {p[2], p[3], 0};
            out.push_back(static_cast<char>(strtol(hex, nullptr, 16)));
            p += 4;
        } else {
            out.push_back(*p++);
        }
    }
    *end = p;
    return out;
}

bool ReadListing(const char* path, std::vector<Body>& bodies)
{
    FILE* f = fopen(path, "r");
    if (!f) {
        fprintf(stderr, "floor: %s: %s\n", path, strerror(errno));
        return false;
    }
    char line[4096];
    while (fgets(line, sizeof line, f)) {
        // "  @OFFSET "TARGET" compressed  N bytes, ..."
        const char* p = line;
        while (*p == ' ')
            ++p;
        if (*p != '@')
            continue;
        char* after;
        long offset = strtol(p + 1, &after, 10);
        p = after;
        while (*p == ' ')
            ++p;
        if (*p != '"')
            continue;
        const char* close;
        std::string target = Unquote(p + 1, &close);
        if (*close != '"')
            continue;
        p = close + 1;
        while (*p == ' ')
            ++p;
        if (strncmp(p, "compressed", 10) != 0)
            continue;
        unsigned long length = strtoul(p + 10, nullptr, 10);
        bodies.push_back(Body{offset, static_cast<uint32_t>(length), 0, 0, target});
    }
    fclose(f);
    return true;
}

std::string TargetPath(const std::string& outDir, const std::string& target)
{
    static const char kMainDir[] = "%MAINDIR%";
    std::string rest = target.compare(0, sizeof kMainDir - 1, kMainDir) == 0 ? target.substr(sizeof kMainDir - 1)
                                                                           : "\\" + target;
    for (char& c : rest) {
        if (c == '\\')
            c = '/';
    }
    return outDir + rest;
}

void MakeParents(const std::string& path)
{
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i] == '/') {
            std::string dir = path.substr(0, i);
            mkdir(dir.c_str(), 0755);
        }
    }
}

// MS-DOS local date and time to a Unix time.
time_t DosToUnix(uint16_t date, uint16_t time)
{
    struct tm t;
    DosToLocalTm(date, time, &t);
    return mktime(&t);
}

// Large buffers, write(2). Returns the bytes inflated, or -1.
long long InflateFast(int package, const Body& body, const std::string& path)
{
    static std::vector<unsigned char> in(256 * 1024), out(1024 * 1024);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        fprintf(stderr, "floor: %s: %s\n", path.c_str(), strerror(errno));
        return -1;
    }
    z_stream z;
    memset(&z, 0, sizeof z);
    inflateInit(&z);
    long long inflated = 0;
    off_t at = body.offset + 8;
    uint32_t left = body.length;
    int rc = Z_OK;
    while (left > 0 && rc != Z_STREAM_END) {
        size_t chunk = left < in.size() ? left : in.size();
        if (pread(package, in.data(), chunk, at) != static_cast<ssize_t>(chunk)) {
            rc = Z_DATA_ERROR;
            break;
        }
        at += static_cast<off_t>(chunk);
        left -= static_cast<uint32_t>(chunk);
        z.next_in = in.data();
        z.avail_in = static_cast<uInt>(chunk);
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            rc = inflate(&z, Z_NO_FLUSH);
            size_t produced = out.size() - z.avail_out;
            if (produced > 0 && write(fd, out.data(), produced) != static_cast<ssize_t>(produced))
                rc = Z_ERRNO;
            inflated += static_cast<long long>(produced);
        } while (rc == Z_OK && z.avail_out == 0);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            break;
    }
    bool sound = (body.length == 0 || rc == Z_STREAM_END) && left == 0 && z.avail_in == 0;
    inflateEnd(&z);
    struct timeval times[2];
    times[0].tv_sec = times[1].tv_sec = DosToUnix(body.date, body.time);
    times[0].tv_usec = times[1].tv_usec = 0;
    futimes(fd, times);
    if (close(fd) != 0 || !sound)
        return -1;
    return inflated;
}

// The stub's loop, natively, with the stub's stream buffer size.
long long InflateLikeStub(FILE* package, const Body& body, const std::string& path)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) {
        fprintf(stderr, "floor: %s: %s\n", path.c_str(), strerror(errno));
        return -1;
    }
    setvbuf(file, nullptr, _IOFBF, kStreamBufferSize);
    fseek(package, body.offset + 8, SEEK_SET);
    const int whole = InflateBody(package, body.length, file);
    fflush(file);
    const long long inflated = static_cast<long long>(ftello(file));
    struct timeval times[2];
    times[0].tv_sec = times[1].tv_sec = DosToUnix(body.date, body.time);
    times[0].tv_usec = times[1].tv_usec = 0;
    futimes(fileno(file), times);
    if (fclose(file) != 0 || !whole)
        return -1;
    return inflated;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || (argc == 5 && strcmp(argv[4], "--like-stub") != 0) || argc > 5) {
        fprintf(stderr, "usage: floor LISTING PACKAGE OUTDIR [--like-stub]\n");
        return 2;
    }
    const bool likeStub = argc == 5;
    std::vector<Body> bodies;
    if (!ReadListing(argv[1], bodies))
        return 1;
    if (bodies.empty()) {
        fprintf(stderr, "floor: %s lists no compressed bodies\n", argv[1]);
        return 1;
    }
    int package = open(argv[2], O_RDONLY);
    FILE* stream = fdopen(package, "rb");
    if (stream)
        setvbuf(stream, nullptr, _IOFBF, kStreamBufferSize);
    if (package < 0 || !stream) {
        fprintf(stderr, "floor: %s: %s\n", argv[2], strerror(errno));
        return 1;
    }
    // The stamps stand in each body's header.
    for (Body& body : bodies) {
        unsigned char header[8];
        if (pread(package, header, 8, body.offset) != 8) {
            fprintf(stderr, "floor: %s: short read at %ld\n", argv[2], body.offset);
            return 1;
        }
        uint32_t length = LoadLittleEndian32(header);
        if (length != body.length) {
            fprintf(stderr, "floor: %s: body at %ld is %u bytes, the listing says %u\n", argv[2], body.offset,
                    length, body.length);
            return 1;
        }
        body.date = static_cast<uint16_t>(header[4] | header[5] << 8);
        body.time = static_cast<uint16_t>(header[6] | header[7] << 8);
    }

    const std::string outDir = argv[3];
    long long inflated = 0, compressed = 0;
    for (const Body& body : bodies) {
        const std::string path = TargetPath(outDir, body.target);
        MakeParents(path);
        long long n = likeStub ? InflateLikeStub(stream, body, path) : InflateFast(package, body, path);
        if (n < 0) {
            fprintf(stderr, "floor: %s: the stream at %ld did not inflate to its end\n", path.c_str(), body.offset);
            return 1;
        }
        inflated += n;
        compressed += body.length;
    }
    fclose(stream);
    printf("inflated %lld compressed %lld files %zu\n", inflated, compressed, bodies.size());
    return 0;
}
