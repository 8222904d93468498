# The two entry points of a fresh machine: `make demo` and `make test`.
.PHONY: setup demo test build-debug build-release format clean

JOBS ?= $(shell nproc)
# Let ccache share results between clones in different folders (CI builds a fresh clone).
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true

setup:
	@bash scripts/setup.sh

build-release: setup
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

build-debug: setup
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS)

demo: build-release
	bash scripts/demo.sh build/release

test: build-debug
	ctest --preset debug -j $(JOBS)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
