#!/usr/bin/env python3
"""Solid LZMA packages against zlib and the peer's solid LZMA: package size,
install time under Wine and packing time, on payload (a), on real PE files
(the Windows DLLs of Debian's Wine) and, when asked, on payload (c).

Run by hand, in a Wine prefix of its own (as make bench does for run.py):
    scripts/setup-deps bench
    scripts/wine-session build/bench/wine python3 bench/lzma.py \
        --host build/host --win build/win32 --work build/bench

For each payload:
  zlib-9   zapack, zlib level 9 (today's packages)
  lzma     zapack, compression = "lzma" with its defaults (64 MiB blocks,
           each compressed after the 64 MiB of the stream before it, one
           thread each), packed with -j 1 and with the default (one thread
           per core); the two outputs are compared byte for byte
  fast     zapack, compression = "lzma" set for many cores: as many blocks
           as there are cores (lzma_block_mib = the payload's MiB / cores,
           rounded up) and lzma_lookback_mib = 8, default threads only
  peer     the peer's packer (bench/peer.nsi.in) with SetCompressor /SOLID
           lzma and a 64 MiB dictionary, the same dictionary ours uses
The packers that run on one thread (zapack -j 1 and the peer's) run side by
side, two processes on two of the machine's cores; those that use every core
run alone.
Each package is installed `--runs` times with /S into C:\\bench\\out (the
contenders alternating, the directory deleted and `sync` run before each run,
one warm-up run each that also compares every file with the payload). The
table goes to bench/lzma-results.md and its figures to bench/lzma-results.json.
"""
import argparse
import concurrent.futures
import json
import os
import shutil
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run  # noqa: E402  (the benchmark's own helpers)

PE_DIR = "/usr/lib/i386-linux-gnu/wine/i386-windows"
MANIFEST = """product = "BenchOurs"
version = "1.0"
company = "Bench"
destination = 'C:\\bench\\out'
uninstaller = true
compression = {compression}
[[file]]
source = "{source}/**"
target = '%MAINDIR%'
"""
PEER_SOLID = "SetCompressor /SOLID lzma\nSetCompressorDictSize 64"


class SolidBench(run.Bench):
    def pe_payload(self, limit_mib):
        """Wine's DLLs in name order, as many as fit in limit_mib (0: all),
        copied into a directory of the work tree."""
        d = os.path.join(self.work, "payload", "pe%d" % limit_mib)
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)
        files, total = {}, 0
        for n in sorted(os.listdir(PE_DIR)):
            p = os.path.join(PE_DIR, n)
            if not os.path.isfile(p) or os.path.islink(p) or not n.endswith(".dll"):
                continue
            size = os.path.getsize(p)
            if limit_mib and total + size > limit_mib * run.MIB:
                continue
            shutil.copy2(p, os.path.join(d, n))
            files[n] = [size, run.sha256_file(p)]
            total += size
        return {"key": run.sha256_text(json.dumps(files, sort_keys=True)), "dir": d, "files": files,
                "bytes": total}

    def pack(self, name, payload, who, compression, threads=None, keys=""):
        d = os.path.join(self.work, "solid", name, who)
        os.makedirs(d, exist_ok=True)
        exe = os.path.join(d, "setup.exe")
        with open(os.path.join(d, "m.toml"), "w") as f:
            f.write(keys + MANIFEST.format(source=os.path.relpath(payload["dir"], d), compression=compression))
        cmd = [self.zapack, "build", os.path.join(d, "m.toml"), "-o", exe, "--stub", self.stub,
               "--uninstaller", self.zaprem]
        if threads:
            cmd += ["-j", str(threads)]
        os.sync()
        t0 = time.monotonic()
        run.run_checked(cmd, env=dict(os.environ, SOURCE_DATE_EPOCH=run.SOURCE_DATE_EPOCH))
        seconds = time.monotonic() - t0
        run.run_checked([self.zapack, "list", exe])
        return {"exe": exe, "size": os.path.getsize(exe), "pack_seconds": round(seconds, 1)}

    def pack_peer_solid(self, name, payload):
        d = os.path.join(self.work, "solid", name, "peer")
        os.makedirs(d, exist_ok=True)
        exe = os.path.join(d, "setup.exe")
        script = self.peer_script(payload, exe).replace("SetCompressor zlib", PEER_SOLID)
        nsi = os.path.join(d, "peer.nsi")
        with open(nsi, "w") as f:
            f.write(script)
        os.sync()
        t0 = time.monotonic()
        run.run_checked(["makensis", "-V2", "-NOCD", nsi])
        seconds = time.monotonic() - t0
        return {"exe": exe, "size": os.path.getsize(exe), "pack_seconds": round(seconds, 1)}

    def earlier_peer(self, name, payload):
        """The peer's package and packing time from an earlier run's results
        (--peer-from), when that run packed the same payload (the same set,
        bytes and files); its installs are measured again."""
        if not self.args.peer_from:
            return None
        label = None if name == "pe" else run.SETS[name]["label"]
        with open(self.args.peer_from) as f:
            rows = json.load(f)["rows"]
        for r in rows:
            same = r["label"].startswith("real PE") if label is None else r["label"] == label
            if same and r["bytes"] == payload["bytes"] and r["files"] == len(payload["files"]) and \
                    "peer" in r and os.path.exists(r["peer"]["exe"]):
                peer = dict(r["peer"])
                peer["pack_seconds_from"] = self.args.peer_from
                return peer
        return None

    def install(self, name, exe, full):
        self.clear_dest()
        r = self.timed(["wine", exe, "/S", "/D=" + run.DEST_WIN], os.path.dirname(exe), timeout=self.args.timeout)
        if r["rc"] != 0:
            run.die("%s: %s exited %d" % (name, exe, r["rc"]))
        self.verify(name, exe, full)
        return r

    def measure_set(self, name, payload):
        self.payloads = {name: payload}
        row = {"label": name, "bytes": payload["bytes"], "files": len(payload["files"])}
        run.log(name, ": packing zlib-9")
        row["zlib"] = self.pack(name, payload, "zlib", 9)
        earlier = self.earlier_peer(name, payload)
        if earlier:
            row["peer"] = earlier
        pack_peer = not self.args.no_peer and not earlier
        run.log(name, ": packing" + ("" if self.args.no_j1 else " lzma -j 1") +
                (" and the peer's solid lzma, side by side" if pack_peer else ""))
        with concurrent.futures.ThreadPoolExecutor(2) as pool:
            one = None if self.args.no_j1 else pool.submit(self.pack, name, payload, "lzma-j1", '"lzma"', threads=1)
            peer = pool.submit(self.pack_peer_solid, name, payload) if pack_peer else None
            one = one.result() if one else None
            if peer:
                row["peer"] = peer.result()
        run.log(name, ": packing lzma, default threads")
        row["lzma"] = self.pack(name, payload, "lzma", '"lzma"')
        row["lzma"]["pack_seconds_j1"] = one["pack_seconds"] if one else None
        if one:
            with open(one["exe"], "rb") as a, open(row["lzma"]["exe"], "rb") as b:
                row["lzma"]["same_bytes_j1"] = a.read() == b.read()
        cores = os.cpu_count() or 1
        block = max(1, -(-payload["bytes"] // (cores * run.MIB)))
        run.log(name, ": packing lzma for %d cores (%d MiB blocks, 8 MiB lookback)" % (cores, block))
        row["fast"] = self.pack(name, payload, "fast", '"lzma"',
                                keys="lzma_block_mib = %d\nlzma_lookback_mib = 8\n" % block)
        row["fast"]["block_mib"] = block
        who = [w for w in ("zlib", "lzma", "fast", "peer") if w in row]
        for w in who:
            self.install(name, row[w]["exe"], True)     # warm-up, every file compared
        runs = {w: [] for w in who}
        for i in range(self.args.runs):
            for w in who[i % len(who):] + who[:i % len(who)]:
                runs[w].append(self.install(name, row[w]["exe"], False)["wall"])
        for w in who:
            row[w]["install_seconds"] = round(statistics.median(runs[w]), 2)
            row[w]["install_runs"] = runs[w]
        return row


def markdown(rows, cores):
    out = ["| payload | package | zlib-9 | ours, solid LZMA (defaults) | ours, solid LZMA for %d cores | "
           "peer, solid LZMA | ours / peer: defaults, for %d cores |" % (cores, cores),
           "|---|---|---:|---:|---:|---:|---:|"]
    for r in rows:
        peer, fast = r.get("peer"), r["fast"]
        out.append("| %s | size (bytes) | %d | %d | %d (%d MiB blocks) | %s | %s |" % (
            r["label"], r["zlib"]["size"], r["lzma"]["size"], fast["size"], fast["block_mib"],
            "%d" % peer["size"] if peer else "-",
            "%.4f, %.4f" % (r["lzma"]["size"] / peer["size"], fast["size"] / peer["size"]) if peer else "-"))
        out.append("| | install (s, median) | %.2f | %.2f | %.2f | %s | |" % (
            r["zlib"]["install_seconds"], r["lzma"]["install_seconds"], fast["install_seconds"],
            "%.2f" % peer["install_seconds"] if peer else "-"))
        j1 = r["lzma"]["pack_seconds_j1"]
        out.append("| | packing (s) | %.1f | %s%.1f with %d threads%s | %.1f | %s | %s |" % (
            r["zlib"]["pack_seconds"], "" if j1 is None else "%.1f with -j 1, " % j1, r["lzma"]["pack_seconds"], cores,
            "" if r["lzma"].get("same_bytes_j1", True) else " (BYTES DIFFER)", fast["pack_seconds"],
            "%.1f" % peer["pack_seconds"] if peer else "-",
            "peer's time / ours: %.1f x, %.1f x" % (peer["pack_seconds"] / r["lzma"]["pack_seconds"],
                                                    peer["pack_seconds"] / fast["pack_seconds"]) if peer else "-"))
    return "\n".join(out) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--host", default=os.path.join(run.ROOT, "build", "host"))
    ap.add_argument("--win", default=os.path.join(run.ROOT, "build", "win32"))
    ap.add_argument("--work", default=os.path.join(run.ROOT, "build", "bench"))
    ap.add_argument("--out", default=run.BENCH)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--sets", default="large,pe", help="large (a), pe (Wine's DLLs), huge (c)")
    ap.add_argument("--no-peer", action="store_true")
    ap.add_argument("--peer-from", help="an earlier run's results JSON: its peer packages and packing times, "
                    "installed again, in place of packing them anew")
    ap.add_argument("--no-j1", action="store_true", help="no zapack -j 1 packing (the host tests compare its bytes)")
    ap.add_argument("--pe-mib", type=int, default=0, help="at most this many MiB of Wine's DLLs (0: all)")
    ap.add_argument("--timeout", type=float, default=900)
    args = ap.parse_args()
    args.skip, args.sets_list = "", args.sets.split(",")
    bench = SolidBench(argparse.Namespace(host=args.host, win=args.win, work=args.work, out=args.out, skip="",
                                          sets="", timeout=args.timeout))
    bench.args = args
    bench.build_tools()
    rows = []
    for name in args.sets_list:
        payload = bench.pe_payload(args.pe_mib) if name == "pe" else bench.payload(name)
        row = bench.measure_set(name, payload)
        row["label"] = "real PE files (%d of Wine's DLLs)" % len(payload["files"]) if name == "pe" else \
            run.SETS[name]["label"]
        rows.append(row)
    cores = os.cpu_count() or 1
    text = markdown(rows, cores)
    with open(os.path.join(args.out, "lzma-results.md"), "w") as f:
        f.write(text)
    with open(os.path.join(args.out, "lzma-results.json"), "w") as f:
        json.dump({"cores": cores, "rows": rows}, f, indent=1)
    print(text)


if __name__ == "__main__":
    main()
