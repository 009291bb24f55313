# The two commands: `make play` and `make test`. Both install what a fresh Debian machine lacks.
PACKAGES := g++ cmake make pkg-config libsdl2-dev libpng-dev libgtest-dev libgmock-dev libbenchmark-dev
PRESET ?= default
BUILD := build/$(PRESET)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ARGS ?=

.PHONY: play test deps build asan install deb deb-check clean

play: build
	./$(BUILD)/gtn $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

asan:
	$(MAKE) test PRESET=asan

# Installs the program, its menu entry, icons and manual page under PREFIX.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, in build/<preset>/deb/, and its check.
deb deb-check: PACKAGES += dpkg-dev desktop-file-utils man-db lintian
deb: build
	cd $(BUILD) && cpack -G DEB
deb-check: deb
	package/check_package.sh $(BUILD)/deb/glimp-torva-nesk_1.5_*.deb

build: deps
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

clean:
	rm -rf build
