# SPDX-License-Identifier: GPL-3.0-or-later
# The set-up commands of the README: `make run` builds and starts the program,
# `make test` builds everything and runs the tests. Each installs the missing
# Debian packages it needs first (tools/debian-packages*.txt).

BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
PROGRAMS = klingelwerk klingelwerk-info

.PHONY: all deps deps-run configure configure-run build build-run run test test-sanitize bench \
	bench-configure bench-build fuzz fuzz-build fuzz-seeds screenshots package format lint clean

all: build

# Everything, tests included.
deps:
	@bash tools/install-deps.sh test

configure: deps
	cmake -S . -B $(BUILD) -DBUILD_TESTING=ON $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The program alone: no test packages, no tests compiled. The same build
# folder as `make test`; switching between the two only reconfigures.
deps-run:
	@bash tools/install-deps.sh

configure-run: deps-run
	cmake -S . -B $(BUILD) -DBUILD_TESTING=OFF $(CMAKE_FLAGS)

build-run: configure-run
	cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAMS)

run: build-run
	@if [ -x $(BUILD)/bin/klingelwerk ]; then exec $(BUILD)/bin/klingelwerk; \
	else exec $(BUILD)/bin/klingelwerk-info state; fi

# Skipped tests say why at the end (tools/run-tests.sh). A real-window test
# that met a window manager answering late on a loaded machine gets a second
# run; a fault fails both.
RETRY = --repeat until-pass:2
test: build
	@bash tools/run-tests.sh $(BUILD) --output-on-failure -j $(JOBS) --timeout 600 $(RETRY)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKLINGELWERK_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build build-sanitize -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  bash tools/run-tests.sh build-sanitize --output-on-failure -j $(JOBS) --timeout 900 -LE nosanitize \
	  $(RETRY)

# bench-build and fuzz-build only build (CI); fuzz-seeds runs each seed of
# the fuzzers once, without fuzzing.
bench-configure:
	@bash tools/install-deps.sh bench
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKLINGELWERK_BENCH=ON -DBUILD_TESTING=OFF $(CMAKE_FLAGS)

bench-build: bench-configure
	cmake --build build-bench -j $(JOBS)

bench: bench-build
	cmake --build build-bench --target run-benchmarks

FUZZ_SECONDS ?= 60
fuzz-build:
	@bash tools/install-deps.sh fuzz
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKLINGELWERK_FUZZ=ON -DBUILD_TESTING=OFF $(CMAKE_FLAGS)
	cmake --build build-fuzz -j $(JOBS)

fuzz: fuzz-build
	FUZZ_SECONDS=$(FUZZ_SECONDS) cmake --build build-fuzz --target run-fuzzers

fuzz-seeds: fuzz-build
	cmake --build build-fuzz --target replay-fuzz-seeds

screenshots: configure-run
	cmake --build $(BUILD) --target screenshots

# The package holds the programs and everything `all` makes beside them
# (manual pages, changelog, data), but no test.
package: configure-run
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && cpack -G DEB

# clang-format over every C++ file of the tree (tools/check-format.sh checks).
format:
	@bash tools/install-deps.sh lint
	@bash tools/check-format.sh --fix

# clang-tidy over every C++ file of the tree, from the compile commands of $(BUILD);
# the benchmarks, which that build leaves out, from those of build-bench.
lint: configure bench-configure
	@bash tools/install-deps.sh lint
	@bash tools/lint.sh $(BUILD) $(JOBS)
	@bash tools/lint.sh build-bench $(JOBS) bench

clean:
	rm -rf $(BUILD) build-sanitize build-bench build-fuzz
