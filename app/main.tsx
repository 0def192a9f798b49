import { startConsole } from "./core/start";
import { startOrderCart } from "./menu";
import { startOwedPrintResume } from "./printing";
import { ROUTES } from "./routes";

startOrderCart();
startConsole(ROUTES);
startOwedPrintResume();
