# Two entry points for a fresh Debian 12 machine: `make run` and `make test`.
JOBS ?= $(shell nproc)
RELEASE_DIR := build
DEBUG_DIR := build/debug

.PHONY: run test deps release debug

deps:
	scripts/install-deps

release: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE_DIR) -j $(JOBS)

run: release
	@if [ -x $(RELEASE_DIR)/velloq ]; then exec $(RELEASE_DIR)/velloq $(ARGS); \
	else echo "velloq is not built yet; the build finished."; fi

debug: deps
	cmake -S . -B $(DEBUG_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELLOQ_SANITIZE=ON \
		-DVELLOQ_BENCH=OFF
	cmake --build $(DEBUG_DIR) -j $(JOBS)

test: debug
	ctest --test-dir $(DEBUG_DIR) --output-on-failure -j $(JOBS)
