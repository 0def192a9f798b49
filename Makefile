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
