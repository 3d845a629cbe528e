# make test: everything a fresh Debian 12 machine needs, both builds, all tests.
# make demo: build, pack examples/demo into build/demo/setup.exe and run it.
JOBS ?= $(shell nproc)
HOST ?= build/host
WIN ?= build/win32

.PHONY: all deps host win32 test test-host test-win32 demo clean

all: host win32

deps:
	@scripts/setup-deps

host: deps
	@cmake -S . -B $(HOST) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(HOST) -j $(JOBS)

win32: deps
	@cmake -S . -B $(WIN) -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DONDRIX_HOST_BUILD_DIR=$(abspath $(HOST)) >/dev/null
	@cmake --build $(WIN) -j $(JOBS)

test-host: host
	ctest --test-dir $(HOST) --output-on-failure -j $(JOBS)

# Win32 tests share one prefix (registry, Windows directory), so they run one at a time.
test-win32: win32 host
	scripts/wine-session $(WIN)/wine ctest --test-dir $(WIN) --output-on-failure

test: test-host test-win32

demo: host win32
	scripts/demo

clean:
	rm -rf build
