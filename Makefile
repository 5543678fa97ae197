# The README's commands. Each one installs what it needs, configures and
# builds with CMake, then does its job.
#   make run      build and start the explorer
#   make test     build and run every test
#   make bench    build and run the benchmarks
#   make windows  cross-compile build-windows/tamso.exe

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD_PACKAGES := cmake g++ make libx11-dev libxext-dev libxtst-dev zlib1g-dev libgtest-dev googletest libbenchmark-dev
TEST_PACKAGES := $(BUILD_PACKAGES) clang libclang-rt-14-dev xvfb xfonts-base xauth python3 twm xclip
WINDOWS_PACKAGES := g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 zip
WINE_PACKAGES := wine64 fonts-liberation
PATTERN_DIR ?= ./patterns/

.PHONY: all run build test test-build test-includes test-unit test-windows bench windows windows-package clean

all: build

build:
	@scripts/ensure-packages.sh $(BUILD_PACKAGES)
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build build -j $(JOBS)

run: build
	@scripts/run-explorer.sh build/tamso -dir $(PATTERN_DIR)

# The test build: warnings on, AddressSanitizer and UndefinedBehaviorSanitizer,
# compiled with clang, whose UndefinedBehaviorSanitizer catches overflows
# that g++'s misses (the other builds stay with g++).
test-build:
	@scripts/ensure-packages.sh $(TEST_PACKAGES)
	@cmake -S . -B build-test -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DTAMSO_SANITIZE=ON -DTAMSO_BENCH=OFF >/dev/null
	@cmake --build build-test -j $(JOBS)

# The floors of the source tree: what each folder may include (README, "How
# the code is laid out").
test-includes:
	@scripts/ensure-packages.sh python3
	@scripts/check-includes.py

test-unit: test-build
	@scripts/with-xvfb.sh ctest --test-dir build-test --output-on-failure -j $(JOBS)

test: test-includes test-unit
	@$(MAKE) --no-print-directory test-windows

windows:
	@scripts/ensure-packages.sh $(WINDOWS_PACKAGES)
	@cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build-windows -j $(JOBS)

test-windows: windows
	@scripts/ensure-packages.sh $(WINE_PACKAGES) xvfb xfonts-base xauth xclip
	@scripts/test-windows.sh

windows-package: windows
	@scripts/package-windows.sh

bench: build windows
	@scripts/ensure-packages.sh xvfb xfonts-base xauth $(WINE_PACKAGES)
	@scripts/run-bench.sh

clean:
	rm -rf build build-test build-windows
