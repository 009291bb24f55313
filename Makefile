# SPDX-License-Identifier: GPL-3.0-or-later
# The two commands: `make play` and `make test`. Both install what a fresh Debian machine lacks.
PACKAGES := g++ cmake make pkg-config libsdl2-dev libpng-dev libtomlplusplus-dev libsqlite3-dev libgtest-dev libgmock-dev libbenchmark-dev sqlite3 $(if $(shell command -v npm),,npm)
PRESET ?= default
BUILD := build/$(PRESET)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ARGS ?=

.PHONY: play test deps build asan install uninstall install-check deb deb-check release clean web \
        web-serve soak fuzz report-deps bench

# The page (make web): Debian's emscripten builds it, Debian's chromium tests it.
WEB_PACKAGES := emscripten chromium
WEB_BUILD := build/web-cmake
PORT ?= 8080

play: build
	./$(BUILD)/gtn $(ARGS)

# Once `make web` has built the page, the tests take it along.
test: build $(if $(wildcard build/web/index.html),web)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

asan:
	$(MAKE) test PRESET=asan

# The drawing and recording goals: every row timed beside its yardstick in one run, then the
# table of ratios and whether each goal is met (the exit status says whether all are).
bench: build
	./$(BUILD)/bench/goals_bench $(ARGS)

# A long soak: gtn run over and over for HOURS of real time (0.25 is a quarter of an hour),
# under PRESET (asan finds the most), random play and players that win rounds; it prints every
# fault with the seed that repeats it, and per game the visits, virtual hours and rounds.
HOURS ?= 1
SEED ?= $(shell date +%s)
soak: build
	./$(BUILD)/tests/gtn_soak --gtn=$(BUILD)/gtn --hours=$(HOURS) --seed=$(SEED) \
	    --expect-every-game --work=$(BUILD)/soak_work

# The parsers' fuzz target (libFuzzer, Debian's clang) for FUZZ_SECONDS, from the seed corpus
# in fuzz/corpus; what it finds goes into build/fuzz/found/.
FUZZ_SECONDS ?= 600
fuzz: PACKAGES += clang
fuzz: deps report-deps
	cmake --preset fuzz >/dev/null
	cmake --build build/fuzz -j $(JOBS) --target gtn_fuzz_parsers
	mkdir -p build/fuzz/corpus build/fuzz/found
	cp -n fuzz/corpus/* build/fuzz/corpus/
	./build/fuzz/fuzz/gtn_fuzz_parsers -max_total_time=$(FUZZ_SECONDS) \
	    -artifact_prefix=build/fuzz/found/ build/fuzz/corpus

# Installs the program (stripped), its menu entry, icons and manual page under PREFIX: the
# program in PREFIX/bin, or /usr/games for PREFIX=/usr. `make uninstall` takes away what the last
# install put there, files and the folders it made, from the list the install kept in $(BUILD).
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX) --strip
uninstall:
	cmake -DBUILD=$(BUILD) -P package/uninstall.cmake
# A ~/.local install in a scratch home, its PATH and menu entry, and its uninstall.
install-check: PACKAGES += desktop-file-utils file
install-check: build
	package/check_install.sh $(PRESET)

# The Debian package, in build/<preset>/deb/, and its check.
deb deb-check: PACKAGES += dpkg-dev desktop-file-utils man-db lintian
deb: build
	cd $(BUILD) && cpack -G DEB
deb-check: deb
	package/check_package.sh $(BUILD)/deb/glimp-torva-nesk_1.5_*.deb

# The release folder, dist/: the .deb, the .rpm, the page's zip, the source tarball and their
# SHA256SUMS; then each is unpacked and what can run is run (package/check_release.sh).
release: PACKAGES += dpkg-dev rpm git file
release: build web
	package/make_release.sh $(BUILD)
	package/check_release.sh dist

build: deps report-deps
	cmake --preset $(PRESET) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# Installs the missing Debian packages as root, or names the one command to run.
deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "installing:$$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	  else \
	    echo "missing packages; run:  sudo apt-get install -y$$missing"; exit 1; \
	  fi; \
	fi

# The report's chart library and the page's SQLite come from npm, at the versions of
# report/package-lock.json.
report-deps:
	@[ -f report/node_modules/uplot/dist/uPlot.iife.min.js ] && [ -f report/node_modules/sql.js/dist/sql-wasm-inline.js ] || (cd report && npm ci --no-audit --no-fund)

web:
	@$(MAKE) --no-print-directory deps PACKAGES="$(WEB_PACKAGES)$$(command -v npm >/dev/null || echo ' npm')"
	@[ -d tests/web/node_modules/playwright-core ] || (cd tests/web && npm ci --no-audit --no-fund)
	@$(MAKE) --no-print-directory report-deps
	emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j $(JOBS)
	@# The installed page's icons: drawn by the native icon writer, which the browser's build cannot run.
	@$(MAKE) --no-print-directory deps
	cmake --preset $(PRESET) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target make_icons
	./$(BUILD)/package/make_icons --page build/web

web-serve: web
	node tests/web/serve.mjs build/web $(PORT)

clean:
	rm -rf build dist
