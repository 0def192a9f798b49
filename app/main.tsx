import { startConsole } from "./core/start";
import { startOwedPrintResume } from "./printing";
import { ROUTES } from "./routes";

startConsole(ROUTES);
startOwedPrintResume();
