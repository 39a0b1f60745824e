// Laying out a receipt: to bytes for saving and printing, or to a page-local
// address for a preview frame.
import { pdf } from '@react-pdf/renderer';
import type { Receipt } from '../commands';
import type { ReceiptRenderContext } from './context';
import { ensurePdfFonts } from './fonts';
import { ReceiptDocument } from './ReceiptDocument';

async function renderBlob(receipt: Receipt, context?: ReceiptRenderContext): Promise<Blob> {
  ensurePdfFonts();
  const document = (
    <ReceiptDocument receipt={receipt} business={context?.business} template={context?.template} pan={context?.pan} />
  );
  return pdf(document).toBlob();
}

/** The finished PDF as bytes. */
export async function renderReceiptPdf(receipt: Receipt, context: ReceiptRenderContext): Promise<Uint8Array> {
  const blob = await renderBlob(receipt, context);
  return new Uint8Array(await blob.arrayBuffer());
}

/** An object URL of the PDF; the caller owns it and releases it with
 *  URL.revokeObjectURL when it is replaced or the view closes. Without a
 *  context the document uses the default profile and template. */
export async function renderReceiptPreviewUrl(receipt: Receipt, context?: ReceiptRenderContext): Promise<string> {
  return URL.createObjectURL(await renderBlob(receipt, context));
}
