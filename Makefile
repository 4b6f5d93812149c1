# Perch: the two commands a newcomer needs are `make demo` and `make test`. Each installs the
# Debian packages it needs (apt-get, as root or through sudo), configures and builds in $(BUILD),
# bringing an existing build up to date.

BUILD      ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc)

BUILD_DEPS := cmake make g++ pkg-config qt6-base-dev libqt6svg6 qt6-qpa-plugins \
              libplist-dev libglib2.0-dev libsane-dev
RUN_DEPS   := dbus dbus-bin dbus-daemon libglib2.0-bin qt6-image-formats-plugins
TEST_DEPS  := libgtest-dev libgmock-dev desktop-file-utils xvfb xauth xdotool x11-utils \
              python3-dbus python3-gi libsane1
BENCH_DEPS := libbenchmark-dev scanbd
FUZZ_DEPS  := clang-14 libclang-rt-14-dev

INSTALL := Tools/scripts/install-deps.sh

.PHONY: all build test demo bench fuzz sanitize format clean

all: build

build:
	@$(INSTALL) $(BUILD_DEPS) $(RUN_DEPS)
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DPERCH_BUILD_TESTS=ON
	cmake --build $(BUILD) -j$(JOBS)

test:
	@$(INSTALL) $(BUILD_DEPS) $(RUN_DEPS) $(TEST_DEPS)
	$(MAKE) --no-print-directory build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

demo:
	@$(INSTALL) $(BUILD_DEPS) $(RUN_DEPS) xvfb xauth
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	cmake --build $(BUILD) -j$(JOBS) --target PerchAgent PerchScan PerchSimulator perchctl perch-fake-logind perch-tray-host
	Tools/scripts/demo.sh $(BUILD)

bench:
	@$(INSTALL) $(BUILD_DEPS) $(RUN_DEPS) $(TEST_DEPS) $(BENCH_DEPS)
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DPERCH_BUILD_BENCH=ON -DPERCH_BUILD_TESTS=ON
	cmake --build build-bench -j$(JOBS)
	Bench/run.sh build-bench

fuzz:
	@$(INSTALL) $(BUILD_DEPS) $(RUN_DEPS) $(FUZZ_DEPS)
	Fuzz/run.sh $(FUZZ_SECONDS)

sanitize:
	@$(INSTALL) $(BUILD_DEPS) $(RUN_DEPS) $(TEST_DEPS)
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DPERCH_SANITIZE=ON
	cmake --build build-asan -j$(JOBS)
	cd build-asan && ctest --output-on-failure -j$(JOBS)

format:
	@$(INSTALL) clang-format
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) build-bench build-asan build-fuzz
