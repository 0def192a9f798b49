import { useRef, useState } from "react";
import { toastStore } from "../../core";
import { api, invalidate, type InvalidationList, type ServiceRequest } from "../../data";

interface CompleteOptions {
  /** Lists to refresh once a call is done. */
  lists: InvalidationList[];
  successText: string;
  failureMessage: (failure: unknown) => string;
}

/** Completes one call at a time, naming the one in progress. */
export function useCompleteRequest({ lists, successText, failureMessage }: CompleteOptions) {
  const [busyId, setBusyId] = useState<string | null>(null);
  // A ref, not the state, guards: two presses within one frame would both see the old state.
  const running = useRef(false);
  const complete = async (request: ServiceRequest) => {
    if (running.current) return;
    running.current = true;
    setBusyId(request.id);
    try {
      const { error } = await api.updateServiceRequestStatus(request.id, "COMPLETED");
      if (error) throw error;
      lists.forEach(invalidate);
      toastStore.show(successText, "success");
    } catch (failure) {
      toastStore.show(failureMessage(failure), "error");
    } finally {
      running.current = false;
      setBusyId(null);
    }
  };
  return { busyId, complete };
}
