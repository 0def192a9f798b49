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

# Front-end size and first-render figures (needs the local stack: `scripts/stack up`).
.PHONY: bench-frontend
bench-frontend:
	@cd app && npx vite build >/dev/null
	@node tools/bench-frontend/run.mjs

# Sync engine figures in Chromium against a large seeded store (needs the local stack: `scripts/stack up`).
.PHONY: bench-sync
bench-sync:
	@node tools/bench-sync/run.mjs

# Desktop shell start-up and memory against a minimal WebKitGTK program (release build, Xvfb).
.PHONY: bench-shell
bench-shell: deps
	@npm run --silent build -w app
	@[ -f build/release/build.ninja ] || cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	@cmake --build build/release --target vorel-merchant vorel-bench-minimal-webview
	@node tools/bench-shell/run.mjs

# Gateway figures: 1,000 sockets over 50 stores, commit-to-socket delays, memory per socket.
.PHONY: bench-gateway
bench-gateway: deps
	@tools/bench-gateway/run
