# One way to build, run and test; every target first installs what it needs and the machine lacks.
.PHONY: all build run test sanitize bench fuzz deb package-check screenshots format clean

all: build

build:
	@tools/install-packages run
	cmake --preset default
	cmake --build --preset default

run: build
	build/default/src/booklist

test:
	@tools/install-packages run test
	cmake --preset default
	cmake --build --preset default
	ctest --preset default

# The tests under AddressSanitizer and UndefinedBehaviorSanitizer, then under ThreadSanitizer those that
# run work on several threads: the book logic's, the pasted text's reading, and the window's own
# (ThreadedPathsTest), which crosses each size from which the window shares work among threads. Qt is
# not built for ThreadSanitizer: what it reports of Qt's own threads is suppressed
# (tests/window/qt-threads.supp).
sanitize:
	@tools/install-packages run test
	cmake --preset sanitize
	cmake --build --preset sanitize
	ctest --preset sanitize
	cmake --preset threads
	cmake --build --preset threads
	ctest --preset threads

# In process on the offscreen platform (for profiling), then end to end under a display server of its own.
bench:
	@tools/install-packages run test bench
	cmake --preset bench
	cmake --build --preset bench
	XDG_RUNTIME_DIR=$$(mktemp -d) QT_QPA_PLATFORM=offscreen build/bench/bench/run-benchmarks
	XDG_RUNTIME_DIR=$$(mktemp -d) build/bench/bench/end-to-end

fuzz:
	@tools/install-packages fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz
	tools/run-fuzzers $${FUZZ_SECONDS:-60}

# The package is built with the flags Debian builds its own packages with, hardening included.
deb:
	@tools/install-packages run deb
	tools/build-package

# Installs the package into a minimal Debian 12 root and starts the program there.
package-check: deb
	tools/check-package

# On a screen of 1920 x 1080, the size the maximised window takes.
screenshots: build
	mkdir -p build/screenshots
	QT_QPA_PLATFORM=offscreen:configfile=tools/screenshot-screen.json build/default/screenshots build/screenshots
	cp build/screenshots/screenshot.png data/screenshot.png

format:
	tools/check-format --fix

clean:
	rm -rf build
