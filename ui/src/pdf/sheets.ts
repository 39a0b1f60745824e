// The pages of one PDF drawn on canvases in a holder element, as wide as the
// holder and sharp on the screen's pixels. A new address or a new size draws
// every page afresh off screen; the holder's canvases are replaced only once
// all are drawn, so a drawing that fails or is overtaken leaves the last
// picture in place.
import type { PDFDocumentProxy, RenderTask } from 'pdfjs-dist';
import { openPdf } from './pdfjs';

export interface SheetsState {
  /** Some picture is in the holder. */
  drawn: boolean;
  /** A new address is being drawn. */
  busy: boolean;
}

interface Shown {
  address: string;
  document: PDFDocumentProxy;
}

/** A canvas given up: its pixels are freed now, not when it is collected. */
function discard(canvases: Iterable<Element>): void {
  for (const canvas of canvases) {
    if (canvas instanceof HTMLCanvasElement) canvas.width = canvas.height = 0;
  }
}

async function readAddress(address: string): Promise<Uint8Array> {
  const response = await fetch(address);
  if (!response.ok) throw new Error(`The preview's address answered ${response.status}.`);
  return new Uint8Array(await response.arrayBuffer());
}

export class PdfSheets {
  #address: string | null = null;
  /** The address whose drawing failed: not tried again for a new size. */
  #failed: string | null = null;
  #shown: Shown | null = null;
  #drawnAt = { width: 0, ratio: 0 };
  #width = 0;
  #ratio = 1;
  /** Moves on with every new address and at the close, overtaking what was under way. */
  #generation = 0;
  #running = false;
  #closed = false;
  #tasks = new Set<RenderTask>();
  #reported: SheetsState = { drawn: false, busy: false };

  constructor(
    private readonly holder: HTMLElement,
    private readonly changed: (state: SheetsState) => void,
  ) {}

  /** Draws the PDF at `address` in place of the one shown. */
  show(address: string | null): void {
    if (address === this.#address) return;
    this.#address = address;
    this.#overtake();
    void this.#run();
  }

  /** The holder's width in CSS pixels and the screen's pixels to one of them. */
  resize(width: number, ratio: number): void {
    if (width === this.#width && ratio === this.#ratio) return;
    this.#width = width;
    this.#ratio = ratio;
    void this.#run();
  }

  close(): void {
    this.#closed = true;
    this.#overtake();
    void this.#shown?.document.destroy();
    this.#shown = null;
  }

  #overtake(): void {
    this.#generation += 1;
    for (const task of this.#tasks) task.cancel();
  }

  #wanted(): string | null {
    const address = this.#address;
    return address !== null && address !== this.#shown?.address && address !== this.#failed ? address : null;
  }

  #report(): void {
    if (this.#closed) return;
    const state = { drawn: this.#shown !== null, busy: this.#wanted() !== null };
    if (state.drawn === this.#reported.drawn && state.busy === this.#reported.busy) return;
    this.#reported = state;
    this.changed(state);
  }

  // One step at a time: a new address first, then the shown one at a new size.
  async #run(): Promise<void> {
    this.#report();
    if (this.#running) return;
    this.#running = true;
    try {
      while (!this.#closed && this.#width > 0) {
        const address = this.#wanted();
        if (address !== null) await this.#load(address);
        else if (this.#shown && (this.#drawnAt.width !== this.#width || this.#drawnAt.ratio !== this.#ratio)) await this.#redraw(this.#shown);
        else break;
        this.#report();
      }
    } finally {
      this.#running = false;
      this.#report();
    }
  }

  async #load(address: string): Promise<void> {
    const generation = this.#generation;
    const overtaken = () => this.#closed || generation !== this.#generation;
    let document: PDFDocumentProxy | null = null;
    try {
      const bytes = await readAddress(address);
      if (overtaken()) return;
      document = await openPdf(bytes);
      if (overtaken()) return;
      const [width, ratio] = [this.#width, this.#ratio];
      const canvases = await this.#draw(document, width, ratio);
      if (overtaken()) {
        discard(canvases);
        return;
      }
      this.#put(canvases, width, ratio);
      const previous = this.#shown;
      this.#shown = { address, document };
      document = null;
      void previous?.document.destroy();
    } catch (reason) {
      // An address released before it was read belongs to a render that was overtaken.
      if (overtaken()) return;
      this.#failed = address;
      console.error(reason);
    } finally {
      void document?.destroy();
    }
  }

  async #redraw(shown: Shown): Promise<void> {
    const generation = this.#generation;
    const [width, ratio] = [this.#width, this.#ratio];
    try {
      const canvases = await this.#draw(shown.document, width, ratio);
      if (this.#closed || generation !== this.#generation) discard(canvases);
      else this.#put(canvases, width, ratio);
    } catch (reason) {
      if (this.#closed || generation !== this.#generation) return;
      this.#drawnAt = { width, ratio };
      console.error(reason);
    }
  }

  async #draw(document: PDFDocumentProxy, width: number, ratio: number): Promise<HTMLCanvasElement[]> {
    const canvases: HTMLCanvasElement[] = [];
    try {
      // Whole screen pixels, never wider than the holder.
      const pixels = Math.floor(width * ratio);
      for (let number = 1; number <= document.numPages; number += 1) {
        const page = await document.getPage(number);
        const viewport = page.getViewport({ scale: pixels / page.getViewport({ scale: 1 }).width });
        const canvas = this.holder.ownerDocument.createElement('canvas');
        canvas.width = pixels;
        canvas.height = Math.round(viewport.height);
        canvas.style.width = `${pixels / ratio}px`;
        canvases.push(canvas);
        const task = page.render({ canvas, viewport });
        this.#tasks.add(task);
        try {
          await task.promise;
        } finally {
          this.#tasks.delete(task);
        }
      }
      return canvases;
    } catch (reason) {
      discard(canvases);
      throw reason;
    }
  }

  #put(canvases: HTMLCanvasElement[], width: number, ratio: number): void {
    const old = [...this.holder.children];
    this.holder.replaceChildren(...canvases);
    discard(old);
    this.#drawnAt = { width, ratio };
  }
}
