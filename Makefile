# The two commands of the README: `make run` and `make test`. Both install missing Debian
# packages first, then configure and build with CMake and Ninja in build/.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CTEST = ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) --no-tests=ignore

.PHONY: all deps configure build run test test-unit test-gui test-tsan bench fuzz clean

all: build

deps:
	scripts/install-deps

# FAST=1 (what CI uses): lighter debug information and shared precompiled headers.
FAST ?=
CMAKE_ARGS ?= $(if $(FAST),-DFW_FAST_BUILD=ON)

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/Sources/Framewright

# Tests without a display run first; tests labelled gui share one private X server. Each test
# is a short-lived client: without -noreset the server resets whenever the last one leaves,
# and a test connecting during that reset is refused ("could not connect to display").
test: build
	$(CTEST) -LE gui
	xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" $(CTEST) -L gui

# The thumbnail render threads under ThreadSanitizer: a second, debug build of only the
# thumbnail tests and what they link, then the tests in one process. Any report fails the run.
TSAN_DIR ?= build-tsan
TSAN_FLAGS = -fsanitize=thread
THUMBNAIL_TSAN_SUPPRESSIONS = $(CURDIR)/Sources/Model/Movie/tests/thumbnails/tsan.supp
test-tsan: deps
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFW_BUILD_BENCH=OFF $(CMAKE_ARGS) \
	  -DCMAKE_C_FLAGS="$(TSAN_FLAGS)" -DCMAKE_CXX_FLAGS="$(TSAN_FLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(TSAN_FLAGS)" -DCMAKE_SHARED_LINKER_FLAGS="$(TSAN_FLAGS)"
	cmake --build $(TSAN_DIR) -j $(JOBS) --target FWThumbnailTests FWPreviewRenderTests
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(THUMBNAIL_TSAN_SUPPRESSIONS)" \
	  $(TSAN_DIR)/Sources/Model/Movie/FWThumbnailTests
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 suppressions=$(CURDIR)/Sources/Playback/tests/render/tsan.supp" \
	  $(TSAN_DIR)/Sources/Playback/FWPreviewRenderTests

# Every fuzz target under libFuzzer for FUZZ_SECONDS each, in a clang build of its own (the
# normal build replays each target's seed corpus as a unit test). FUZZERS=<names> picks some.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZERS ?=
fuzz: deps
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFW_FUZZ=ON \
	  -DFW_BUILD_TESTS=OFF -DFW_BUILD_BENCH=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(or $(FUZZERS),fw_fuzzers)
	scripts/run-fuzzers $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZERS)

bench: build
	scripts/run-benchmarks $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(TSAN_DIR) $(FUZZ_DIR)
