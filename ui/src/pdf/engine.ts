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

// Running the renderer's script keeps the page busy for a fifth of a second
// or more: it waits until the screen drawn from the answers has been on view
// for a moment, so that it never holds back that screen's own drawing.
const preloadDelayMs = 400;

/** Loads the renderer in the background a moment after `after` has settled
 *  and a frame has been drawn: the first preview then does not wait for it.
 *  A failure here is left to the first document to meet. */
export function preloadPdfEngine(after: Promise<unknown>): void {
  void after
    .then(() => new Promise<void>((drawn) => requestAnimationFrame(() => window.setTimeout(drawn, preloadDelayMs))))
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
