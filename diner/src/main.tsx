import { createRoot } from "react-dom/client";
import { App } from "./App";
import { tokenFromPath } from "./config";
import "./styles.css";

createRoot(document.getElementById("root")!).render(<App token={tokenFromPath(window.location.pathname)} />);
