# The two commands a newcomer needs: `make run` and `make test`. Both install what is missing first.
.PHONY: run test build deps stack stack-down clean

deps:
	@scripts/install-deps

build: deps
	@scripts/build release

test: deps
	@scripts/test

run: deps
	@scripts/run

clean:
	rm -rf build

# Backend, sync, gateway and shell benchmarks in turn, then one table of their targets.
.PHONY: bench
bench:
	@tools/bench-all/run

# Front-end size and first-render figures (needs the local stack: `scripts/stack up`).
.PHONY: bench-frontend
bench-frontend:
	@cd app && npx vite build --logLevel error
	@node tools/bench-frontend/run.mjs

# Lighthouse scores of the diners' page and the console's sign-in and home (needs the local stack).
.PHONY: audit
audit:
	@npm run --silent build -w app
	@npm run --silent build:diner
	@node tools/audit/run.mjs

# Sync engine figures in Chromium against a large seeded store (needs the local stack: `scripts/stack up`).
.PHONY: bench-sync
bench-sync:
	@node tools/bench-sync/run.mjs

# Desktop shell start-up and memory against a minimal WebKitGTK program (release build, Xvfb).
.PHONY: bench-shell
bench-shell: deps
	@npm run --silent build -w app
	@[ -f build/release/build.ninja ] || cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	@cmake --build build/release --target vorel-merchant vorel-bench-minimal-webview vorel-bench-minimal-console
	@node tools/bench-shell/run.mjs

# Gateway figures: 1,000 sockets over 50 stores, commit-to-socket delays, memory per socket.
.PHONY: bench-gateway
bench-gateway: deps
	@tools/bench-gateway/run

# Printing benchmark: loopback TCP and CUPS raw-queue delivery of a 4 KB ticket, encoder throughput.
.PHONY: bench-printing fake-printer
bench-printing: deps
	@[ -f build/release/build.ninja ] || cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	@cmake --build build/release --target vorel-bench-printing
	@build/release/tools/bench-printing/vorel-bench-printing

# A network receipt printer on 127.0.0.1:9100 that saves each job as .bin, .txt and .png in build/printed.
fake-printer: deps
	@[ -f build/release/build.ninja ] || cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	@cmake --build build/release --target fake-printer
	@build/release/tools/fake-printer/fake-printer --port 9100 --out build/printed

# The local stack: PostgreSQL under .local/, migrated and seeded, and the backend on 127.0.0.1:54321.
stack: deps
	@[ -f build/release/build.ninja ] || cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	@cmake --build build/release --target vorel-backend fake-printer
	@scripts/stack up
	@scripts/fake-printer up

stack-down:
	@scripts/fake-printer down
	@scripts/stack down

# Backend figures: reads, counts and a procedure at 16 keep-alive connections against direct libpq.
.PHONY: bench-backend fuzz-backend
bench-backend: deps
	@[ -f build/release/build.ninja ] || cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	@cmake --build build/release --target vorel-backend vorel-bench-backend
	@tools/bench-backend/run

# The query parser fuzzer for ten minutes (a 45-second run is part of `make test`).
fuzz-backend:
	@tools/fuzz/run.sh 600

# Menu page in the shell: first render, category switch and search keystroke on a store of 2,000 items
# with pictures, and adding 50 items to the cart.
.PHONY: bench-menu
bench-menu: deps
	@scripts/build release
	@VOREL_BACKEND_BIN=$(CURDIR)/build/release/backend/vorel-backend scripts/stack up
	@VOREL_SHELL_BINARY=$(CURDIR)/build/release/src/lib/vorel-merchant node tools/bench-menu/run.mjs

# Floor view: first render of 200 tables and commit-to-redrawn delays of table status changes, in the
# release shell.
.PHONY: bench-floor
bench-floor: deps
	@scripts/build release
	@VOREL_BACKEND_BIN=$(CURDIR)/build/release/backend/vorel-backend scripts/stack up
	@VOREL_SHELL_BINARY=$(CURDIR)/build/release/src/lib/vorel-merchant node tools/bench-floor/run.mjs

# Live orders: commit-to-drawn delays of diner orders at one per second, with the console in the release
# shell and, for comparison, in Chromium.
.PHONY: bench-live
bench-live: deps
	@scripts/build release
	@VOREL_BACKEND_BIN=$(CURDIR)/build/release/backend/vorel-backend scripts/stack up
	@VOREL_SHELL_BINARY=$(CURDIR)/build/release/src/lib/vorel-merchant node tools/bench-live/run.mjs --shell
	@node tools/bench-live/run.mjs

# A service of VOREL_SOAK_MINUTES (default 20) after a warm-up, with the console in the release shell and
# 20 diners ordering steadily: each minute the shell's and the backend's memory, the backend's descriptors,
# PostgreSQL's connections and round-to-drawn delays; then each figure's slope per hour and the verdicts.
.PHONY: bench-soak
bench-soak: deps
	@scripts/build release vorel-merchant vorel-backend
	@VOREL_BACKEND_BIN=$(CURDIR)/build/release/backend/vorel-backend scripts/stack up
	@VOREL_SHELL_BINARY=$(CURDIR)/build/release/src/lib/vorel-merchant node --experimental-websocket tools/bench-soak/run.mjs

# Several backend instances over one database behind HAProxy (1, 2 and 4): orders/s, commit-to-socket
# delays on the serving instance and on the others, lost events, refusals and where the CPU went.
.PHONY: bench-scale
bench-scale: deps
	@tools/bench-scale/run

# Diners at scale: 200 diners over 50 tables, a round every 10 s for a minute, with the console open in
# Chromium; send-to-console and confirm-to-diner delays and the diner page's first load on slow 4G.
.PHONY: bench-diner
bench-diner: deps
	@scripts/build release vorel-backend
	@VOREL_BACKEND_BIN=$(CURDIR)/build/release/backend/vorel-backend scripts/stack up
	@node --experimental-websocket tools/bench-diner/run.mjs
