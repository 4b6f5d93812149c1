# Perch: the two commands a newcomer needs are `make demo` and `make test`. Each installs the
# Debian packages it needs (apt-get, as root or through sudo), configures and builds in $(BUILD),
# bringing an existing build up to date. The build is laid out as the Debian packages install it
# (prefix /usr, the data sources' folder under the library folder); `make package` makes them.

BUILD      ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc)

BUILD_DEPS := cmake make g++ pkg-config qt6-base-dev libqt6svg6 qt6-qpa-plugins \
              libplist-dev libglib2.0-dev libsane-dev nlohmann-json3-dev libtiff-dev \
              libjpeg-dev
RUN_DEPS   := dbus dbus-bin dbus-daemon libglib2.0-bin qt6-image-formats-plugins
# What the tests start beyond the run-time packages: busctl (systemd), dpkg-deb, dpkg-shlibdeps,
# file and lintian for the packages test, the X tools, Python for the example main application,
# poppler's, qpdf's and ImageMagick's tools that read PerchScan's documents back; Google Benchmark, scanbd,
# scanimage and img2pdf for the benchmarks, which the tests build and run once each.
TEST_DEPS  := libgtest-dev libgmock-dev desktop-file-utils xvfb xauth xdotool x11-utils \
              python3-dbus python3-gi libsane1 systemd dpkg-dev file lintian poppler-utils \
              imagemagick qpdf libbenchmark-dev scanbd sane-utils img2pdf
PACKAGE_DEPS := dpkg-dev file lintian
FUZZ_DEPS  := clang-14 libclang-rt-14-dev
DESKTOP_DEPS := xvfb xauth xdotool x11-utils imagemagick libglib2.0-bin lxqt-panel openbox \
                xfce4-panel xfwm4 plasma-desktop kactivitymanagerd kwin-x11 gnome-shell \
                gnome-shell-extension-appindicator mate-panel marco cinnamon xapp-sn-watcher \
                mate-settings-daemon-common sway sway-backgrounds waybar grim qt6-wayland python3 \
                python3-gi gir1.2-atspi-2.0 at-spi2-core tesseract-ocr tesseract-ocr-eng

INSTALL := Tools/scripts/install-deps.sh

# The builds below call make again (cmake --build); their progress shows as CMake's, without
# make's "Entering directory" lines.
MAKEFLAGS += --no-print-directory

# The Debian layout. The recipe's shell asks the compiler for the multiarch name, once g++ is
# installed.
CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_INSTALL_PREFIX=/usr \
            -DPERCH_DATA_SOURCES_FOLDER="/usr/lib/$$(gcc -print-multiarch)/perch/data-sources"

.PHONY: all build test demo package bench soak fuzz sanitize format check clean desktop-check

all: build

build:
	@$(INSTALL) $(BUILD_DEPS) $(RUN_DEPS) $(TEST_DEPS)
	$(CONFIGURE) -DPERCH_BUILD_TESTS=ON
	cmake --build $(BUILD) -j$(JOBS)

test:
	@$(INSTALL) $(BUILD_DEPS) $(RUN_DEPS) $(TEST_DEPS)
	$(MAKE) --no-print-directory build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# The demo needs no test package: a new build is configured without the tests (PERCH_BUILD_TESTS
# is off unless set), one that has them keeps them.
demo:
	@$(INSTALL) $(BUILD_DEPS) $(RUN_DEPS) xvfb xauth libsane1 poppler-utils
	$(CONFIGURE)
	cmake --build $(BUILD) -j$(JOBS) --target PerchAgent PerchScan PerchSimulator perchctl perch-fake-logind perch-tray-host
	Tools/scripts/demo.sh $(BUILD)

# Debian packages in $(BUILD), then lintian on them: any tag, down to the pedantic and
# experimental ones, fails unless the package overrides it (cmake/debian/*.lintian-overrides.in).
package:
	@$(INSTALL) $(BUILD_DEPS) $(RUN_DEPS) $(PACKAGE_DEPS)
	$(CONFIGURE)
	cmake --build $(BUILD) -j$(JOBS)
	cd $(BUILD) && cpack -G DEB
	lintian -I -E --pedantic --fail-on error,warning,info,pedantic,experimental $(BUILD)/*.deb

bench:
	@$(INSTALL) $(BUILD_DEPS) $(RUN_DEPS) $(TEST_DEPS)
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DPERCH_BUILD_TESTS=ON
	cmake --build build-bench -j$(JOBS)
	Bench/run.sh build-bench

# The long session alone: presses and crashes of the main application for SOAK_SECONDS (default
# 60; 900 for a quarter of an hour), the agent's memory growth per round reported.
soak:
	@$(INSTALL) $(BUILD_DEPS) $(RUN_DEPS) $(TEST_DEPS)
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DPERCH_BUILD_TESTS=ON
	cmake --build build-bench -j$(JOBS) --target soak_bench
	build-bench/bench/soak_bench

# Real panels (Plasma, GNOME Shell with AppIndicator, LXQt, Xfce, MATE, Cinnamon, sway with
# waybar) with the agent, each as a user of its own (run as root); screenshots in $(BUILD)/desktop/.
desktop-check:
	@$(INSTALL) $(BUILD_DEPS) $(RUN_DEPS) $(DESKTOP_DEPS)
	$(CONFIGURE)
	cmake --build $(BUILD) -j$(JOBS) --target PerchAgent PerchScan PerchSimulator perchctl \
		perch-fake-logind perch-contract-app
	Tools/scripts/desktop-check.sh $(BUILD)

fuzz:
	@$(INSTALL) $(BUILD_DEPS) $(RUN_DEPS) $(FUZZ_DEPS)
	Fuzz/run.sh $(FUZZ_SECONDS)

sanitize:
	@$(INSTALL) $(BUILD_DEPS) $(RUN_DEPS) $(TEST_DEPS)
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DPERCH_SANITIZE=ON -DPERCH_BUILD_TESTS=ON
	cmake --build build-asan -j$(JOBS)
	cd build-asan && ctest --output-on-failure -j$(JOBS)

format:
	@$(INSTALL) clang-format
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

# The include direction against the layout Sources/README.md draws, clang-format and shellcheck,
# on the tracked files.
check:
	@$(INSTALL) git clang-format shellcheck
	Tools/scripts/check.sh

clean:
	rm -rf $(BUILD) build-bench build-asan build-fuzz
