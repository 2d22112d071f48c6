# A thin driver over CMake: every target installs what is missing first, then builds.
BUILD_DIR ?= build
RELEASE_DIR ?= build-release
CMAKE_FLAGS ?=
CLI = $(BUILD_DIR)/src/cli/korvis-export-cli
WINDOW = $(BUILD_DIR)/src/shell/korvis-export
WINDOW_APP = $(BUILD_DIR)/src/shell/korvis-export.app
JOBS ?= $(shell nproc 2>/dev/null || sysctl -n hw.ncpu)

.PHONY: all deps configure build test demo bench config screenshots clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The window where there is a display; otherwise the same sample exported by the command line.
demo: build
	@if [ "$$(uname -s)" = Darwin ]; then \
		$(WINDOW_APP)/Contents/MacOS/korvis-export --demo; \
	elif [ -n "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ]; then \
		$(WINDOW) --demo; \
	else \
		echo "No display: exporting the sample database into ./demo-export instead."; \
		$(CLI) --demo export --out demo-export && ls -l demo-export; \
	fi

bench: deps
	@cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVIS_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(RELEASE_DIR) -j $(JOBS)
	@$(RELEASE_DIR)/bench/korvis_bench
	@bench/compare_scan.sh $(RELEASE_DIR)/src/cli/korvis-export-cli 200000

# PNG files of the window in its main states, rendered offscreen from the sample database.
SCREENSHOTS_DIR ?= $(BUILD_DIR)/screenshots
screenshots: build
	@QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/tools/screenshots/korvis-screenshots "$(SCREENSHOTS_DIR)"
	@mkdir -p "$(SCREENSHOTS_DIR)" && SCREENSHOTS_DIR="$(abspath $(SCREENSHOTS_DIR))" \
		QT_QPA_PLATFORM=offscreen TZ=Europe/Berlin $(BUILD_DIR)/tests/korvis_interface_tests \
		--gtest_filter='SheetsOnTheDemoDatabase.*:SendSheetTest.CodeStaysBlackOnWhiteInBothPalettes' \
		--gtest_brief=1

# make config CONFIG_DIR=path/to/the/phone/app/configuration
config: build
	@scripts/import-config "$(CONFIG_DIR)" "$(CLI)"
	@cmake --build $(BUILD_DIR) -j $(JOBS)
	@$(CLI) rules
	@$(CLI) samples || echo "Some sample messages no longer get their expected verdict: update resources/sample_messages.json."

clean:
	@rm -rf $(BUILD_DIR) $(RELEASE_DIR)
