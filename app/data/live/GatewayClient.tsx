import { useEffect } from "react";
import { backendClient } from "../../core/backend";
import { getGatewayUrl } from "../../core/config/runtimeConfig";
import { publishTriggerNotification, standingAlerts } from "./alerts";
import { CatchUp } from "./catchUp";
import { GatewayConnection, type SocketLike } from "./gatewayConnection";
import { handleGatewayMessage } from "./messages";
import { installSyncTriggers } from "./triggers";

async function accessToken(): Promise<string | null> {
  const { data } = await backendClient.auth.getSession();
  return data?.session?.access_token ?? null;
}

/** Starts the live connection for a merchant; answers its tear-down. Without a gateway address it stays idle. */
export function startGateway(merchantId: string, url = getGatewayUrl()): () => void {
  if (!url) return () => undefined;
  const catchUp = new CatchUp(merchantId);
  const connection = new GatewayConnection({
    url,
    createSocket: (address) => new WebSocket(address) as unknown as SocketLike,
    accessToken,
    refreshSession: () => backendClient.auth.refreshSession(),
    onMessage: (data) => void handleGatewayMessage(data, (eventsMissed) => catchUp.admitted(eventsMissed)),
  });
  connection.connect();
  return () => {
    connection.teardown();
    catchUp.stop();
  };
}

/** Mounted by the signed-in layout: live updates, alerts and the sync triggers while a merchant is known. */
export function GatewayClient({ merchantId }: { merchantId: string | null | undefined }) {
  useEffect(() => {
    publishTriggerNotification();
  }, []);
  useEffect(() => {
    if (!merchantId) return;
    const stopGateway = startGateway(merchantId);
    const removeTriggers = installSyncTriggers(merchantId);
    return () => {
      stopGateway();
      removeTriggers();
      // Signed out or another store: what stood for the old one is no longer this console's to ring.
      standingAlerts.clear();
    };
  }, [merchantId]);
  return null;
}
