import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { effectiveConfig } from "./config/runtimeConfig";

// Until the routed console lands, the page states plainly which backend it is configured for.
function App() {
  const config = effectiveConfig();
  return (
    <main style={{ fontFamily: "system-ui, sans-serif", padding: 32 }}>
      <h1>Vorel Merchant</h1>
      <p>Backend: {config.url || "not configured"}</p>
      <p>Gateway: {config.webSocketUrl || "not configured"}</p>
    </main>
  );
}

const root = document.getElementById("root");
if (root) createRoot(root).render(<StrictMode><App /></StrictMode>);
