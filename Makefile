# The two set-up commands (make run, make test) and the rest of the chores.
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all build configure run test check-messages install clean fuzz bench

all: build

configure:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_INSTALL_PREFIX=$(PREFIX) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Runs the program on the bundled sample index with the default parameter text ("MK.TXT /n").
run: build
	cd samples && ../$(BUILD)/mokuji

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The committed message header must be what its generator writes.
check-messages:
	python3 tools/gen_messages.py | diff -u src/console/messages.hpp -

# Fuzzes every target for FUZZ_SECONDS each (findings kept in fuzz/out/).
FUZZ_SECONDS ?= 60
fuzz:
	tools/fuzz.sh $(FUZZ_SECONDS)

# The side-by-side benchmark (not part of make test).
bench: build
	bench/run.sh

install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD)

clean:
	rm -rf $(BUILD)
