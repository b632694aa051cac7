# Thin wrapper: every target installs what is missing, configures and builds first.
PRESET ?= dev
BUILD  := build/$(PRESET)
JOBS   ?= $(shell nproc)

.PHONY: deps configure build test run bench asan deb format format-check clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@bash scripts/with-session.sh ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

run: build
	@bash scripts/run.sh $(BUILD)/main/shell/brisolo

bench: build
	@bash scripts/bench.sh $(BUILD)/bench

asan:
	@$(MAKE) test PRESET=asan

deb: deps
	@JOBS=$(JOBS) bash scripts/build-deb.sh

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check: deps
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

clean:
	rm -rf build
