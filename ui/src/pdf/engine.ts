// The PDF layout library is most of the page's script and the start screen
// needs none of it. Documents are laid out in a worker, off the page's
// thread; where the web view cannot start one (or it fails), in the page,
// with the library loaded with the first document or sooner when the page
// asks for it once the first screen is drawn.
import type { Receipt } from '../commands';
import type { ReceiptRenderContext } from './context';
import type { LayoutAnswer, LayoutRequest } from './layoutWorker';

type Engine = typeof import('./render');

let loading: Promise<Engine> | null = null;

/** The renderer's module in the page; a failed load is tried again by the next caller. */
function loadPdfEngine(): Promise<Engine> {
  loading ??= import('./render').catch((reason: unknown) => {
    loading = null;
    throw reason;
  });
  return loading;
}

interface Waiting {
  request: LayoutRequest;
  done: (bytes: Uint8Array) => void;
  failed: (reason: Error) => void;
}

/** The worker, null once it could not start or broke down. */
let worker: Worker | null | undefined;
const waiting = new Map<number, Waiting>();
let nextId = 1;

function inPage({ request, done, failed }: Waiting): void {
  loadPdfEngine()
    .then((engine) => engine.renderReceiptBytes(request.receipt, request.context))
    .then(done, (reason: unknown) => failed(reason instanceof Error ? reason : new Error(String(reason))));
}

function layoutWorker(): Worker | null {
  if (worker !== undefined) return worker;
  worker = null;
  if (typeof Worker === 'undefined') return null;
  try {
    const started = new Worker(new URL('./layoutWorker.ts', import.meta.url), { type: 'module' });
    started.onmessage = (event: MessageEvent<LayoutAnswer>) => {
      const answer = event.data;
      const job = waiting.get(answer.id);
      if (!job) return;
      waiting.delete(answer.id);
      if ('bytes' in answer) job.done(answer.bytes);
      else job.failed(new Error(answer.error));
    };
    // A worker that cannot load its script or breaks down hands what it had
    // to the page, which lays out every later document itself.
    started.onerror = (event) => {
      event.preventDefault();
      worker = null;
      started.terminate();
      const jobs = [...waiting.values()];
      waiting.clear();
      jobs.forEach(inPage);
    };
    worker = started;
  } catch {
    worker = null;
  }
  return worker;
}

function layOut(receipt: Receipt, context?: ReceiptRenderContext): Promise<Uint8Array> {
  return new Promise((done, failed) => {
    const job: Waiting = { request: { id: nextId++, receipt, context }, done, failed };
    const running = layoutWorker();
    if (running === null) {
      inPage(job);
      return;
    }
    waiting.set(job.request.id, job);
    running.postMessage(job.request);
  });
}

// Starting the layout (the worker's script, or the library in the page) waits
// until the screen drawn from the answers has been on view for a moment, so
// that it never holds back that screen's own drawing.
const preloadDelayMs = 400;

/** Starts the layout in the background a moment after `after` has settled
 *  and a frame has been drawn: the first preview then does not wait for it.
 *  A failure here is left to the first document to meet. */
export function preloadPdfEngine(after: Promise<unknown>): void {
  void after
    .then(() => new Promise<void>((drawn) => requestAnimationFrame(() => window.setTimeout(drawn, preloadDelayMs))))
    .then(() => (layoutWorker() === null ? loadPdfEngine() : undefined))
    .catch(() => undefined);
}

/** The finished PDF as bytes. */
export function renderReceiptPdf(receipt: Receipt, context: ReceiptRenderContext): Promise<Uint8Array> {
  return layOut(receipt, context);
}

/** An object URL of the PDF; the caller owns it and releases it with
 *  URL.revokeObjectURL when it is replaced or the view closes. Without a
 *  context the document uses the default profile and template. */
export async function renderReceiptPreviewUrl(receipt: Receipt, context?: ReceiptRenderContext): Promise<string> {
  const bytes = await layOut(receipt, context);
  return URL.createObjectURL(new Blob([bytes as BlobPart], { type: 'application/pdf' }));
}
