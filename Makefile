# Two entry points for a fresh machine: `make run` and `make test`. Each installs what is missing first.
PRESET ?= debug
BUILD_DIR := build/$(PRESET)

.PHONY: deps configure build run test format bench clean

deps:
	@bash scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET)

run: build
	@$(BUILD_DIR)/src/tamsel

test: build
	@cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure

bench:
	@bash bench/run

format:
	@find src tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	@rm -rf build
