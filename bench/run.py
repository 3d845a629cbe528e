#!/usr/bin/env python3
"""Installation benchmark: our setup.exe /S against a stock peer installer of
the same payload, and against the native floor, side by side in one run, on
one machine, in one Wine prefix.

Run through `make bench` (which builds both trees and starts a private Wine
prefix, display and warm server with scripts/wine-session), or by hand:

    scripts/wine-session build/bench/wine python3 bench/run.py \
        --host build/host --win build/win32 --work build/bench

What it does:
  1. generates the payloads with a fixed seed (bench/payload.cpp):
       large  (a) 8 files of 32 MiB of text-like data
       large6     (a) again, our package packed at zlib level 6
       small  (b) 2000 files of 4 KiB, in 10 folders
       huge   (c) one file of 1 GiB, for memory
       mib        one file of 1 MiB, the memory baseline of (c)
  2. packs each with zapack (zlib level 9 but for large6, our stub and zaprem) and with the
     peer's packer (zlib; it has no level setting for zlib), from
     bench/peer.nsi.in;
  3. installs each, alternating the contenders in every round, into the same
     directory C:\\bench\\out of the prefix (deleted, then `sync`, before every
     run; packages stay in the page cache for both alike after a warm-up run),
     and inflates the same zlib streams natively on the host into the same
     directory (bench/floor.cpp);
  4. removes the installed (b) with zaprem /S (and the peer's uninstaller);
  5. times the packing itself (build rows, payloads (a) and (c)): zapack at
     level 9 with -j 1 and with its default (one thread per core), and the
     peer's packer, alternating, and checks that both zapack builds wrote the
     same bytes;
  6. writes bench/results.md, bench/results.json and bench/chart.png and the
     table into bench/README.md.

With --compare-zapack PATH, packages of a second zapack (an earlier build,
whose large files are one stream each) are installed beside ours as the
contender "ours-1stream": installing pieced bodies against one stream.

Wall time is taken around the whole process (Wine start-up included). Peak
memory is the peak resident set (VmHWM, from wait4's ru_maxrss) of the Unix
process that runs the Windows program: under Wine the Windows process is that
very process.
"""

import argparse
import concurrent.futures
import datetime
import hashlib
import json
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import time

BENCH = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(BENCH)
MIB = 1 << 20

SETS = {
    "large": {"label": "(a) 8 x 32 MiB", "short": "a", "bytes": 8 * 32 * MIB, "files": 8},
    # The same payload, ours packed at level 6 (the peer's package is that of (a): its level is fixed).
    "large6": {"label": "(a) 8 x 32 MiB, level 6", "short": "a6", "bytes": 8 * 32 * MIB, "files": 8,
               "payload": "large", "level": 6},
    "small": {"label": "(b) 2000 x 4 KiB", "short": "b", "bytes": 2000 * 4096, "files": 2000},
    "huge": {"label": "(c) 1 x 1 GiB", "short": "c", "bytes": 1024 * MIB, "files": 1},
    "mib": {"label": "1 x 1 MiB", "short": "c0", "bytes": MIB, "files": 1},
}
ORDER = ["large", "large6", "small", "huge", "mib"]
CONTENDERS = ["ours", "peer", "floor"]
# Payloads whose packing is timed (build rows).
BUILD_SETS = ["large", "huge"]
DEST_WIN = "C:\\bench\\out"
SOURCE_DATE_EPOCH = "1700000000"
# Bump when the payload generator's output changes.
PAYLOAD_VERSION = "1"

OURS_MANIFEST = """product = "BenchOurs"
version = "1.0"
company = "Bench"
destination = 'C:\\bench\\out'
uninstaller = true
compression = {level}

[[file]]
source = "{source}/**"
target = '%MAINDIR%'
"""


def log(*args):
    print("bench:", *args, flush=True)


def die(message):
    print("bench: " + message, file=sys.stderr, flush=True)
    sys.exit(1)


def sha256_file(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        while True:
            block = f.read(4 * MIB)
            if not block:
                break
            h.update(block)
    return h.hexdigest()


def sha256_text(*parts):
    h = hashlib.sha256()
    for p in parts:
        h.update(p.encode() if isinstance(p, str) else p)
        h.update(b"\0")
    return h.hexdigest()


def up_to_date(target, sources):
    if not os.path.exists(target):
        return False
    t = os.path.getmtime(target)
    return all(os.path.getmtime(s) <= t for s in sources)


def cached_package(stamp, exe, key):
    """The stored figures of a package built before from the same inputs (key), or None."""
    if not (os.path.exists(stamp) and os.path.exists(exe)):
        return None
    with open(stamp) as f:
        info = json.load(f)
    return info if info.get("key") == key else None


def store_package(stamp, info):
    """Completes a package's figures with its overhead and keeps them beside it."""
    info["overhead"] = info["size"] - info["payload_compressed"]
    # What is neither stub, uninstaller nor stream: record, body headers, trailer.
    info["record_and_headers"] = info["overhead"] - info["stub"] - info["uninstaller"]
    with open(stamp, "w") as f:
        json.dump(info, f)
    return info


def run_checked(cmd, **kw):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)
    if r.returncode != 0:
        die("%s failed (%d):\n%s" % (" ".join(cmd), r.returncode, r.stdout[-4000:]))
    return r.stdout


class Bench:
    def __init__(self, args):
        self.args = args
        self.host = os.path.abspath(args.host)
        self.win = os.path.abspath(args.win)
        self.work = os.path.abspath(args.work)
        self.out = os.path.abspath(args.out)
        self.zapack = os.path.join(self.host, "tools", "zapack", "zapack")
        self.stub = os.path.join(self.win, "stub", "stub.exe")
        self.zaprem = os.path.join(self.win, "uninstaller", "zaprem.exe")
        self.prefix = os.environ.get("WINEPREFIX")
        if not self.prefix or not os.path.isfile(os.path.join(self.prefix, "system.reg")):
            die("WINEPREFIX is not a Wine prefix; run me through scripts/wine-session (make bench)")
        self.dest = os.path.join(self.prefix, "drive_c", "bench", "out")
        self.bin = os.path.join(self.work, "bin")
        self.contenders = [c for c in CONTENDERS if c not in args.skip]
        self.sets = [s for s in ORDER if s in args.sets]
        for path in (self.zapack, self.stub, self.zaprem):
            if not os.path.isfile(path):
                die("missing %s: build both trees first (make host win32)" % path)
        self.packages = {}   # set -> {contender: info}
        self.results = {}    # set -> {contender: [run, ...]}
        self.removal = {}    # contender -> [run, ...] for "small"
        self.server = None   # the prefix's wine server, once found

    # ---------------------------------------------------------------- build

    def build_tools(self):
        os.makedirs(self.bin, exist_ok=True)
        cxx = os.environ.get("CXX", "c++")
        shared_h = [os.path.join(ROOT, "framework", "Limits.h"), os.path.join(ROOT, "platform", "DosTime.h"),
                    os.path.join(ROOT, "package", "PackageLayout.h")]
        # The floor's diagnostic row runs the engine's own inflate loop.
        inflater = [os.path.join(ROOT, "engine", "BodyInflater" + ext) for ext in (".cpp", ".h")]
        for name, libs, more, deps in (("payload", [], [], []),
                                       ("floor", ["-lz"], inflater[:1], shared_h + inflater)):
            src = os.path.join(BENCH, name + ".cpp")
            exe = os.path.join(self.bin, name)
            if not up_to_date(exe, [src] + deps):
                run_checked([cxx, "-O2", "-std=c++17", "-Wall", "-Wextra", "-I", ROOT, "-o", exe, src] + more
                            + libs)
        peak_src = os.path.join(BENCH, "peak.c")
        self.peak = os.path.join(self.bin, "peak")
        if not up_to_date(self.peak, [peak_src]):
            run_checked([os.environ.get("CC", "cc"), "-O2", "-Wall", "-o", self.peak, peak_src])
        # An empty Windows program: what starting a process under Wine costs.
        noop_c = os.path.join(self.bin, "noop.c")
        noop = os.path.join(self.bin, "noop.exe")
        if not os.path.exists(noop):
            with open(noop_c, "w") as f:
                f.write("#include <windows.h>\nint WINAPI WinMain(HINSTANCE a, HINSTANCE b, LPSTR c, int d)"
                        " { return 0; }\n")
            run_checked(["i686-w64-mingw32-gcc", "-Os", "-s", "-mwindows", "-o", noop, noop_c])
        self.noop = noop

    def payload(self, name):
        name = SETS[name].get("payload", name)
        root = os.path.join(self.work, "payload")
        d = os.path.join(root, name)
        stamp = d + ".json"
        key = sha256_text(PAYLOAD_VERSION, open(os.path.join(BENCH, "payload.cpp"), "rb").read())
        if os.path.exists(stamp):
            with open(stamp) as f:
                info = json.load(f)
            if info.get("key") == key and os.path.isdir(d):
                return info
        log("generating payload", name)
        shutil.rmtree(d, ignore_errors=True)
        run_checked([os.path.join(self.bin, "payload"), root, name])
        files = {}
        for base, _, names in os.walk(d):
            for n in names:
                p = os.path.join(base, n)
                files[os.path.relpath(p, d)] = [os.path.getsize(p), sha256_file(p)]
        total = sum(v[0] for v in files.values())
        if total != SETS[name]["bytes"] or len(files) != SETS[name]["files"]:
            die("payload %s: %d files, %d bytes" % (name, len(files), total))
        info = {"key": key, "dir": d, "files": files, "bytes": total}
        with open(stamp, "w") as f:
            json.dump(info, f)
        return info

    def pack_ours(self, name, payload, who="ours", zapack=None, stub=None):
        zapack = zapack or self.zapack
        stub = stub or self.stub
        d = os.path.join(self.work, "pkg", name, who)
        os.makedirs(d, exist_ok=True)
        exe = os.path.join(d, "setup.exe")
        manifest = OURS_MANIFEST.format(source=os.path.relpath(payload["dir"], d), level=SETS[name].get("level", 9))
        key = sha256_text(manifest, payload["key"], open(stub, "rb").read(), open(self.zaprem, "rb").read(),
                          open(zapack, "rb").read())
        stamp = os.path.join(d, "stamp.json")
        info = cached_package(stamp, exe, key)
        if info:
            return info
        with open(os.path.join(d, "m.toml"), "w") as f:
            f.write(manifest)
        env = dict(os.environ, SOURCE_DATE_EPOCH=SOURCE_DATE_EPOCH)
        t0 = time.monotonic()
        run_checked([zapack, "build", os.path.join(d, "m.toml"), "-o", exe, "--stub", stub,
                     "--uninstaller", self.zaprem], env=env)
        pack_s = time.monotonic() - t0
        listing = run_checked([self.zapack, "list", exe])
        with open(os.path.join(d, "listing.txt"), "w") as f:
            f.write(listing)
        compressed = [int(m.group(1)) for m in re.finditer(r"\scompressed\s+(\d+) bytes", listing)]
        stored = re.search(r"uninstaller\s+stored\s+(\d+) bytes", listing)
        if len(compressed) != len(payload["files"]) or not stored:
            die("zapack list of %s: %d compressed bodies, uninstaller %s" % (exe, len(compressed), bool(stored)))
        size = os.path.getsize(exe)
        info = {
            "key": key, "exe": exe, "size": size, "payload_compressed": sum(compressed),
            "stub": os.path.getsize(stub), "uninstaller": int(stored.group(1)),
            "pack_seconds": round(pack_s, 1),
        }
        return store_package(stamp, info)

    def peer_script(self, payload, exe):
        rel = sorted(payload["files"])
        uninstall = ['  Delete "$INSTDIR\\%s"' % r.replace("/", "\\") for r in rel]
        dirs = sorted({os.path.dirname(r) for r in rel if os.path.dirname(r)}, reverse=True)
        uninstall += ['  RMDir "$INSTDIR\\%s"' % x.replace("/", "\\") for x in dirs]
        with open(os.path.join(BENCH, "peer.nsi.in")) as f:
            script = f.read()
        script = (script.replace("@NAME@", "BenchPeer").replace("@OUTFILE@", exe)
                  .replace("@INSTALL@", '  File /r "%s/*"' % payload["dir"])
                  .replace("@UNINSTALL@", "\n".join(uninstall)))
        return script

    def pack_peer(self, name, payload):
        d = os.path.join(self.work, "pkg", name, "peer")
        os.makedirs(d, exist_ok=True)
        exe = os.path.join(d, "setup.exe")
        script = self.peer_script(payload, exe)
        version = run_checked(["makensis", "-VERSION"]).strip()
        key = sha256_text(script, payload["key"], version)
        stamp = os.path.join(d, "stamp.json")
        info = cached_package(stamp, exe, key)
        if info:
            return info
        nsi = os.path.join(d, "peer.nsi")
        with open(nsi, "w") as f:
            f.write(script)
        t0 = time.monotonic()
        output = run_checked(["makensis", "-V4", "-NOCD", nsi])
        pack_s = time.monotonic() - t0
        with open(os.path.join(d, "makensis.txt"), "w") as f:
            f.write(output)

        def sizes(label):
            m = re.search(r"^%s:\s+(\d+) / (\d+) bytes" % re.escape(label), output, re.M)
            if not m:
                die("makensis output has no %r line" % label)
            return int(m.group(1)), int(m.group(2))

        header, _ = sizes("EXE header size")
        data_c, data_u = sizes("Install data")
        uninst_c, _ = sizes("Uninstall code+data")
        size = os.path.getsize(exe)
        # Every data block carries a 4-byte length in both columns; the
        # uncompressed column less the payload is those lengths alone.
        block_headers = data_u - payload["bytes"]
        info = {
            "key": key, "exe": exe, "size": size, "version": version,
            "payload_compressed": data_c - block_headers,
            "stub": header, "uninstaller": uninst_c, "pack_seconds": round(pack_s, 1),
        }
        return store_package(stamp, info)

    def build_packages(self):
        payloads = {}
        for name in self.sets:
            payloads[name] = self.payload(name)
        self.payloads = payloads
        jobs = {}
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(2, min(8, os.cpu_count() or 2))) as pool:
            peers = {}
            for name in self.sets:
                jobs[(name, "ours")] = pool.submit(self.pack_ours, name, payloads[name])
                # Sets of one payload share the peer's package.
                base = SETS[name].get("payload", name)
                if "peer" in self.args.skip:
                    pass    # a trial without the peer needs none of its packages
                elif base not in peers:
                    peers[base] = pool.submit(self.pack_peer, base, payloads[name])
                if base in peers:
                    jobs[(name, "peer")] = peers[base]
                if self.args.compare_zapack and name in BUILD_SETS:
                    jobs[(name, "ours-1stream")] = pool.submit(self.pack_ours, name, payloads[name], "ours-1stream",
                                                               os.path.abspath(self.args.compare_zapack))
                if self.args.compare_stub and name in BUILD_SETS:
                    jobs[(name, "ours-before")] = pool.submit(
                        self.pack_ours, name, payloads[name], "ours-before",
                        os.path.abspath(self.args.compare_stub_zapack) if self.args.compare_stub_zapack else None,
                        os.path.abspath(self.args.compare_stub))
            for (name, who), job in jobs.items():
                self.packages.setdefault(name, {})[who] = job.result()
        for name in self.sets:
            o, p = self.packages[name]["ours"], self.packages[name].get("peer", {"size": 0, "payload_compressed": 0})
            log("%-5s ours %d bytes (payload %d), peer %d bytes (payload %d)"
                % (name, o["size"], o["payload_compressed"], p["size"], p["payload_compressed"]))

    # -------------------------------------------------------------- measure

    def clear_dest(self):
        shutil.rmtree(self.dest, ignore_errors=True)
        if os.path.exists(self.dest):
            die("cannot remove " + self.dest)
        os.makedirs(os.path.dirname(self.dest), exist_ok=True)
        os.sync()

    def wineserver_pid(self):
        """The server of this prefix: it works in a directory named after the
        prefix's device and inode."""
        st = os.stat(self.prefix)
        name = "server-%x-%x" % (st.st_dev, st.st_ino)
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                if os.path.basename(os.readlink("/proc/%s/cwd" % pid)) == name and \
                        "wineserver" in open("/proc/%s/comm" % pid).read():
                    return int(pid)
            except OSError:
                continue
        return None

    def server_cpu(self):
        """CPU seconds the prefix's wine server has used so far (0 without one)."""
        if not self.server:
            return 0.0
        try:
            with open("/proc/%d/stat" % self.server) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
        except OSError:
            return 0.0

    def timed(self, cmd, cwd=None, timeout=1800, stderr=None, env=None):
        """Runs cmd through bench/peak.c. Returns a dict: exit code, wall
        seconds, peak resident set in KiB, user and system CPU seconds of the
        process, CPU seconds the wine server spent meanwhile."""
        result = os.path.join(self.work, "peak.txt")
        if os.path.exists(result):
            os.unlink(result)
        server0 = self.server_cpu()
        err = open(stderr, "w") if stderr else subprocess.DEVNULL
        p = subprocess.Popen([self.peak, result] + cmd, cwd=cwd, stdin=subprocess.DEVNULL, env=env,
                             stdout=subprocess.DEVNULL, stderr=err, start_new_session=True)
        if stderr:
            err.close()
        try:
            p.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, 9)
            p.wait()
            return {"rc": -1, "wall": timeout}
        if p.returncode != 0 or not os.path.exists(result):
            die("could not start " + " ".join(cmd))
        with open(result) as f:
            rc, wall, rss, user, system = f.read().split()
        return {"rc": int(rc), "wall": float(wall), "rss_kib": int(rss), "user": float(user),
                "sys": float(system), "server": round(self.server_cpu() - server0, 3)}

    def command(self, who, name):
        if who in ("ours", "ours-1stream", "ours-before", "ours-upgrade", "ours-before-upgrade"):
            exe = self.packages[name][who.replace("-upgrade", "") if who != "ours-upgrade" else "ours"]["exe"]
            return ["wine", exe, "/S", "/D=" + DEST_WIN], os.path.dirname(exe)
        if who == "peer":
            exe = self.packages[name]["peer"]["exe"]
            return ["wine", exe, "/S", "/D=" + DEST_WIN], os.path.dirname(exe)
        if who == "floor":
            pkg = self.packages[name]["ours"]
            listing = os.path.join(os.path.dirname(pkg["exe"]), "listing.txt")
            return [os.path.join(self.bin, "floor"), listing, pkg["exe"], self.dest], None
        if who == "floor-stub-loop":
            pkg = self.packages[name]["ours"]
            listing = os.path.join(os.path.dirname(pkg["exe"]), "listing.txt")
            return [os.path.join(self.bin, "floor"), listing, pkg["exe"], self.dest, "--like-stub"], None
        raise ValueError(who)

    def verify(self, name, who, full):
        """The payload's files stand in the destination with their sizes (and
        contents, when full)."""
        expected = self.payloads[name]["files"]
        for rel, (size, digest) in expected.items():
            p = os.path.join(self.dest, rel)
            if not os.path.isfile(p):
                die("%s %s: %s was not installed" % (who, name, rel))
            if os.path.getsize(p) != size:
                die("%s %s: %s has %d bytes, not %d" % (who, name, rel, os.path.getsize(p), size))
            if full and sha256_file(p) != digest:
                die("%s %s: %s differs from the payload" % (who, name, rel))

    def install_once(self, name, who, verify_full):
        self.clear_dest()
        cmd, cwd = self.command(who, name)
        # The same package over its own installation: every file is there
        # and is replaced (staged beside it, then moved in by the commit).
        if who.endswith("-upgrade"):
            r = self.timed(cmd, cwd, timeout=self.args.timeout)
            if r["rc"] != 0:
                die("%s %s: the first installation exited %d" % (who, name, r["rc"]))
            os.sync()
        r = self.timed(cmd, cwd, timeout=self.args.timeout)
        if r["rc"] != 0:
            die("%s %s: %s exited %d after %.1f s" % (who, name, " ".join(cmd), r["rc"], r["wall"]))
        self.verify(name, who, verify_full)
        return r

    def remove_once(self, who):
        """Removes the installation in the destination; timed."""
        if who == "ours":
            log_path = os.path.join(self.dest, "install.log")
            if not os.path.isfile(log_path):
                die("ours small: no install.log")
            cmd = ["wine", "C:\\windows\\ZAPREM.EXE", "/S", DEST_WIN + "\\install.log"]
        else:
            cmd = ["wine", os.path.join(self.dest, "uninst.exe"), "/S", "_?=" + DEST_WIN]
        r = self.timed(cmd, timeout=self.args.timeout)
        if r["rc"] != 0:
            die("%s removal exited %d" % (who, r["rc"]))
        left = [r for r in self.payloads["small"]["files"] if os.path.exists(os.path.join(self.dest, r))]
        if left:
            die("%s removal left %d of the payload's files (%s ...)" % (who, len(left), left[0]))
        return r

    def damaged_copy(self, name):
        """Our installer of that payload with the last byte before its check
        block flipped: the stub reads the whole package, finds the damage and
        exits 1 without writing anything. Timing it times the check."""
        pkg = self.packages[name]["ours"]
        d = os.path.join(self.work, "pkg", name, "check")
        os.makedirs(d, exist_ok=True)
        exe = os.path.join(d, "setup.exe")
        stamp = os.path.join(d, "stamp.json")
        if cached_package(stamp, exe, pkg["key"]):
            return exe
        listing = open(os.path.join(os.path.dirname(pkg["exe"]), "listing.txt")).read()
        block = re.search(r"check block\s+@(\d+)", listing)
        if not block:
            die("zapack list of %s names no check block" % pkg["exe"])
        shutil.copyfile(pkg["exe"], exe)
        with open(exe, "r+b") as f:
            f.seek(int(block.group(1)) - 1)
            b = f.read(1)
            f.seek(int(block.group(1)) - 1)
            f.write(bytes([b[0] ^ 0x01]))
        with open(stamp, "w") as f:
            json.dump({"key": pkg["key"], "exe": exe}, f)
        return exe

    def measure_check(self, name, runs):
        """setup.exe /S on the damaged copy, a warm-up and `runs` runs: it must
        exit 1 and leave the destination empty."""
        exe = self.damaged_copy(name)
        out = []
        for i in range(runs + 1):
            self.clear_dest()
            r = self.timed(["wine", exe, "/S", "/D=" + DEST_WIN], os.path.dirname(exe), timeout=self.args.timeout)
            if r["rc"] != 1:
                die("the damaged copy of %s exited %d, not 1" % (name, r["rc"]))
            if os.path.exists(self.dest) and os.listdir(self.dest):
                die("the damaged copy of %s wrote into the destination" % name)
            if i:
                out.append(r)
        log("  package check of %s (damaged copy, exit 1): %s" % (name, ", ".join("%.2f s" % r["wall"] for r in out)))
        return out

    def measure(self):
        # Started by wine-session; Wine's first program would start it otherwise.
        self.server = None
        self.timed(["wine", self.noop])
        self.server = self.wineserver_pid()
        if not self.server:
            log("no wine server of this prefix found: its CPU time is not counted")
        # A stub without its unattended mode would wait for a click forever.
        if "ours" in self.contenders:
            probe = "mib" if "mib" in self.sets else self.sets[0]
            self.clear_dest()
            cmd, cwd = self.command("ours", probe)
            r = self.timed(cmd, cwd, timeout=120 if probe == "mib" else self.args.timeout)
            if r["rc"] != 0:
                die("%s exited %d after %.0f s: no unattended installation (setup.exe /S /D=...)"
                    % (" ".join(cmd), r["rc"], r["wall"]))
        extra = [] if self.args.no_diagnostics else ["floor-stub-loop"]
        if self.args.compare_zapack:
            extra = ["ours-1stream"] + extra
        if self.args.upgrade:
            extra = ["ours-upgrade"] + (["ours-before-upgrade"] if self.args.compare_stub else []) + extra
        if self.args.compare_stub:
            extra = ["ours-before"] + extra
        for name in self.sets:
            who_all = self.contenders + [x for x in extra if (x != "floor-stub-loop" and name in BUILD_SETS) or
                                         (x == "floor-stub-loop" and "floor" not in self.args.skip)]
            runs = self.args.runs
            log("measuring %s: %s, %d runs each after a warm-up" % (name, ", ".join(who_all), runs))
            res = {w: [] for w in who_all}
            # Warm-up: page cache, Wine's first start in this prefix.
            for who in who_all:
                self.install_once(name, who, verify_full=True)
                if name == "small" and who in ("ours", "peer"):
                    self.remove_once(who)
            for i in range(runs):
                k = i % len(who_all)
                for who in who_all[k:] + who_all[:k]:
                    r = self.install_once(name, who, verify_full=False)
                    res[who].append(r)
                    if name == "small" and who in ("ours", "peer"):
                        self.removal.setdefault(who, []).append(self.remove_once(who))
                log("  round %d: %s" % (i + 1, ", ".join("%s %.2f s" % (w, res[w][-1]["wall"]) for w in who_all)))
            if name == "huge" and "ours" in who_all:
                res["check"] = self.measure_check(name, runs)
            self.results[name] = res
        self.clear_dest()
        # Wine's own cost of starting and ending an empty program.
        noop = []
        for i in range(self.args.runs + 1):
            r = self.timed(["wine", self.noop])
            if r["rc"] != 0:
                die("the empty program exited %d" % r["rc"])
            if i:
                noop.append(r)
        self.noop_runs = noop

    def measure_build(self):
        """Build rows: the packing of (a) and (c) timed, zapack -j 1 and with
        its default against the peer's packer, alternating."""
        self.build = {}
        names = [n for n in BUILD_SETS if n in self.sets] if self.args.build_runs > 0 else []
        env = dict(os.environ, SOURCE_DATE_EPOCH=SOURCE_DATE_EPOCH)
        for name in names:
            payload = self.payloads[name]
            d = os.path.join(self.work, "build", name)
            os.makedirs(d, exist_ok=True)
            manifest = os.path.join(d, "m.toml")
            with open(manifest, "w") as f:
                f.write(OURS_MANIFEST.format(source=os.path.relpath(payload["dir"], d), level=9))
            peer_exe = os.path.join(d, "peer.exe")
            nsi = os.path.join(d, "peer.nsi")
            with open(nsi, "w") as f:
                f.write(self.peer_script(payload, peer_exe))
            cmds = {
                "zapack-j1": ([self.zapack, "build", manifest, "-o", os.path.join(d, "j1.exe"), "--stub", self.stub,
                               "--uninstaller", self.zaprem, "-j", "1"], os.path.join(d, "j1.exe")),
                "zapack": ([self.zapack, "build", manifest, "-o", os.path.join(d, "jn.exe"), "--stub", self.stub,
                            "--uninstaller", self.zaprem], os.path.join(d, "jn.exe")),
                "peer": (["makensis", "-V1", "-NOCD", nsi], peer_exe),
            }
            who_all = list(cmds)
            res = {w: [] for w in who_all}
            log("timing the packing of %s: %s, %d runs each" % (name, ", ".join(who_all), self.args.build_runs))
            for i in range(self.args.build_runs):
                k = i % len(who_all)
                for who in who_all[k:] + who_all[:k]:
                    cmd, out = cmds[who]
                    if os.path.exists(out):
                        os.unlink(out)
                    os.sync()
                    errors = os.path.join(d, who + ".err")
                    r = self.timed(cmd, cwd=d, timeout=self.args.timeout, stderr=errors, env=env)
                    if r["rc"] != 0:
                        die("%s exited %d:\n%s" % (" ".join(cmd), r["rc"], open(errors).read()[-2000:]))
                    r["size"] = os.path.getsize(out)
                    m = re.search(r"peak ([0-9.]+) MiB of pieces held", open(errors).read())
                    if m:
                        r["pieces_mib"] = float(m.group(1))
                    res[who].append(r)
                log("  round %d: %s" % (i + 1, ", ".join("%s %.2f s" % (w, res[w][-1]["wall"]) for w in who_all)))
                if sha256_file(cmds["zapack"][1]) != sha256_file(cmds["zapack-j1"][1]):
                    die("%s: zapack -j 1 and zapack with its default thread count wrote different bytes" % name)
            self.build[name] = res
            for who in who_all:
                os.unlink(cmds[who][1])

    # --------------------------------------------------------------- report

    @staticmethod
    def med(runs, key="wall"):
        return statistics.median(r[key] for r in runs) if runs else None

    def machine(self):
        cpu = ""
        try:
            with open("/proc/cpuinfo") as f:
                for line in f:
                    if line.startswith("model name"):
                        cpu = line.split(":", 1)[1].strip()
                        break
        except OSError:
            pass
        wine = run_checked(["wine", "--version"]).strip()
        return {
            "date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
            "cpu": cpu, "cores": os.cpu_count(), "nproc": len(os.sched_getaffinity(0)),
            "kernel": platform.release(), "wine": wine,
            "peer": self.packages[self.sets[0]]["peer"]["version"] if self.sets and "peer" in self.packages[self.sets[0]] else "",
            "load_before": self.load_before, "load_after": os.getloadavg(),
            "runs": self.args.runs,
        }

    def report(self):
        info = self.machine()
        rows = {}
        for name in self.sets:
            mb = SETS[name]["bytes"] / 1e6
            res = self.results[name]
            row = {}
            for who, runs in res.items():
                wall = self.med(runs)
                row[who] = {"wall": wall, "mbps": mb / wall, "rss_mib": self.med(runs, "rss_kib") / 1024.0,
                            "user": self.med(runs, "user"), "sys": self.med(runs, "sys"),
                            "server": self.med(runs, "server"),
                            "runs": runs}
            rows[name] = row
        self.rows = rows
        build = {}
        for name, res in self.build.items():
            build[name] = {w: {"wall": self.med(runs), "rss_mib": self.med(runs, "rss_kib") / 1024.0,
                               "user": self.med(runs, "user"), "sys": self.med(runs, "sys"),
                               "size": runs[0]["size"],
                               "pieces_mib": self.med(runs, "pieces_mib") if "pieces_mib" in runs[0] else None,
                               "runs": runs}
                           for w, runs in res.items()}
        data = {"machine": info, "packages": self.packages, "results": rows, "build": build,
                "removal": {w: {"wall": self.med(r), "user": self.med(r, "user"), "sys": self.med(r, "sys"),
                                "server": self.med(r, "server"), "runs": r}
                            for w, r in self.removal.items()},
                "wine_empty_program": {"wall": self.med(self.noop_runs),
                                       "rss_mib": self.med(self.noop_runs, "rss_kib") / 1024.0}}
        self.data = data
        with open(os.path.join(self.out, "results.json"), "w") as f:
            json.dump(data, f, indent=1, sort_keys=True)
        text = self.markdown()
        with open(os.path.join(self.out, "results.md"), "w") as f:
            f.write(text)
        self.chart()
        self.update_readme(text)
        print(text)

    def targets(self):
        """(text, met) for each target, from the medians."""
        r, out = self.rows, []

        def have(name, *who):
            return name in r and all(w in r[name] for w in who)

        if have("large", "ours", "peer", "floor"):
            o, p, f = r["large"]["ours"]["wall"], r["large"]["peer"]["wall"], r["large"]["floor"]["wall"]
            out.append(("(a) wall time at most 0.8 of the peer's: %.3f s / %.3f s = %.3f" % (o, p, o / p), o / p <= 0.8))
            out.append(("(a) wall time at most 1.5 of the native floor's: %.3f s / %.3f s = %.3f" % (o, f, o / f),
                        o / f <= 1.5))
        if have("large6", "ours", "peer"):
            o, p = r["large6"]["ours"]["wall"], r["large6"]["peer"]["wall"]
            out.append(("(a) at level 6, wall time at most 0.7 of the peer's: %.3f s / %.3f s = %.3f" % (o, p, o / p),
                        o / p <= 0.7))
        if have("small", "ours", "peer"):
            o, p = r["small"]["ours"]["wall"], r["small"]["peer"]["wall"]
            out.append(("(b) wall time at most the peer's: %.3f s / %.3f s = %.3f" % (o, p, o / p), o <= p))
        if have("huge", "ours", "peer"):
            o, p = r["huge"]["ours"]["wall"], r["huge"]["peer"]["wall"]
            out.append(("(c) wall time at most 0.5 of the peer's: %.3f s / %.3f s = %.3f" % (o, p, o / p), o / p <= 0.5))
        if have("huge", "ours") and have("mib", "ours"):
            big, small = r["huge"]["ours"]["rss_mib"], r["mib"]["ours"]["rss_mib"]
            out.append(("(c) peak memory installing 1 GiB within 1 MiB of that installing 1 MiB: %.2f MiB against"
                        " %.2f MiB (%+.2f MiB)" % (big, small, big - small), abs(big - small) <= 1.0))
        build = self.data.get("build", {})
        cores = self.data["machine"].get("nproc", self.data["machine"]["cores"])
        want = min(8.0, 0.6 * cores)
        for name in BUILD_SETS:
            b = build.get(name)
            if not b:
                continue
            one, many, peer = b["zapack-j1"]["wall"], b["zapack"]["wall"], b["peer"]["wall"]
            out.append(("build %s: zapack's default at least min(8, 0.6 x %d cores) = %.1f times faster than -j 1:"
                        " %.2f s / %.2f s = %.2f" % (SETS[name]["short"], cores, want, one, many, one / many),
                        one / many >= want))
            out.append(("build %s: zapack's default faster than the peer's packer: %.2f s against %.2f s"
                        % (SETS[name]["short"], many, peer), many < peer))
        for name in ("large", "huge"):
            if name in r and "ours" in r[name] and "ours-1stream" in r[name]:
                o, s1 = r[name]["ours"]["wall"], r[name]["ours-1stream"]["wall"]
                out.append(("%s: installing pieced bodies not slower than one stream per file (within 3 %%):"
                            " %.3f s against %.3f s = %.3f" % (SETS[name]["short"], o, s1, o / s1), o <= s1 * 1.03))
        if have("huge", "ours", "check"):
            c, o = r["huge"]["check"]["wall"], r["huge"]["ours"]["wall"]
            empty = self.data["wine_empty_program"]["wall"]
            out.append(("(c) the package check of the 1 GiB installer at most a tenth of installing it: %.3f s"
                        " (%.3f s less an empty program's start) / %.3f s = %.3f" % (c, c - empty, o, (c - empty) / o),
                        (c - empty) / o <= 0.1))
        # The installation's transaction (staging, the journal, the commit's
        # moves) against the earlier stub, fresh and over its own installation.
        for name in BUILD_SETS:
            for now, before in (("ours", "ours-before"), ("ours-upgrade", "ours-before-upgrade")):
                if have(name, now, before):
                    x = r[name][now]["wall"] / r[name][before]["wall"]
                    out.append(("%s %s within 5 %% of the earlier stub's: %.3f s / %.3f s = %.3f" % (
                        SETS[name]["short"], "fresh" if now == "ours" else "over its own installation",
                        r[name][now]["wall"], r[name][before]["wall"], x), x <= 1.05))
        ok = [n for n in self.sets if "ours" in self.packages[n] and "peer" in self.packages[n]]
        if ok:
            o = self.packages[ok[0]]["ours"]
            fixed = o["stub"] + o["uninstaller"]
            peer = [self.packages[n]["peer"]["overhead"] for n in ok]
            out.append(("overhead: ours, stub %d + zaprem %d = %d bytes, smaller than the peer's whole overhead"
                        " (%d to %d bytes by payload)" % (o["stub"], o["uninstaller"], fixed, min(peer), max(peer)),
                        fixed < min(peer)))
            worst = max(ok, key=lambda n: self.packages[n]["ours"]["overhead"] - self.packages[n]["peer"]["overhead"])
            out.append(("overhead: ours whole (stub, zaprem, record, body headers, trailer) smaller than the peer's"
                        " for every payload; furthest apart %s: %d against %d bytes" % (
                            SETS[worst]["short"], self.packages[worst]["ours"]["overhead"],
                            self.packages[worst]["peer"]["overhead"]),
                        all(self.packages[n]["ours"]["overhead"] < self.packages[n]["peer"]["overhead"] for n in ok)))
        return out

    def markdown(self):
        i, r, d = self.data["machine"], self.rows, self.data
        names = {"ours": "ours (setup.exe /S)", "peer": "peer (/S)", "floor": "native floor",
                 "ours-1stream": "ours, one stream per file (earlier zapack)",
                 "ours-before": "ours, earlier stub (--compare-stub)",
                 "ours-upgrade": "ours, over its own installation (every file replaced)",
                 "ours-before-upgrade": "ours, earlier stub, over its own installation",
                 "floor-stub-loop": "native, our loop (diagnostic)",
                 "check": "ours, package check only (damaged copy, exit 1)"}
        L = []
        L.append("# Benchmark results")
        L.append("")
        L.append("Generated by `make bench` (bench/run.py) on %s: %s, %d cores (nproc %s), Linux %s, %s, peer packer %s. "
                 "Medians of %d runs each, after one warm-up run. Load average before / after: %s / %s."
                 % (i["date"], i["cpu"], i["cores"], i.get("nproc", "?"), i["kernel"], i["wine"], i["peer"], i["runs"],
                    " ".join("%.1f" % x for x in i["load_before"]), " ".join("%.1f" % x for x in i["load_after"])))
        L.append("")
        L.append("Wall time is the whole process from start to exit, Wine start-up included (an empty Windows program"
                 " takes %.3f s here). MB/s is installed output (10^6 bytes) per second of wall time. Peak memory is "
                 "the peak resident set (VmHWM, read through wait4) of the Unix process that runs the Windows program,"
                 " the same measure for every contender. User and system are that process's CPU times; wine server"
                 " is the CPU time the prefix's server process spent during the run (file opens, closes and the like"
                 " are server calls under Wine)." % d["wine_empty_program"]["wall"])
        L.append("")
        L.append("| payload | contender | wall s | MB/s | ours / this | peak memory MiB | user s | system s |"
                 " wine server s |")
        L.append("|---|---|---:|---:|---:|---:|---:|---:|---:|")
        for name in self.sets:
            row = r[name]
            for who in row:
                x = row[who]
                ratio = ""
                if "ours" in row and who != "ours":
                    ratio = "%.2f" % (row["ours"]["wall"] / x["wall"])
                server = "%.3f" % x["server"] if who in ("ours", "peer") or who.startswith("ours-") else ""
                L.append("| %s | %s | %.3f | %.1f | %s | %.2f | %.3f | %.3f | %s |" % (
                    SETS[name]["label"], names[who], x["wall"], x["mbps"], ratio, x["rss_mib"], x["user"], x["sys"],
                    server))
        L.append("")
        if d["removal"]:
            L.append("Removal of (b), 2000 files in 10 folders (medians): " + "; ".join(
                "%s %.3f s (user %.3f s, system %.3f s, wine server %.3f s)" % (
                    "zaprem /S" if w == "ours" else "peer's uninstaller /S", v["wall"], v["user"], v["sys"],
                    v["server"])
                for w, v in sorted(d["removal"].items())) + ".")
            L.append("")
        if d.get("build"):
            L.append("Packing (build rows): the time to make the installer of a payload at zlib level 9, zapack with"
                     " one thread and with its default (one per core), and the peer's packer, which has one thread"
                     " and a fixed level (medians of %d runs, alternating). MB/s is payload (10^6 bytes) per second;"
                     " peak memory is the packer's peak resident set; pieces held is zapack's own count of the"
                     " piece buffers it held at most." % len(next(iter(d["build"].values()))["zapack"]["runs"]))
            L.append("")
            L.append("| payload | packer | wall s | MB/s | -j 1 / this | peak memory MiB | pieces held MiB |"
                     " user s | installer bytes |")
            L.append("|---|---|---:|---:|---:|---:|---:|---:|---:|")
            labels = {"zapack-j1": "zapack -j 1", "zapack": "zapack (default, -j %s)" % i.get("nproc", i["cores"]),
                      "peer": "peer's packer"}
            for name in BUILD_SETS:
                b = d["build"].get(name)
                if not b:
                    continue
                for who in ("zapack-j1", "zapack", "peer"):
                    x = b[who]
                    L.append("| %s | %s | %.2f | %.1f | %.2f | %.1f | %s | %.2f | %d |" % (
                        SETS[name]["label"], labels[who], x["wall"], SETS[name]["bytes"] / 1e6 / x["wall"],
                        b["zapack-j1"]["wall"] / x["wall"], x["rss_mib"],
                        "%.1f" % x["pieces_mib"] if x.get("pieces_mib") is not None else "",
                        x["user"], x["size"]))
            L.append("")
        L.append("Installer size and overhead (overhead = installer size minus the payload's compressed bytes; "
                 "ours: zlib level 9 (level 6 where the payload says so), the peer: zlib at its packer's fixed level, which cannot be set):")
        L.append("")
        L.append("| payload | installer | size | compressed payload | overhead | of which stub | uninstaller | "
                 "record, headers, trailer |")
        L.append("|---|---|---:|---:|---:|---:|---:|---:|")
        for name in self.sets:
            for who in ("ours", "peer"):
                p = self.packages[name].get(who)
                if p:
                    L.append("| %s | %s | %d | %d | %d | %d | %d | %d |" % (
                        SETS[name]["label"], who, p["size"], p["payload_compressed"], p["overhead"], p["stub"],
                        p["uninstaller"], p["record_and_headers"]))
        L.append("")
        L.append("Targets:")
        L.append("")
        for text, met in self.targets():
            L.append("- %s: **%s**" % (text, "met" if met else "missed"))
        L.append("")
        L.append("Where the time and the bytes go: see bench/README.md.")
        L.append("")
        L.append("![throughput, memory and overhead](chart.png)")
        L.append("")
        return "\n".join(L)

    def chart(self):
        # Each of its three panels needs its payloads: a trial run of some of
        # them (--sets) draws none.
        missing = [n for n in ORDER if n not in self.rows or n not in self.packages]
        if missing:
            log("chart left out: no figures for " + ", ".join(missing))
            return
        work = os.path.join(self.work, "chart")
        os.makedirs(work, exist_ok=True)
        who = ["ours", "peer", "floor"]

        def value(name, w, key):
            row = self.rows.get(name, {})
            return "%.3f" % row[w][key] if w in row else "0"

        # "(a)" and so on: the full payload names do not fit under a third of the picture.
        def short_label(name):
            return "(%s)" % SETS[name]["short"]

        def relative(name, w):
            row = self.rows.get(name, {})
            return "%.3f" % (row[w]["wall"] / row["peer"]["wall"]) if w in row and "peer" in row else "0"

        with open(os.path.join(work, "speed.dat"), "w") as f:
            f.write("set ours peer floor\n")
            for name in self.sets:
                if name != "mib":
                    f.write('"%s" %s\n' % (short_label(name), " ".join(relative(name, w) for w in who)))
        with open(os.path.join(work, "memory.dat"), "w") as f:
            f.write("set ours peer\n")
            for name, label in (("mib", "1 MiB file"), ("huge", "1 GiB file")):
                if name in self.rows:
                    f.write('"%s" %s\n' % (label, " ".join(value(name, w, "rss_mib") for w in ("ours", "peer"))))
        with open(os.path.join(work, "overhead.dat"), "w") as f:
            f.write("set ours peer\n")
            for name in self.sets:
                if name != "mib":
                    f.write('"%s" %.1f %.1f\n' % (short_label(name),
                                                  self.packages[name]["ours"]["overhead"] / 1024.0,
                                                  self.packages[name]["peer"]["overhead"] / 1024.0))
        plot = """
set terminal pngcairo size 1500,540 font "Sans,11" noenhanced
set output "{png}"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.9 border -1
set boxwidth 0.9
set key top left horizontal
set grid ytics
set yrange [0:*]
set offsets 0, 0, graph 0.12, 0
set linetype 1 lc rgb "#2b6cb0"
set linetype 2 lc rgb "#dd8452"
set linetype 3 lc rgb "#7f7f7f"
set multiplot layout 1,3 title "Installer benchmark: {wine}, medians of {runs} runs"
set title "Wall time relative to the peer (lower is better)"
plot for [i=2:4] "{work}/speed.dat" using i:xtic(1) title columnheader(i) lt i-1
set title "Peak memory of the installing process, MiB"
plot for [i=2:3] "{work}/memory.dat" using i:xtic(1) title columnheader(i) lt i-1
set title "Installer overhead, KiB (lower is better)"
plot for [i=2:3] "{work}/overhead.dat" using i:xtic(1) title columnheader(i) lt i-1
unset multiplot
""".format(png=os.path.join(self.out, "chart.png"), runs=self.args.runs, wine=self.data["machine"]["wine"],
           work=work)
        with open(os.path.join(work, "chart.gp"), "w") as f:
            f.write(plot)
        run_checked(["gnuplot", os.path.join(work, "chart.gp")])

    def update_readme(self, text):
        """The results, without their heading, between the markers of bench/README.md (the
        project's README only links to it)."""
        body = text.split("\n", 2)[2]
        targets = [(os.path.join(self.out, "README.md"), body)]
        for path, part in targets:
            if not os.path.exists(path):
                continue
            with open(path) as f:
                readme = f.read()
            begin, end = "<!-- results begin -->", "<!-- results end -->"
            if begin not in readme or end not in readme:
                continue
            readme = readme[:readme.index(begin) + len(begin)] + "\n" + part + "\n" + readme[readme.index(end):]
            with open(path, "w") as f:
                f.write(readme)

    @classmethod
    def rewrite(cls, args):
        """results.md, the chart and the README tables again from results.json, without running anything."""
        self = cls.__new__(cls)
        self.args, self.out = args, os.path.abspath(args.out)
        self.work = os.path.abspath(args.work)
        with open(os.path.join(self.out, "results.json")) as f:
            self.data = json.load(f)
        self.rows, self.packages = self.data["results"], self.data["packages"]
        self.sets = [s for s in ORDER if s in self.rows]
        self.args.runs = self.data["machine"]["runs"]
        text = self.markdown()
        with open(os.path.join(self.out, "results.md"), "w") as f:
            f.write(text)
        self.chart()
        self.update_readme(text)

    def run(self):
        started = time.monotonic()
        self.build_tools()
        self.build_packages()
        log("packages ready after %.0f s" % (time.monotonic() - started))
        self.load_before = os.getloadavg()
        self.measure_build()
        self.measure()
        self.report()
        log("done in %.0f s" % (time.monotonic() - started))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--host", default=os.path.join(ROOT, "build", "host"), help="host build tree (zapack)")
    ap.add_argument("--win", default=os.path.join(ROOT, "build", "win32"), help="Win32 build tree (stub, zaprem)")
    ap.add_argument("--work", default=os.path.join(ROOT, "build", "bench"), help="payloads, packages, tools")
    ap.add_argument("--out", default=BENCH, help="where results.md, results.json and chart.png go")
    ap.add_argument("--runs", type=int, default=5, help="measured runs of each contender and payload (>= 5)")
    ap.add_argument("--sets", default=",".join(ORDER), help="payloads to run: " + ",".join(ORDER))
    ap.add_argument("--skip", default="", help="contenders to leave out (ours,peer,floor), for trials")
    ap.add_argument("--no-diagnostics", action="store_true", help="leave out the native run of our loop")
    ap.add_argument("--rewrite", action="store_true",
                    help="only write results.md, the chart and the README tables again from results.json")
    ap.add_argument("--timeout", type=float, default=900, help="seconds before one run counts as hung")
    ap.add_argument("--build-runs", type=int, default=3, help="timed packings of each packer for the build rows"
                    " (0: none)")
    ap.add_argument("--compare-zapack", default="", help="a second zapack whose installers are installed beside"
                    " ours (contender ours-1stream)")
    ap.add_argument("--compare-stub", default="", help="an earlier stub.exe whose installers of (a) and (c) are"
                    " installed beside ours (contender ours-before)")
    ap.add_argument("--compare-stub-zapack", default="", help="the zapack of that stub's tree, when the package"
                    " format has changed since (default: ours)")
    ap.add_argument("--upgrade", action="store_true", help="also install (a) and (c) over their own installation,"
                    " every file replaced (contenders ours-upgrade and, with --compare-stub, ours-before-upgrade)")
    args = ap.parse_args()
    args.sets = [s for s in args.sets.split(",") if s]
    args.skip = [s for s in args.skip.split(",") if s]
    for s in args.sets:
        if s not in SETS:
            ap.error("unknown payload " + s)
    if args.rewrite:
        Bench.rewrite(args)
    else:
        Bench(args).run()


if __name__ == "__main__":
    main()
