// The PDF layout library is most of the page's script and the start screen
// needs none of it: it loads with the first document laid out, or sooner
// when the page asks for it once the first screen is drawn.
import type { Receipt } from '../commands';
import type { ReceiptRenderContext } from './context';

type Engine = typeof import('./render');

let loading: Promise<Engine> | null = null;

/** The renderer's module; a failed load is tried again by the next caller. */
export function loadPdfEngine(): Promise<Engine> {
  loading ??= import('./render').catch((reason: unknown) => {
    loading = null;
    throw reason;
  });
  return loading;
}

/** Loads the renderer in the background once `after` has settled and a frame
 *  has been drawn since, when the page is idle: the first preview then does
 *  not wait for it. A failure here is left to the first document to meet. */
export function preloadPdfEngine(after: Promise<unknown>): void {
  const idle = (done: () => void) =>
    typeof window.requestIdleCallback === 'function' ? window.requestIdleCallback(done, { timeout: 1000 }) : window.setTimeout(done, 50);
  void after
    .then(() => new Promise<void>((drawn) => requestAnimationFrame(() => idle(drawn))))
    .then(loadPdfEngine)
    .catch(() => undefined);
}

/** The finished PDF as bytes. */
export async function renderReceiptPdf(receipt: Receipt, context: ReceiptRenderContext): Promise<Uint8Array> {
  return (await loadPdfEngine()).renderReceiptPdf(receipt, context);
}

/** An object URL of the PDF; the caller owns it and releases it with
 *  URL.revokeObjectURL when it is replaced or the view closes. Without a
 *  context the document uses the default profile and template. */
export async function renderReceiptPreviewUrl(receipt: Receipt, context?: ReceiptRenderContext): Promise<string> {
  return (await loadPdfEngine()).renderReceiptPreviewUrl(receipt, context);
}
