# The chores, for those who have the tools (./dev installs them first): the program in $(BUILD),
# optimised with the asserts off, for run, install, bench and deb; the tests in $(TEST_BUILD),
# with the asserts on. The two folders never share a binary.
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
TEST_BUILD ?= build-test
TEST_BUILD_TYPE ?= RelWithAsserts
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all build configure run test test-build check-messages check-layers check-manual \
	check-options format check-format install deb clean fuzz bench

all: build

configure:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DMOKUJI_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX=$(PREFIX) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Runs the program on the bundled sample index with the default parameter text ("MK.TXT /n").
# Its normal end (78) and the end of its input (3) are no failure of make.
run: build
	@cd samples && ../$(BUILD)/mokuji; status=$$?; \
	  if [ $$status -ne 78 ] && [ $$status -ne 3 ]; then exit $$status; fi

test-build:
	@cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=$(TEST_BUILD_TYPE) -DMOKUJI_TESTS=ON > /dev/null
	@cmake --build $(TEST_BUILD) -j $(JOBS)

test: test-build
	ctest --test-dir $(TEST_BUILD) --output-on-failure -j $(JOBS)

# The committed message header must be what its generator writes.
check-messages:
	python3 tools/gen_messages.py | diff -u src/console/messages.hpp -

# Every #include of src/ is an edge the table of layers allows (the README's Layout shows it).
check-layers:
	@python3 tools/check_layers.py

# The manual page's Japanese copies of the messages are the program's own texts.
check-manual:
	@python3 tools/check_manual.py

# The manual page's OPTIONS and the README's option tables list exactly the options the built
# program's --help lists, which the option table makes.
check-options: build
	@python3 tools/check_options.py --program $(BUILD)/mokuji

# Every hand-written C++ file under git; the generated message header keeps its layout.
FORMATTED = $(shell git ls-files -- '*.cpp' '*.hpp' ':!:src/console/messages.hpp')

format:
	clang-format -i $(FORMATTED)

check-format:
	@clang-format --dry-run --Werror $(FORMATTED)

# Fuzzes every target for FUZZ_SECONDS each (findings kept in fuzz/out/).
FUZZ_SECONDS ?= 60
fuzz:
	tools/fuzz.sh $(FUZZ_SECONDS)

# The side-by-side benchmark (not part of make test), on the optimised build.
bench: build
	BUILD=$(BUILD) bench/run.sh
	bench/instructions.sh $(BUILD)
	bench/list_paging.py --build $(BUILD)
	BUILD=$(BUILD) bench/index_encodings.sh
	bench/query.sh $(BUILD)
	bench/formats.sh $(BUILD)

install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD)

# The Debian package $(BUILD)/mokuji_VERSION_ARCH.deb.
deb: build
	cd $(BUILD) && cpack -G DEB

# Every folder that a build, a sanitizer run or the fuzzers write, and the fuzzers' findings; all
# of them are ignored by git, and nothing tracked lies in them.
clean:
	rm -rf $(BUILD) $(TEST_BUILD) build-asan build-tsan build-fuzz fuzz/out
