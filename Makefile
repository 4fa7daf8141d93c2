# make run   - set up, build the adapter alone and run it on the bundled example
# make test  - set up, build and run every test: the suite, the suite built
#              with clang, each fuzz target for FUZZ_TEST_SECONDS, and the
#              suite under ASan+UBSan
# make fuzz  - run each fuzz target for FUZZ_SECONDS (in parallel)
BUILD       ?= build
BUILD_CLANG ?= build-clang
BUILD_ASAN  ?= build-asan
BUILD_FUZZ  ?= build-fuzz
JOBS        ?= $(shell nproc)
FUZZ_SECONDS      ?= 60
FUZZ_TEST_SECONDS ?= 3
PACKAGES       = build-essential cmake ninja-build g++ libicu-dev libgtest-dev libgmock-dev libbenchmark-dev tzdata strace e2fsprogs xfsprogs btrfs-progs fuse3 libfuse3-dev pkg-config
CLANG_PACKAGES = clang-14
FUZZ_PACKAGES  = libclang-rt-14-dev

.PHONY: setup setup-clang setup-fuzz configure build run test test-clang test-asan test-fuzz fuzz clean bench

# Installs the given Debian packages, only when one is missing.
define install_missing
@missing=""; for p in $(1); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
if [ -n "$$missing" ]; then \
  echo "installing:$$missing"; \
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
fi
endef

setup:
	$(call install_missing,$(PACKAGES))

# The clang build needs clang; the fuzz build also its libFuzzer runtime.
setup-clang: setup
	$(call install_missing,$(CLANG_PACKAGES))

setup-fuzz: setup-clang
	$(call install_missing,$(FUZZ_PACKAGES))

$(BUILD)/build.ninja: | setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Builds only the adapter: the tests are make test's.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target skelvane-results
	@mkdir -p $(BUILD)/example
	@cp examples/state.json $(BUILD)/example/state.json
	@cp examples/report.json $(BUILD)/example/report.json
	@echo "--- log (exit code follows)"
	@cd $(BUILD)/example && ../adapters/skelvane-results/skelvane-results state.json; echo "exit code: $$?"
	@echo "--- rewritten state file"
	@cat $(BUILD)/example/state.json

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-clang
	$(MAKE) --no-print-directory test-fuzz
	$(MAKE) --no-print-directory test-asan

# The whole suite again built with clang, warnings as errors, so that code
# that leans on one compiler's order of evaluation or leniency fails here.
$(BUILD_CLANG)/build.ninja: | setup-clang
	cmake -S . -B $(BUILD_CLANG) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DCMAKE_CXX_FLAGS=-Werror

test-clang: $(BUILD_CLANG)/build.ninja
	cmake --build $(BUILD_CLANG) -j $(JOBS)
	cd $(BUILD_CLANG) && ctest --output-on-failure -j $(JOBS)

# The whole suite again with AddressSanitizer and UndefinedBehaviorSanitizer.
$(BUILD_ASAN)/build.ninja: | setup
	cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKELVANE_SANITIZE=ON

test-asan: $(BUILD_ASAN)/build.ninja
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	cd $(BUILD_ASAN) && ctest --output-on-failure -j $(JOBS)

# libFuzzer targets (clang); see fuzz/run.sh.
$(BUILD_FUZZ)/build.ninja: | setup-fuzz
	cmake -C fuzz/config.cmake -S . -B $(BUILD_FUZZ) -G Ninja

test-fuzz: $(BUILD_FUZZ)/build.ninja
	cmake $(BUILD_FUZZ) -DSKELVANE_FUZZ_TEST_SECONDS=$(FUZZ_TEST_SECONDS) >/dev/null
	cmake --build $(BUILD_FUZZ) -j $(JOBS)
	ctest --test-dir $(BUILD_FUZZ)/fuzz --output-on-failure -j $(JOBS)

fuzz: $(BUILD_FUZZ)/build.ninja
	cmake --build $(BUILD_FUZZ) -j $(JOBS)
	fuzz/run.sh $(BUILD_FUZZ) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(BUILD_CLANG) $(BUILD_ASAN) $(BUILD_FUZZ)

# Release build with the benchmarks; generated reports go to bench/data/.
BUILD_BENCH ?= build-bench
bench: setup
	cmake -S . -B $(BUILD_BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DSKELVANE_BENCH=ON -DSKELVANE_TESTS=OFF
	cmake --build $(BUILD_BENCH) -j $(JOBS)
	bench/run.sh $(BUILD_BENCH)
