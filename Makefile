# Two entry points on a fresh machine: `make run` and `make test`.
PRESET ?= default
BUILD_DIR = build/$(PRESET)

.PHONY: run test build configure deps sanitize tsan bench fuzz windows clean

# Only the check program and the CLI it checks; `make test` builds the rest.
run: configure
	cmake --build --preset $(PRESET) --target handoff_integration
	./$(BUILD_DIR)/bin/handoff_integration

test: build
	ctest --preset $(PRESET)

build: configure
	cmake --build --preset $(PRESET)

configure: deps
	cmake --preset $(PRESET)

deps:
	./scripts/install-deps

sanitize:
	$(MAKE) test PRESET=sanitize

tsan:
	$(MAKE) test PRESET=tsan

windows:
	./scripts/windows-stage

fuzz:
	./scripts/fuzz

# The report's peers are built only here; the first build of them takes minutes.
bench: deps
	./scripts/install-deps --bench
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET) --target all bench_programs
	./$(BUILD_DIR)/bin/harness_bench
	./$(BUILD_DIR)/bin/bench_report
	python3 bench/compile_cost.py --include $(BUILD_DIR)/include

clean:
	rm -rf build
