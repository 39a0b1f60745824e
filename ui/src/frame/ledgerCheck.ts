// The start's check of the ledger. It reads the whole file, so it is asked
// for only once the first screen is drawn: the start never waits for it. A
// ledger found damaged answers every later command with the text that says
// what to do, and the frame then loads its screen again so that it shows
// that text where its figures were. A check that could not be made goes to
// the console and leaves the screen as it is.
import { checkLedger } from '../commands';

let damagedText: string | null = null;
const listeners = new Set<(text: string) => void>();

// The check holds the program's main thread, which shows the web view's
// frames: asked for at the first screen's own frame, it held that frame back
// (90 ms later at 50,000 receipts, the median of nine starts). So it waits
// until the screen has been on view for a moment.
const afterDrawnMs = 500;

/** Checks the ledger once `drawn` has settled and its screen has been on view a moment. */
export function checkLedgerOnceDrawn(drawn: Promise<unknown>): void {
  void drawn
    .then(() => new Promise<void>((shown) => requestAnimationFrame(() => window.setTimeout(shown, afterDrawnMs))))
    .then(() => checkLedger())
    .then((damaged) => {
      if (damaged === null) return;
      console.error(damaged);
      damagedText = damaged;
      listeners.forEach((listener) => listener(damaged));
    })
    .catch((reason: unknown) => console.error(reason));
}

/** Calls `listener` when the check finds the ledger damaged (at once when it
 *  already has); gives the function that stops it. */
export function onLedgerFoundDamaged(listener: (text: string) => void): () => void {
  if (damagedText !== null) listener(damagedText);
  listeners.add(listener);
  return () => listeners.delete(listener);
}
