// The signed-in layout mounts the live connection under this name.
export { GatewayClient as GatewayConnection } from "./live/GatewayClient";
