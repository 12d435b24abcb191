# The register: `make run` builds everything and opens it beside the stand-in server;
# `make test` runs every suite. Both install what is missing on first use.
SHELL := /bin/bash
BUILD ?= build
JOBS ?= $(shell nproc)
RESULTS := test-results

.PHONY: all deps web host run test test-host test-host-checked test-web test-browser test-desktop bench clean

all: host

deps: .deps.stamp node_modules/.package-lock.json

.deps.stamp: tools/setup/install-deps.sh
	bash tools/setup/install-deps.sh
	@touch $@

node_modules/.package-lock.json: package.json package-lock.json
	npm ci --no-audit --no-fund
	@touch $@

# The web UI is built again only when one of its inputs changed (a rebuild writes every file
# anew, and the host then packs and links them all again).
WEB_INPUTS := $(shell find web -type f) angular.json ngsw-config.json package.json package-lock.json \
  tsconfig.json tsconfig.app.json
WEB_BUILT := dist/.web-built

web: $(WEB_BUILT)

$(WEB_BUILT): $(WEB_INPUTS) | deps
	npx ng build
	@touch $@

host: web
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j$(JOBS)

run: host
	bash tools/run.sh

test: host
	@rm -rf $(RESULTS); mkdir -p $(RESULTS)
	@status=0; \
	$(MAKE) --no-print-directory test-host || status=1; \
	$(MAKE) --no-print-directory test-host-checked || status=1; \
	$(MAKE) --no-print-directory test-web || status=1; \
	$(MAKE) --no-print-directory test-browser || status=1; \
	$(MAKE) --no-print-directory test-desktop || status=1; \
	node tools/test/summary.mjs $(RESULTS) || status=1; \
	exit $$status

test-host:
	@mkdir -p $(RESULTS)
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS) --output-junit $(CURDIR)/$(RESULTS)/host.xml

# The host's unit tests once more, built with AddressSanitizer and UndefinedBehaviorSanitizer in a
# folder of their own that later runs build on: a leak, a use after free or undefined behaviour
# fails the test that met it.
CHECKED_BUILD ?= $(BUILD)-checked
SANITIZERS := address,undefined
SANITIZER_ENV := ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
  UBSAN_OPTIONS=print_stacktrace=1

test-host-checked: deps
	@mkdir -p $(RESULTS)
	@[ -f $(CHECKED_BUILD)/CMakeCache.txt ] || cmake -S . -B $(CHECKED_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DSORMELIN_SANITIZE=$(SANITIZERS) >/dev/null
	cmake --build $(CHECKED_BUILD) -j$(JOBS)
	cd $(CHECKED_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j$(JOBS) \
	  --output-junit $(CURDIR)/$(RESULTS)/host-checked.xml

test-web:
	@mkdir -p $(RESULTS)
	npx ng test --watch=false

test-browser:
	@mkdir -p $(RESULTS)
	@status=0; \
	CHROME_BIN=$${CHROME_BIN:-/usr/bin/chromium} npx ng test --watch=false --configuration=store-chromium || status=1; \
	bash tools/test/browser.sh || status=1; \
	exit $$status

test-desktop:
	@mkdir -p $(RESULTS)
	bash tools/test/desktop.sh

# Every benchmark runs even when one fails; the target then fails and names the ones that did.
bench: host
	@failed=""; \
	for b in bench/*/run.sh; do \
	  [ -f "$$b" ] || continue; \
	  bash "$$b" || failed="$$failed $$(basename $$(dirname $$b))"; \
	done; \
	if [ -n "$$failed" ]; then echo "benchmarks failed:$$failed" >&2; exit 1; fi

clean:
	rm -rf $(BUILD) $(CHECKED_BUILD) dist $(RESULTS) .angular/cache
