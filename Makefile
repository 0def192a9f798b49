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
