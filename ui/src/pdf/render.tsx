// Laying out a receipt into the bytes of its PDF.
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

/** The finished PDF as bytes; without a context the document uses the
 *  default profile and template. */
export async function renderReceiptBytes(receipt: Receipt, context?: ReceiptRenderContext): Promise<Uint8Array> {
  const blob = await renderBlob(receipt, context);
  return new Uint8Array(await blob.arrayBuffer());
}

