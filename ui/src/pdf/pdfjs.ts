// pdf.js, which the previews draw receipts with: its parser runs in a worker
// whose script is an asset of this build, and the page draws the parsed
// pages. Receipts embed every font they use and hold no images pdf.js would
// decode with WebAssembly, so it is given nothing to fetch (no standard
// fonts, character maps or decoders) and never compiles code from strings.
import type { PDFDocumentProxy, PDFWorker } from 'pdfjs-dist';
import workerUrl from 'pdfjs-dist/build/pdf.worker.min.mjs?url';

type PdfJs = typeof import('pdfjs-dist');

let loading: Promise<{ library: PdfJs; worker: PDFWorker }> | null = null;

/** The library and its one worker, shared by every document; a failed load
 *  is tried again by the next caller. */
export function loadPdfJs(): Promise<{ library: PdfJs; worker: PDFWorker }> {
  loading ??= import('pdfjs-dist').then(
    (library) => {
      library.GlobalWorkerOptions.workerSrc = workerUrl;
      return { library, worker: new library.PDFWorker({ verbosity: library.VerbosityLevel.ERRORS }) };
    },
    (reason: unknown) => {
      loading = null;
      throw reason;
    },
  );
  return loading;
}

/** The document held in `bytes`; the caller destroys it when done. */
export async function openPdf(bytes: Uint8Array): Promise<PDFDocumentProxy> {
  const { library, worker } = await loadPdfJs();
  return library.getDocument({
    data: bytes,
    worker,
    isEvalSupported: false,
    useWasm: false,
    verbosity: library.VerbosityLevel.ERRORS,
  }).promise;
}
