# Shortcuts for developers; the README's commands (scripts/run, scripts/test) need no make.
PRESET ?= debug
BUILD_DIR := build/$(PRESET)

.PHONY: deps configure build run test format bench package package-test clean

deps:
	@bash scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET)

run:
	@bash scripts/run

test:
	@bash scripts/test

bench:
	@bash bench/run

package:
	@bash scripts/package

package-test:
	@bash scripts/package-test

format:
	@find src tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	@rm -rf build
