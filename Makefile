# The two commands of the README, and the helpers around them.
BUILD ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-bench
PACKAGE_BUILD ?= build-package
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
# The first X display number that the start-up benchmark tries for its own Xvfb.
BENCH_DISPLAY ?= 90

CONFIGURE = cmake -S . -G Ninja -Wno-dev

# The tests are built for `make test` and `make build`, not for `make run`.
TESTING ?= ON

.PHONY: run test build bench fuzz format clean package

build:
	$(CONFIGURE) -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=$(TESTING)
	cmake --build $(BUILD) -j $(JOBS)

run:
	./tools/install-deps.sh run
	$(MAKE) build TESTING=OFF
	$(BUILD)/bin/hoverlux

test:
	./tools/install-deps.sh test
	$(MAKE) build TESTING=ON
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(CONFIGURE) -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DHOVERLUX_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target unit_tests
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 ctest -L unit --output-on-failure -j $(JOBS)

bench:
	./tools/install-deps.sh bench
	$(CONFIGURE) -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DHOVERLUX_BUILD_BENCH=ON -DHOVERLUX_BENCH_DISPLAY=$(BENCH_DISPLAY)
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	cmake --build $(BENCH_BUILD) --target run_benchmarks

# hoverlux_<version>_<arch>.deb in $(PACKAGE_BUILD)/.
package:
	./tools/install-deps.sh package
	$(CONFIGURE) -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	cd $(PACKAGE_BUILD) && cpack -G DEB
	@ls $(PACKAGE_BUILD)/*.deb

fuzz:
	./tools/install-deps.sh test
	JOBS=$(JOBS) ./tools/fuzz.sh $(FUZZ_SECONDS)

format:
	./tools/install-deps.sh format
	./tools/format.sh

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(PACKAGE_BUILD) build-fuzz
