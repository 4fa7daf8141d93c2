# make run   - set up, build and run the adapter on the bundled example
# make test  - set up, build and run every test
BUILD      ?= build
BUILD_ASAN ?= build-asan
JOBS       ?= $(shell nproc)
PACKAGES    = build-essential cmake ninja-build g++ libicu-dev libgtest-dev libgmock-dev libbenchmark-dev

.PHONY: setup configure build run test test-asan clean bench

# Installs the Debian packages that the build needs, only when one is missing.
setup:
	@missing=""; for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi

$(BUILD)/build.ninja: | setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@mkdir -p $(BUILD)/example
	@cp examples/state.json $(BUILD)/example/state.json
	@cp examples/report.json $(BUILD)/example/report.json
	@echo "--- log (exit code follows)"
	@cd $(BUILD)/example && ../adapters/skelvane-results/skelvane-results state.json; echo "exit code: $$?"
	@echo "--- rewritten state file"
	@cat $(BUILD)/example/state.json

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(BUILD_ASAN)

# Release build with the benchmarks; generated reports go to bench/data/.
BUILD_BENCH ?= build-bench
bench: setup
	cmake -S . -B $(BUILD_BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DSKELVANE_BENCH=ON -DSKELVANE_TESTS=OFF
	cmake --build $(BUILD_BENCH) -j $(JOBS)
	bench/run.sh $(BUILD_BENCH)
