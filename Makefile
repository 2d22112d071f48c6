# A thin driver over CMake: every target installs what is missing first, then builds.
BUILD_DIR ?= build
RELEASE_DIR ?= build-release
ASAN_DIR ?= build-asan
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
PACKAGE_DIR ?= build-package
PREFIX ?= /usr/local
CMAKE_FLAGS ?=
CLI = $(BUILD_DIR)/src/cli/korvis-export-cli
WINDOW = $(BUILD_DIR)/src/shell/korvis-export
WINDOW_APP = $(BUILD_DIR)/src/shell/korvis-export.app
JOBS ?= $(shell nproc 2>/dev/null || sysctl -n hw.ncpu)

.PHONY: all deps configure build test test-asan fuzz demo bench config screenshots clean
.PHONY: install uninstall package package-check format format-check

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Every test but the screenshot writers, which `make screenshots` runs.
test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) -LE screenshots

# The whole suite with AddressSanitizer and UndefinedBehaviorSanitizer (clang, like the fuzzers).
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/sanitizers/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

test-asan: deps
	@cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
		-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
		-DKORVIS_SANITIZERS="address;undefined" -DKORVIS_BUILD_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(ASAN_DIR) -j $(JOBS)
	@cd $(ASAN_DIR) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

# Builds the fuzz targets and runs each for FUZZ_SECONDS; fails on any crash, leak or hang.
fuzz: deps
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
		-DKORVIS_SANITIZERS="address;undefined" -DKORVIS_BUILD_FUZZERS=ON \
		-DKORVIS_BUILD_TESTS=OFF -DKORVIS_BUILD_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers
	@$(SANITIZER_ENV) scripts/run-fuzzers $(FUZZ_DIR)/fuzz $(FUZZ_SECONDS)

# The window where there is a display; otherwise the same sample exported by the command line.
demo: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target korvis-export korvis-export-cli
	@if [ "$$(uname -s)" = Darwin ]; then \
		$(WINDOW_APP)/Contents/MacOS/korvis-export --demo; \
	elif [ -n "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ]; then \
		$(WINDOW) --demo; \
	else \
		echo "No display: exporting the sample database into ./demo-export instead."; \
		$(CLI) --demo export --out demo-export && ls -l demo-export; \
	fi

# One table of figures, each measured beside its reference in the same run (bench/bench_table.sh).
bench: deps
	@cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVIS_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(RELEASE_DIR) -j $(JOBS) \
		--target korvis-export-cli korvis_bench korvis_measure korvis_window_bench \
		korvis-export korvis_window_timing korvis_bare_window korvis_window_load_bench
	@bench/bench_table.sh $(RELEASE_DIR)

# PNG files of the window in its main states, rendered offscreen from the sample database, and
# the tests labelled "screenshots" (tests/CMakeLists.txt), which check what they render while
# they write it.
SCREENSHOTS_DIR ?= $(BUILD_DIR)/screenshots
screenshots: build
	@QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/tools/screenshots/korvis-screenshots "$(SCREENSHOTS_DIR)"
	@mkdir -p "$(SCREENSHOTS_DIR)" && cd $(BUILD_DIR) && \
		SCREENSHOTS_DIR="$(abspath $(SCREENSHOTS_DIR))" \
		ctest --output-on-failure -j $(JOBS) -L screenshots

# make config CONFIG_DIR=path/to/the/phone/app/configuration
config: build
	@scripts/import-config "$(CONFIG_DIR)" "$(CLI)"
	@cmake --build $(BUILD_DIR) -j $(JOBS)
	@$(CLI) rules
	@$(CLI) samples || echo "Some sample messages no longer get their expected verdict: update resources/sample_messages.json."

# The programs and their data into PREFIX (DESTDIR honoured), stripped; uninstall removes every
# file that the last install wrote, by its list.
install: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target korvis_installable
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)" --strip
	@cp $(BUILD_DIR)/install_manifest.txt $(BUILD_DIR)/installed_files.txt

uninstall:
	@cmake -DMANIFEST=$(BUILD_DIR)/installed_files.txt -P cmake/Uninstall.cmake

# The Debian package, from a Release build of the two programs only, with Debian's own
# hardening flags (less the debugging information, which the package strips anyway).
PACKAGE_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all \
	DEB_CFLAGS_MAINT_STRIP="-g -O2" DEB_CXXFLAGS_MAINT_STRIP="-g -O2" dpkg-buildflags --get
package: deps
	@cmake -S . -B $(PACKAGE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DKORVIS_BUILD_TESTS=OFF -DKORVIS_BUILD_BENCH=OFF \
		-DKORVIS_INSTALL_ZSH_COMPLETIONDIR:STRING=share/zsh/vendor-completions \
		-DCMAKE_C_FLAGS="$$($(PACKAGE_FLAGS) CPPFLAGS) $$($(PACKAGE_FLAGS) CFLAGS)" \
		-DCMAKE_CXX_FLAGS="$$($(PACKAGE_FLAGS) CPPFLAGS) $$($(PACKAGE_FLAGS) CXXFLAGS)" \
		-DCMAKE_EXE_LINKER_FLAGS="$$($(PACKAGE_FLAGS) LDFLAGS)" $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(PACKAGE_DIR) -j $(JOBS) --target korvis_installable
	@rm -f $(PACKAGE_DIR)/korvis-export_*.deb
	@cd $(PACKAGE_DIR) && cpack -G DEB
	@ls $(PACKAGE_DIR)/korvis-export_*.deb

# The package, then what Debian and the software centres check in it.
package-check: package
	@packaging/check-package $(PACKAGE_DIR)/korvis-export_*.deb

# clang-format 15 over every C++ source; format-check lists the files that differ and fails.
format: deps
	@scripts/format

format-check: deps
	@scripts/format --check

clean:
	@rm -rf $(BUILD_DIR) $(RELEASE_DIR) $(ASAN_DIR) $(FUZZ_DIR)
