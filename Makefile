# Thin wrapper: every target installs what is missing, configures and builds first.
PRESET ?= dev
BUILD  := build/$(PRESET)
JOBS   ?= $(shell nproc)
FUZZ_SECONDS ?= 60
FUZZ_JOBS    ?= 4

.PHONY: deps configure build test test-desktops test-systemd run bench asan deb fuzz format format-check clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The real desktop shells (label "desktops") have a target of their own: they need a large
# install and start GNOME Shell and Plasma, each with its own screen and session.
test: build
	@bash scripts/with-session.sh ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE desktops

test-desktops: build
	@bash scripts/install-desktops.sh
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L desktops

# The package on a systemd-booted Debian 12 in a container, driven as a normal user on a
# small desktop with a polkit agent (root; the root is cached under /var/cache/brisolo).
test-systemd: deps
	@JOBS=$(JOBS) bash scripts/test-systemd.sh

run: build
	@bash scripts/run.sh $(BUILD)/main/shell/brisolo

bench: build
	@bash scripts/bench.sh $(BUILD)/bench

asan:
	@$(MAKE) test PRESET=asan

# Each harness (or those in FUZZ_HARNESSES) for FUZZ_SECONDS, FUZZ_JOBS at a time; corpora
# stay in build/fuzz/corpus.
fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@bash scripts/fuzz.sh build/fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS) $(FUZZ_HARNESSES)

deb: deps
	@JOBS=$(JOBS) bash scripts/build-deb.sh

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check: deps
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

clean:
	rm -rf build
