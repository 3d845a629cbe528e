# make test: everything a fresh Debian 12 machine needs, both builds, all tests.
# make demo: build, pack examples/demo into build/demo/setup.exe and run it.
# make bench: build, then time our installer against a peer and the native floor (bench/README.md).
JOBS ?= $(shell nproc)
HOST ?= build/host
WIN ?= build/win32
FUZZ ?= build/fuzz
FUZZ_SECONDS ?= 600
BENCH ?= build/bench

.PHONY: all deps host win32 test test-host test-win32 reliability demo clean fuzz-tree fuzz test-fuzz bench

all: host win32

deps:
	@scripts/setup-deps

host: deps
	@cmake -S . -B $(HOST) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(HOST) -j $(JOBS)

# The stub's zlib: built from Debian's source package for speed (scripts/build-zlib).
win32: deps
	@scripts/build-zlib $(WIN)/zlib
	@cmake -S . -B $(WIN) -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DONDRIX_HOST_BUILD_DIR=$(abspath $(HOST)) \
	  -DONDRIX_ZLIB_STATIC=$(abspath $(WIN))/zlib/libz.a >/dev/null
	@cmake --build $(WIN) -j $(JOBS)

test-host: host
	ctest --test-dir $(HOST) --output-on-failure -j $(JOBS)

# Win32 tests share one prefix (registry, Windows directory), so they run one at a time.
# The reliability table of the damaged-package and fault tests goes to $(WIN)/reliability.md.
test-win32: win32 host
	scripts/wine-session $(WIN)/wine ctest --test-dir $(WIN) --output-on-failure --timeout 300; \
	  status=$$?; scripts/reliability-report $(WIN) $(WIN)/reliability.md; exit $$status

# Runs the damaged-package and fault tests and writes their table to docs/reliability.md.
reliability: win32 host
	scripts/wine-session $(WIN)/wine ctest --test-dir $(WIN) -R '^(damaged|faults)$$' --output-on-failure; \
	  status=$$?; scripts/reliability-report $(WIN) docs/reliability.md; exit $$status

# The libFuzzer targets: a clang tree of their own.
fuzz-tree: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDRIX_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ) -j $(JOBS)

# Fuzzes every target for FUZZ_SECONDS, in parallel.
fuzz: fuzz-tree
	FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/fuzz $(FUZZ)

# Replays the seed corpora and every crash case found so far (fast).
test-fuzz: fuzz-tree
	ctest --test-dir $(FUZZ) --output-on-failure -j $(JOBS)

test: test-host test-win32 test-fuzz

demo: host win32
	scripts/demo

# Not a test: measures, then writes bench/results.md, results.json and chart.png.
bench: host win32
	@scripts/setup-deps bench
	scripts/wine-session $(BENCH)/wine python3 bench/run.py --host $(HOST) --win $(WIN) --work $(BENCH)

clean:
	rm -rf build
