# One way to build, run and test; every target first installs what the machine lacks.
.PHONY: all packages build run test sanitize bench fuzz deb format clean

all: build

packages:
	@tools/install-packages

build: packages
	cmake --preset default
	cmake --build --preset default

run: build
	build/default/src/booklist

test: build
	ctest --preset default

sanitize: packages
	cmake --preset sanitize
	cmake --build --preset sanitize
	ctest --preset sanitize

bench: packages
	cmake --preset bench
	cmake --build --preset bench
	XDG_RUNTIME_DIR=$$(mktemp -d) QT_QPA_PLATFORM=offscreen build/bench/bench/run-benchmarks

fuzz: packages
	cmake --preset fuzz
	cmake --build --preset fuzz
	tools/run-fuzzers $${FUZZ_SECONDS:-60}

deb: build
	cd build/default && cpack -G DEB

format:
	tools/check-format --fix

clean:
	rm -rf build
