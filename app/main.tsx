import { startConsole } from "./core/start";
import { startOrderCart } from "./menu";
import { ROUTES } from "./routes";

startOrderCart();
startConsole(ROUTES);
