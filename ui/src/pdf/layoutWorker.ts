// Lays out receipts in a worker of the page: a document's layout is too slow
// for the page's own thread while a template is edited or a preview drawn.
import type { Receipt } from '../commands';
import type { ReceiptRenderContext } from './context';
import { renderReceiptBytes } from './render';

export interface LayoutRequest {
  id: number;
  receipt: Receipt;
  context?: ReceiptRenderContext;
}

export type LayoutAnswer = { id: number; bytes: Uint8Array } | { id: number; error: string };

const scope = self as unknown as { onmessage: ((event: MessageEvent<LayoutRequest>) => void) | null; postMessage: (answer: LayoutAnswer, transfer?: Transferable[]) => void };

scope.onmessage = (event) => {
  const { id, receipt, context } = event.data;
  renderReceiptBytes(receipt, context).then(
    (bytes) => scope.postMessage({ id, bytes }, [bytes.buffer]),
    (reason: unknown) => scope.postMessage({ id, error: reason instanceof Error ? reason.message : String(reason) }),
  );
};
