// The two user actions on a receipt's document: save it where the user
// chooses, or send it to the printer.
import { openPath, printPdf, saveDialog, savePdf, type Receipt } from '../commands';
import type { ReceiptTemplate } from '../stores';
import { gatherReceiptContext } from './context';
import { renderReceiptPdf } from './engine';

// The dialog reads its default as a path, so a separator in the client's name
// would turn the front of it into a folder; the other characters are those a
// Windows file name cannot hold, and control characters.
// eslint-disable-next-line no-control-regex
const notInFileNames = /[/\\:*?"<>|\u0000-\u001f]/g;

function offeredFileName(receipt: Receipt): string {
  return `${receipt.receipt_number} ${receipt.client_name}.pdf`.replace(notInFileNames, '-');
}

/** "Saved to " + the path, or null when the user cancelled the dialog
 *  (then nothing is rendered or written). */
export async function saveReceiptPdf(receipt: Receipt, template?: ReceiptTemplate): Promise<string | null> {
  const path = await saveDialog({
    defaultPath: offeredFileName(receipt),
    filters: [{ name: 'PDF', extensions: ['pdf'] }],
  });
  if (path === null) return null;
  const bytes = await renderReceiptPdf(receipt, await gatherReceiptContext(receipt, template));
  await savePdf(path, bytes);
  try {
    await openPath(path);
  } catch {
    // The file is saved; not being able to show it changes nothing.
  }
  return `Saved to ${path}`;
}

/** The back end answers "printed", or "opened" when it fell back to the
 *  default PDF viewer. */
export async function printReceipt(receipt: Receipt, template?: ReceiptTemplate): Promise<string> {
  const bytes = await renderReceiptPdf(receipt, await gatherReceiptContext(receipt, template));
  const answer = await printPdf(bytes);
  return answer === 'printed'
    ? `${receipt.receipt_number} sent to the printer.`
    : 'Opened in your PDF viewer — press Ctrl+P to print.';
}
