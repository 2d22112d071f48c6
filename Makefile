# A thin driver over CMake: every target installs what is missing first, then builds.
BUILD_DIR ?= build
RELEASE_DIR ?= build-release
CMAKE_FLAGS ?=
CLI = $(BUILD_DIR)/src/cli/korvis-export-cli
JOBS ?= $(shell nproc 2>/dev/null || sysctl -n hw.ncpu)

.PHONY: all deps configure build test demo bench config clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

demo: build
	@$(CLI) --demo scan

# One table of figures, each measured beside its reference in the same run (bench/bench_table.sh).
bench: deps
	@cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVIS_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(RELEASE_DIR) -j $(JOBS) \
		--target korvis-export-cli korvis_bench korvis_measure
	@bench/bench_table.sh $(RELEASE_DIR)

# make config CONFIG_DIR=path/to/the/phone/app/configuration
config: build
	@scripts/import-config "$(CONFIG_DIR)" "$(CLI)"
	@cmake --build $(BUILD_DIR) -j $(JOBS)
	@$(CLI) rules
	@$(CLI) samples || echo "Some sample messages no longer get their expected verdict: update resources/sample_messages.json."

clean:
	@rm -rf $(BUILD_DIR) $(RELEASE_DIR)
