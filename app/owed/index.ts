// Public surface of the owed work: the one resume loop, and asking it to try again now.
export { retryOwedWorkNow, startOwedWork } from "./loop";
