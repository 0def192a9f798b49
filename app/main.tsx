import { startConsole } from "./core/start";
import { startOrderCart } from "./menu";
import { startOwedWork } from "./owed";
import { ROUTES } from "./routes";

startOrderCart();
startConsole(ROUTES);
startOwedWork();
