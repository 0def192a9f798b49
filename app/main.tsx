import { startConsole } from "./core/start";
import { ROUTES } from "./routes";

startConsole(ROUTES);
