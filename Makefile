# The two commands of the README: `make run` and `make test`. Both install missing Debian
# packages first, then configure and build with CMake and Ninja in build/.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CTEST = ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) --no-tests=ignore

.PHONY: all deps configure build run test test-unit test-gui bench clean

all: build

deps:
	scripts/install-deps

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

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

bench: build
	scripts/run-benchmarks $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
