# The register: `make run` builds the register alone and opens it beside the stand-in server;
# `make host` builds it with every test program; `make test` builds and runs every suite. All
# install what is missing on first use.
SHELL := /bin/bash
BUILD ?= build
JOBS ?= $(shell nproc)
RESULTS := test-results

.PHONY: FORCE all deps web configure register stand-in-bridge host run run-fresh test test-host test-host-checked test-web test-browser test-desktop bench clean

all: host

deps: .deps.stamp node_modules/.package-lock.json

.deps.stamp: tools/setup/install-deps.sh
	bash tools/setup/install-deps.sh
	@touch $@

node_modules/.package-lock.json: package.json package-lock.json
	npm ci --no-audit --no-fund
	@touch $@

# The web UI is built again only when one of its inputs changed (a rebuild writes every file
# anew, and the host then packs and links them all again). Unit tests and their fixtures are no
# input: the build leaves them out, so editing one rebuilds nothing.
WEB_INPUTS := $(shell find web -type f -not -name '*.test.ts' -not -name '*.browser-test.ts' \
  -not -path '*/testing/*' -not -path web/test-setup.ts -not -path web/test-waits.ts \
  -not -path web/browser-test-setup.ts) \
  angular.json ngsw-config.json package.json package-lock.json tsconfig.json tsconfig.app.json
WEB_BUILT := dist/.web-built

# The vendor's server, a host name: the update manifest's address, the one server the URL opener
# may open and the server address the web UI offers a new installation all follow it. The host
# build's default stands unless it is given (`make run SORMELIN_VENDOR_HOST=pos.example.com`).
SORMELIN_VENDOR_HOST ?= $(shell grep -o '^set.SORMELIN_VENDOR_HOST "[^"]*"' host/config/CMakeLists.txt | cut -d'"' -f2)
ifeq ($(shell printf '%s' '$(SORMELIN_VENDOR_HOST)' | grep -Ex '[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?'),)
$(error SORMELIN_VENDOR_HOST must be a host name, not "$(SORMELIN_VENDOR_HOST)")
endif
# Rewritten only when the setting changes, so that a change builds the web UI again.
VENDOR_HOST_SETTING := dist/.vendor-host

$(VENDOR_HOST_SETTING): FORCE
	@mkdir -p $(@D); [ "$$(cat $@ 2>/dev/null)" = "$(SORMELIN_VENDOR_HOST)" ] || echo "$(SORMELIN_VENDOR_HOST)" > $@

web: $(WEB_BUILT)

$(WEB_BUILT): $(WEB_INPUTS) $(VENDOR_HOST_SETTING) | deps
	npx ng build --define 'SORMELIN_VENDOR_HOST="$(SORMELIN_VENDOR_HOST)"'
	@touch $@

configure: web
	@if [ ! -f $(BUILD)/CMakeCache.txt ]; then \
	  cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORMELIN_VENDOR_HOST=$(SORMELIN_VENDOR_HOST) >/dev/null; \
	elif ! grep -qx 'SORMELIN_VENDOR_HOST:STRING=$(SORMELIN_VENDOR_HOST)' $(BUILD)/CMakeCache.txt; then \
	  cmake -S . -B $(BUILD) -DSORMELIN_VENDOR_HOST=$(SORMELIN_VENDOR_HOST) >/dev/null; \
	fi

# The register's program alone, without the test programs.
register: configure
	cmake --build $(BUILD) -j$(JOBS) --target sormelin-register

# Everything, test programs and the desktop tests' helper programs included.
host: configure
	cmake --build $(BUILD) -j$(JOBS)

# make run's card terminal: the stand-in for the terminal vendor's bridge program (tools/stand-in-bridge),
# placed where the register looks for the vendor's, beside the register built here. Only make run
# places it; the register's own lookup is unchanged.
STAND_IN_BRIDGE := $(BUILD)/host/main/pos-bridge/SormelinPosBridge

stand-in-bridge: | .deps.stamp
	@node tools/stand-in-bridge/place.cjs $(STAND_IN_BRIDGE)

# A fresh start while the register runs is refused before anything is built, with the script's one
# line, and fails: whatever runs `make run-fresh` learns that nothing was started afresh.
run:
	@if [ "$(FRESH)" = 1 ]; then bash tools/run.sh --fresh-check; fi
	@$(MAKE) --no-print-directory register stand-in-bridge && bash tools/run.sh

# The demo shop is kept between runs (STAND_IN_STATE); this starts afresh, with a new demo shop and
# the register at its enrolment.
run-fresh:
	@bash tools/run.sh --fresh-check
	@$(MAKE) --no-print-directory run FRESH=1

# A run that fails is noted with the reports it writes, so that a failure outside its test cases
# (a hook, a crash, a build, a file that never ends) still counts in the closing line.
RUN_FAILED = { status=1; echo "$(1) $(2)" >> $(RESULTS)/failed-runs; }

test: host
	@rm -rf $(RESULTS); mkdir -p $(RESULTS)
	@status=0; \
	$(MAKE) --no-print-directory test-host || $(call RUN_FAILED,test-host,host.xml); \
	$(MAKE) --no-print-directory test-host-checked || $(call RUN_FAILED,test-host-checked,host-checked.xml); \
	$(MAKE) --no-print-directory test-web || $(call RUN_FAILED,test-web,web-unit.xml); \
	$(MAKE) --no-print-directory test-browser || $(call RUN_FAILED,test-browser,web-store-chromium.xml browser.xml); \
	$(MAKE) --no-print-directory test-desktop || $(call RUN_FAILED,test-desktop,desktop.xml); \
	node tools/test/summary.mjs $(RESULTS) || status=1; \
	exit $$status

test-host: host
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
