# Two commands for a newcomer: `make run` and `make test`. Both install what is missing first.
BUILD ?= build
# `make run` builds the program alone, optimised, in a folder of its own: no test is built first.
RUN_BUILD ?= $(BUILD)-run
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc 2>/dev/null || sysctl -n hw.ncpu 2>/dev/null || echo 2)
UNAME := $(shell uname -s)

ifeq ($(UNAME),Darwin)
# Through LaunchServices, so that macOS asks for the permissions in Attentivore's name, not the
# terminal's (platform/macos/launch passes on the program's variables and Ctrl+C).
RUN_ENV := platform/macos/launch
EXE := $(RUN_BUILD)/src/Attentivore.app
else
# On Linux the front application is read from the X server in-process; the X11 stand-in for
# osascript is on PATH only for ATTENTIVORE_PROBE=osascript.
RUN_ENV := PATH="$(CURDIR)/platform/linux:$$PATH"
EXE := $(RUN_BUILD)/src/attentivore
endif

.PHONY: run test build bench bootstrap configure clean fuzz tsan package

bootstrap:
	@scripts/bootstrap

configure: bootstrap
	@cmake -S . -B $(BUILD) -DATTENTIVORE_BUILD_TESTS=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: bootstrap
	@cmake -S . -B $(RUN_BUILD) -DCMAKE_BUILD_TYPE=Release -DATTENTIVORE_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(RUN_BUILD) -j $(JOBS) --target attentivore
	$(RUN_ENV) $(EXE)

test: build
ifneq ($(UNAME),Darwin)
	@scripts/libcxx-check $(BUILD)
	@scripts/macos-check $(BUILD)
	@scripts/fuzz smoke
endif
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Every fuzz target for a fixed count (see scripts/fuzz).
fuzz: bootstrap
	@scripts/fuzz full

# The tests that cross threads, built with ThreadSanitizer.
tsan: bootstrap
	@scripts/tsan

# The disk image on a Mac (scripts/package), the Debian package elsewhere (scripts/package-deb).
package: bootstrap
ifeq ($(UNAME),Darwin)
	@scripts/package $(BUILD)-package
else
	@scripts/package-deb $(BUILD)-package
endif

bench: bootstrap
	@cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DATTENTIVORE_BUILD_TESTS=OFF -DATTENTIVORE_BUILD_BENCH=ON >/dev/null
	@cmake --build $(BUILD)-bench -j $(JOBS)
	@bench/run $(BUILD)-bench

clean:
	rm -rf $(BUILD) $(RUN_BUILD) $(BUILD)-bench $(BUILD)-fuzz $(BUILD)-tsan $(BUILD)-package
